// Fixture of the move and editor tests: a data folder with every table and
// the selected course MESO1, with helpers to write working rows and read
// them back as short texts.
#pragma once

#include "grupos/editors/carpeta_prueba.h"
#include "grupos/shell/dialogos_prueba.h"
#include "grupos/types/tipos_logica.h"

#include <memory>
#include <string>
#include <vector>

namespace prueba_traslados {

using prueba::Fila;
using V = std::vector<std::string>;

class CarpetaTraslados : public prueba::CarpetaDatos {
protected:
    void SetUp() override {
        CarpetaDatos::SetUp();
        estado.TurnoSel = "M";
        estado.NivelSel = "ESO";
        estado.CursoSel = "1";
        estado.TNCSel = "MESO1";
        vorazo::tipos::UltimoNTipos = 0;
        vorazo::tipos::UltimoNTipGrup = 0;
        logica = std::make_unique<vorazo::tipos::LogicaTipos>(dir, estado, dialogos);
    }
    void TearDown() override {
        logica.reset();
        CarpetaDatos::TearDown();
    }

    static Fila subtipo(int n, int nalum, const V& asigs, const std::string& opcion = "", bool repite = false) {
        Fila f{{"N", n}, {"NALUM", nalum}, {"TNC", std::string("MESO1")}, {"OPCION", opcion}, {"REPITE", repite}};
        for (std::size_t i = 0; i < asigs.size(); ++i)
            if (!asigs[i].empty()) f["ASIG" + std::to_string(i + 1)] = asigs[i];
        return f;
    }
    static Fila tipgrup(int n, int nalum, const std::string& grupo, const V& asigs, const std::string& opcion = "",
                        bool repite = false) {
        Fila f{{"N", n},          {"NALUM", nalum},   {"TNC", std::string("MESO1")}, {"TNCG", "MESO1" + grupo},
               {"GRUPO", grupo}, {"OPCION", opcion}, {"REPITE", repite}};
        for (std::size_t i = 0; i < asigs.size(); ++i)
            if (!asigs[i].empty()) f["ASIG" + std::to_string(i + 1)] = asigs[i];
        return f;
    }
    Fila alum(const std::string& nombre, const V& asigs, const std::string& opcion = "") {
        Fila f = alumno(nombre, "MESO1", asigs);
        f["OPCION"] = opcion;
        return f;
    }

    // Each row of the table in N order as "field|field|..." ("T"/"F" for logicals).
    std::vector<std::string> filas(const std::string& tabla, const V& campos) {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag("N");
        std::vector<std::string> r;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next()) {
            std::string s;
            for (const auto& campo : campos) {
                if (!s.empty()) s += "|";
                const auto tipo = c.fields()[static_cast<std::size_t>(c.fieldIndex(campo))].type;
                if (tipo == dbase::FieldType::Logical)
                    s += c.getBool(campo) ? "T" : "F";
                else if (tipo == dbase::FieldType::Numeric)
                    s += std::to_string(c.getInt(campo));
                else
                    s += c.getString(campo);
            }
            r.push_back(s);
        }
        return r;
    }

    // The sum of NALUM over the course's rows of both working copies.
    long long alumnosEnCopias() {
        long long suma = 0;
        for (const char* t : {"tipos2", "tipgrup2"}) {
            dbase::Cursor c(dir, t, dbase::OpenMode::ReadOnly);
            c.setFilter({{"TNC", std::string("MESO1")}});
            for (c.first(); !c.isEmpty() && !c.eof(); c.next()) suma += c.getInt("NALUM");
        }
        return suma;
    }

    prueba::DialogosPrueba dialogos;
    std::unique_ptr<vorazo::tipos::LogicaTipos> logica;
};

}  // namespace prueba_traslados
