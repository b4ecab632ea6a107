// The assistant state: one instance for the whole run, held by the main window
// and read by every subsystem (through ControlaForm, or passed in directly to
// the plain routines so they run without a window).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace dbase {
class Cursor;
}

namespace vorazo {

struct EstadoAsistente {
    std::filesystem::path DirPrograma;  // the program folder
    std::filesystem::path DirDatos;     // the open data folder; empty while none is open
    std::string RutaDatos;              // the data folder's path shown in captions
    int Paso = 0;
    std::string TurnoSel, NivelSel, CursoSel, TNCSel;  // the selected course; TNCSel empty = none
    dbase::Cursor* TablaActual = nullptr;               // list table whose grid last had the focus; not owned
    std::unique_ptr<dbase::Cursor> TablaDeposito;       // the deposit table; absent until the first deletion
    int NGuardado = 0;

    bool hayDatos() const { return !DirDatos.empty(); }
    bool hayCurso() const { return !TNCSel.empty(); }
};

}  // namespace vorazo
