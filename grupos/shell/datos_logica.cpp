#include "grupos/shell/datos_logica.h"

#include "dbase/dbase.h"
#include "grupos/shell/capacidades.h"
#include "grupos/shell/carpetas.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/convierte_m2.h"
#include "grupos/servicios/reemplazo.h"

namespace vorazo {

FormatoDatos FormatoCarpeta(const std::filesystem::path& dir) {
    if (!dbase::findFile(dir, "cursos.dbf")) return FormatoDatos::Desconocido;
    std::size_t campos = 0;
    {
        dbase::Cursor cursos(dir, "cursos", dbase::OpenMode::ReadOnly);
        campos = cursos.fields().size();
    }
    if (campos == 38) return FormatoDatos::Actual;
    if (campos == 6) return FormatoDatos::M2;
    return FormatoDatos::Desconocido;
}

std::string TituloDatos(const EstadoAsistente& estado) {
    return "Datos [" + estado.RutaDatos + "] " + estado.TNCSel;
}

bool SeleccionaDatos(EstadoAsistente& estado, Dialogos& dialogos, const std::string& nombre) {
    const CarpetaResuelta r = ResuelveCarpeta(estado.DirPrograma, nombre);
    if (r.estado != CarpetaResuelta::Estado::Valida) {
        if (r.estado == CarpetaResuelta::Estado::Fuera) dialogos.atencion(kAvisoCarpetaFuera);
        return false;
    }
    // Choosing a folder re-opens the connection: the deposit of the line menu
    // belonged to the previous one.
    estado.TablaDeposito.reset();
    estado.TablaActual = nullptr;
    // What an interrupted import or write left behind is finished or cleared
    // before the folder is looked at.
    RecuperaCarpetas(r.ruta.parent_path(), r.ruta);
    estado.DirDatos = r.ruta;
    try {
        // Before any missing table is created: TIPOS and TIPGRUP cut off in
        // the middle of their replacement are completed first.
        RecuperaTablas(r.ruta);
        switch (FormatoCarpeta(r.ruta)) {
            case FormatoDatos::Desconocido:
                dialogos.atencion(kFormatoDesconocido);
                estado.DirDatos.clear();
                return false;
            case FormatoDatos::M2:
                if (!dialogos.confirma(kPreguntaM2)) {
                    estado.DirDatos.clear();
                    return false;
                }
                ConvierteM2(r.ruta);
                CapacidadesIniciales(r.ruta);
                // The tables an M2 folder lacks are created now, not on the next opening.
                CreaTablas(r.ruta);
                break;
            case FormatoDatos::Actual:
                CreaTablas(r.ruta);
                break;
        }
    } catch (...) {
        // A folder that could not be checked or completed is not left open.
        estado.DirDatos.clear();
        throw;
    }
    estado.RutaDatos = RutaDe(r.ruta);
    return true;
}

void TrasDialogoDatos(EstadoAsistente& estado) {
    if (estado.hayDatos()) AnadeIndicesAlum(estado.DirDatos);
}

}  // namespace vorazo
