// Fixture of the move and editor tests: a data folder with every table and
// the selected course MESO1, with helpers to write working rows and read
// them back as short texts.
#pragma once

#include "carpeta_tipos.h"

#include <memory>
#include <string>
#include <vector>

namespace prueba_traslados {

using prueba::Fila;
using V = std::vector<std::string>;

class CarpetaTraslados : public prueba_tipos::CursoMeso1 {
protected:
    void SetUp() override {
        CursoMeso1::SetUp();
        vorazo::tipos::UltimoNTipos = 0;
        vorazo::tipos::UltimoNTipGrup = 0;
        logica = std::make_unique<vorazo::tipos::LogicaTipos>(dir, estado, dialogos);
    }
    void TearDown() override {
        logica.reset();
        CursoMeso1::TearDown();
    }

    // A group-subtype row without divisions nor connections.
    static Fila tipgrup(int n, int nalum, const std::string& grupo, const V& asigs, const std::string& opcion = "",
                        bool repite = false) {
        return CursoMeso1::tipgrup(n, nalum, grupo, asigs, {}, {}, opcion, repite);
    }
    // Each row of the table in N order as "field|field|..." ("T"/"F" for logicals).
    std::vector<std::string> filas(const std::string& tabla, const V& campos) {
        return CursoMeso1::filas(tabla, campos, "N");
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
