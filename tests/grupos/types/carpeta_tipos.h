// Fixture of the types window's tests: a data folder with every table, the
// selected course MESO1 and scripted answers to "Borrar tipos?".
#pragma once

#include "grupos/editors/carpeta_prueba.h"
#include "grupos/shell/dialogos_prueba.h"
#include "grupos/types/tipos_logica.h"

#include <deque>
#include <string>
#include <vector>

namespace prueba_tipos {

using prueba::Fila;
using vorazo::tipos::LogicaTipos;
using V = std::vector<std::string>;

// Answers the Yes/No/Cancel questions from a script (Cancel once it runs out).
class DialogosTipos : public prueba::DialogosPrueba {
public:
    std::deque<vorazo::Dialogos::SiNoCancelar> tres;
    std::vector<std::string> preguntasTres;
    SiNoCancelar preguntaSiNoCancelar(const std::string& t) override {
        preguntasTres.push_back(t);
        if (tres.empty()) return SiNoCancelar::Cancelar;
        const auto r = tres.front();
        tres.pop_front();
        return r;
    }
};

// A data folder with every table and the selected course MESO1, with rows to
// write and a reader of rows as short texts.
class CursoMeso1 : public prueba::CarpetaDatos {
protected:
    void SetUp() override {
        CarpetaDatos::SetUp();
        estado.TurnoSel = "M";
        estado.NivelSel = "ESO";
        estado.CursoSel = "1";
        estado.TNCSel = "MESO1";
    }

    // A student with option letter, repeating flag and subjects in slots 1, 2, ...
    Fila alum(const std::string& nombre, const V& asigs, const std::string& opcion = "", bool repite = false,
              bool anular = false, const std::string& tnc = "MESO1") {
        Fila f = alumno(nombre, tnc, asigs, anular);
        f["OPCION"] = opcion;
        f["REPITE"] = repite;
        return f;
    }
    // A subtype row (TIPOS, TIPOS2).
    static Fila subtipo(int n, int nalum, const V& asigs, const std::string& opcion = "", bool repite = false,
                        const std::string& tnc = "MESO1") {
        Fila f{{"N", n}, {"NALUM", nalum}, {"TNC", tnc}, {"OPCION", opcion}, {"REPITE", repite}};
        for (std::size_t i = 0; i < asigs.size(); ++i) f["ASIG" + std::to_string(i + 1)] = asigs[i];
        return f;
    }
    // A group-subtype row (TIPGRUP, TIPGRUP2); divisions and connections by slot.
    static Fila tipgrup(int n, int nalum, const std::string& grupo, const V& asigs, const V& divs = {},
                        const V& cons = {}, const std::string& opcion = "", bool repite = false,
                        const std::string& tnc = "MESO1") {
        Fila f{{"N", n},          {"NALUM", nalum},   {"TNC", tnc},      {"TNCG", tnc + grupo},
               {"GRUPO", grupo}, {"OPCION", opcion}, {"REPITE", repite}};
        for (std::size_t i = 0; i < asigs.size(); ++i) f["ASIG" + std::to_string(i + 1)] = asigs[i];
        for (std::size_t i = 0; i < divs.size(); ++i) f["DIV" + std::to_string(i + 1)] = divs[i];
        for (std::size_t i = 0; i < cons.size(); ++i) f["CON" + std::to_string(i + 1)] = cons[i];
        return f;
    }
    static Fila asigcur(const std::string& asig, bool cuenta = true, int tipo = 1, double horas = 3,
                        const std::string& tnc = "MESO1") {
        return {{"TNC", tnc}, {"ASIG", asig}, {"CUENTA", cuenta}, {"TIPO", tipo}, {"HORAS", horas}};
    }

    // Rows of a table as "field=value|..." texts of the given fields, in record order.
    std::vector<std::string> filas(const std::string& tabla, const V& campos, const std::string& tag = "") {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag(tag);
        std::vector<std::string> r;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next()) {
            std::string s;
            for (const auto& campo : campos) {
                if (!s.empty()) s += "|";
                const auto tipo = c.fields()[static_cast<std::size_t>(c.fieldIndex(campo))].type;
                if (tipo == dbase::FieldType::Logical) s += c.getBool(campo) ? "T" : "F";
                else if (tipo == dbase::FieldType::Numeric) s += std::to_string(c.getInt(campo));
                else s += c.getString(campo);
            }
            r.push_back(s);
        }
        return r;
    }
};

class CarpetaTipos : public CursoMeso1 {
protected:
    DialogosTipos dialogos;
};

}  // namespace prueba_tipos
