// A data folder with the course MESO1 ready for the organiser: its course
// row (two groups), two counted optional subjects in one block and a common
// one, twelve students in two subtypes, and rows of another course in the
// masters that every write must keep.
#pragma once

#include "grupos/organiser/carga_organizar.h"
#include "grupos/types/carpeta_tipos.h"

#include <functional>
#include <string>
#include <vector>

namespace prueba_organizar {

using prueba::Fila;
using V = std::vector<std::string>;

class CarpetaOrganizar : public prueba_tipos::CarpetaTipos {
protected:
    void SetUp() override {
        CarpetaTipos::SetUp();
        vorazo::organizar::NumeracionActual() = {};
        anade("cursos", {curso("MESO1", "1E", 2), curso("MESO2", "2E", 3)});
        anade("asigcur", {opt("FR"), opt("MUS"), comun("LEN")});
        anade("nomasg", {{{"N", 1}, {"ABREV", "FR"}, {"NOMBRE", "Francés"}},
                         {{"N", 2}, {"ABREV", "MUS"}, {"NOMBRE", "Música"}}});
        anade("tipos", {subtipo(1, 4, {"LEN"}, "", false, "MESO2"), subtipo(2, 3, {"LEN", "FR"})});
        anade("tipgrup", {tipgrup(3, 5, "A", {"LEN"}, {"a"}, {}, "", false, "MESO2")});
        anade("tipos2", {subtipo(1, 6, {"LEN", "FR"}), subtipo(2, 6, {"LEN", "MUS"})});
        enlace.listaAsigOptCuenta = {"FR", "MUS"};
        enlace.listaAsigNoComunes = {"FR", "MUS"};
    }

    static Fila curso(const std::string& tnc, const std::string& abrev, int ngrup, int maxalum = 30) {
        return {{"N", 1}, {"ABREV", abrev}, {"TNC", tnc}, {"NGRUP", ngrup}, {"MAXALUM", maxalum}};
    }
    // A counted optional subject of block 1, one division, one teacher.
    static Fila opt(const std::string& asig, int ndiv = 1, int maxalum = 30, int nprof = 1, int blopt = 1,
                    int nasalum = 1) {
        Fila f = asigcur(asig, true, 1);
        f["NDIV"] = ndiv;
        f["MAXALUM"] = maxalum;
        f["NPROF"] = nprof;
        f["BLOPT"] = blopt;
        f["NASALUM"] = nasalum;
        return f;
    }
    static Fila comun(const std::string& asig) { return asigcur(asig, false, 2); }

    const V camposTipos{"N", "NALUM", "TNC", "OPCION", "REPITE", "ASIG1", "ASIG2", "ASIG3"};
    const V camposTipGrup{"N", "NALUM", "TNC", "TNCG", "GRUPO", "ASIG1", "DIV1", "CON1", "ASIG2", "DIV2", "CON2"};

    vorazo::organizar::EnlaceTipos enlace;
};

// A window that shows nothing: notes that it was asked, and does what the
// test gives it to do (start a run, choose a numbering ...).
class VentanaPrueba : public vorazo::organizar::VentanaOrganizador {
public:
    int vecesMostrada = 0;
    bool ofrecioTodos = false;
    std::function<void(organizador::Organizador&)> accion;
    organizador::Observador nulo;
    void Muestra(organizador::Organizador& org, bool ofrecerTodos) override {
        ++vecesMostrada;
        ofrecioTodos = ofrecerTodos;
        if (accion) accion(org);
    }
    organizador::Observador* observador() override { return &nulo; }
    // The hourglass: on around the table work, always off at the end.
    bool ocupado = false;
    int vecesOcupado = 0;
    void trabajando(bool si) override {
        EXPECT_NE(si, ocupado);
        ocupado = si;
        vecesOcupado += si;
    }
};

}  // namespace prueba_organizar
