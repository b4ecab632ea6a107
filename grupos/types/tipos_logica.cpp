// The object and the order in which each event of the types window runs its work.
#include "grupos/types/tipos_logica.h"

#include "grupos/servicios/estado.h"

namespace vorazo::tipos {

// ---- The object ---------------------------------------------------------------

LogicaTipos::LogicaTipos(const std::filesystem::path& dirDatos, const EstadoAsistente& estado, Dialogos& dialogos)
    : dir_(dirDatos), estado_(estado), dialogos_(dialogos) {
    CeldasSGTipos.assign(100, std::vector<std::string>(2));
    CeldasSGTipGrup.assign(100, std::vector<std::string>(3));
}

LogicaTipos::~LogicaTipos() = default;

std::string LogicaTipos::titulo() const {
    return "Tipos de " + estado_.TurnoSel + " " + estado_.NivelSel + " " + estado_.CursoSel;
}

const std::string& LogicaTipos::tnc() const { return estado_.TNCSel; }

void LogicaTipos::Abrir() {
    listasLibres_ = false;
    CargarTiposCurso();
    AlumnosAlDia();
    CalcularCadenasTipos();
    RellenarSGTipos();
    RellenarSGTipGrup(std::nullopt);
    CalcularConexiones();
}

void LogicaTipos::CalcularTipos(const std::optional<std::string>& grupo) {
    ClasificarAlumnos();
    trasNuevasFilas(grupo);
}

void LogicaTipos::trasNuevasFilas(const std::optional<std::string>& grupo) {
    CalcularCadenasTipos();
    AsignarGruposAlumnos(true);
    RellenarSGTipos();
    // The group's hours are corrected by the connections: they are rebuilt
    // first, or the grid would count them from the table as it was before.
    CalcularConexiones();
    RellenarSGTipGrup(grupo);
}

void LogicaTipos::CambiarCasillas(const Casillas& nuevas, const std::optional<std::string>& grupo) {
    casillas = nuevas;
    CalcularCadenasTipos();
    RellenarSGTipGrup(grupo);
    RellenarSGTipos();
}

void LogicaTipos::TrasOrganizar(bool huboEjecucion, const std::optional<std::string>& grupo) {
    // Without a run the masters still hold the last load: reloading would drop
    // every change made in step 5 since then.
    if (!huboEjecucion) return;
    CargarTiposCurso();
    trasNuevasFilas(grupo);
}

bool LogicaTipos::Cerrar() {
    if (!listasLibres_) {
        for (ListaTextos* l : {&ListaAsigTodas, &ListaAsigAlumnos, &ListaAsigComunes, &ListaAsigNoComunes,
                               &ListaAsigComunesTodas, &ListaAsigNoComunesTodas, &ListaAsigCuenta, &ListaAsigOptCuenta,
                               &ListaConexiones})
            l->clear();
        ListaAlumnos.clear();
        listasLibres_ = true;
    }
    return !cargado_ || GuardarTiposCurso();
}

}  // namespace vorazo::tipos
