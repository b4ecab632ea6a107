// The demo school for the types tests: written through the exchange folder
// into a folder of its own, opened by the data step, its large course MESO4
// selected.
#pragma once

#include "carpeta_tipos.h"

#include "comun/carpeta_temporal.h"
#include "grupos/shell/datos_logica.h"
#include "tools/demo_escuela.h"

#include <filesystem>
#include <string>

namespace prueba_tipos {

struct EscuelaDemo {
    prueba::CarpetaTemporal t;
    std::filesystem::path dir;
    vorazo::EstadoAsistente estado;
    prueba::DialogosPrueba dialogosDatos;
    bool abierta = false;  // the data step took the folder

    explicit EscuelaDemo(const std::string& prefijo) : t(prefijo), dir(t.ruta() / "escuela_demo") {
        const auto vtemp = t.ruta() / "VTEMP";
        demo::escribeIntercambio(demo::escuelaDemo(), vtemp);
        demo::preparaDatosDemo(vtemp, dir);
        estado.DirPrograma = t.ruta();
        abierta = vorazo::SeleccionaDatos(estado, dialogosDatos, "escuela_demo");
        estado.DirDatos = dir;
        estado.TurnoSel = "M";
        estado.NivelSel = "ESO";
        estado.CursoSel = "4";
        estado.TNCSel = "MESO4";
    }
};

}  // namespace prueba_tipos
