// A Dialogos for tests: records every question and notice, answers the
// questions from a script and, once the script runs out, with a default
// answer (No, and Cancel for a text, unless the test sets another).
#pragma once

#include "grupos/servicios/dialogos.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace prueba {

class DialogosPrueba : public vorazo::Dialogos {
public:
    std::deque<bool> respuestas;                    // for confirma
    bool respuestaPorDefecto = false;               // once `respuestas` runs out
    std::deque<std::optional<std::string>> textos;  // for pideTexto
    std::optional<std::string> textoPorDefecto;     // once `textos` runs out
    std::vector<std::string> preguntas, avisos, mensajes, errores;  // preguntas: the Yes/No questions
    std::vector<std::string> pedidos;  // the input boxes: "title|label|initial text"

    bool confirma(const std::string& t) override {
        preguntas.push_back(t);
        if (respuestas.empty()) return respuestaPorDefecto;
        const bool r = respuestas.front();
        respuestas.pop_front();
        return r;
    }
    void atencion(const std::string& t) override { avisos.push_back(t); }
    void mensaje(const std::string& t) override { mensajes.push_back(t); }
    std::optional<std::string> pideTexto(const std::string& titulo, const std::string& etiqueta,
                                         const std::string& inicial) override {
        pedidos.push_back(titulo + "|" + etiqueta + "|" + inicial);
        if (textos.empty()) return textoPorDefecto;
        auto r = textos.front();
        textos.pop_front();
        return r;
    }
    void error(const std::string& t) override { errores.push_back(t); }
};

}  // namespace prueba
