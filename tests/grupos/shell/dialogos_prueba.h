// A Dialogos for tests: records every question and notice, answers the
// questions from a script (No, or Cancel, once the script runs out).
#pragma once

#include "grupos/shell/dialogos.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace prueba {

class DialogosPrueba : public vorazo::Dialogos {
public:
    std::deque<bool> respuestas;                    // for confirma
    std::deque<std::optional<std::string>> textos;  // for pideTexto
    std::vector<std::string> preguntas, avisos, mensajes, errores;  // preguntas: the Yes/No questions
    std::vector<std::string> pedidos;                             // titles of the input boxes

    bool confirma(const std::string& t) override {
        preguntas.push_back(t);
        if (respuestas.empty()) return false;
        const bool r = respuestas.front();
        respuestas.pop_front();
        return r;
    }
    void atencion(const std::string& t) override { avisos.push_back(t); }
    void mensaje(const std::string& t) override { mensajes.push_back(t); }
    std::optional<std::string> pideTexto(const std::string& titulo, const std::string&, const std::string&) override {
        pedidos.push_back(titulo);
        if (textos.empty()) return std::nullopt;
        auto r = textos.front();
        textos.pop_front();
        return r;
    }
    void error(const std::string& t) override { errores.push_back(t); }
};

}  // namespace prueba
