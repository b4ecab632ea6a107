#include "grupos/types/tipos_logica.h"

#include "grupos/shell/dialogos.h"
#include "grupos/shell/estado.h"

namespace vorazo::tipos {

int UltimoNTipos = 0;
int UltimoNTipGrup = 0;

int ListaTextos::indexOf(std::string_view) const { return -1; }
void ListaTextos::add(std::string s) { v_.push_back(std::move(s)); }

LineaVista lineaDe(const dbase::Cursor&, bool cabecera) {
    LineaVista l;
    l.cabecera = cabecera;
    return l;
}
CamposTipGrup TTipGrupCalcFields(const dbase::Cursor&) { return {}; }
std::string etiquetaOpcion(std::string_view) { return {}; }
std::string etiquetaRepite(bool) { return {}; }

LogicaTipos::LogicaTipos(const std::filesystem::path& dirDatos, const EstadoAsistente& estado, Dialogos& dialogos)
    : dir_(dirDatos), estado_(estado), dialogos_(dialogos) {}
LogicaTipos::~LogicaTipos() = default;
std::string LogicaTipos::titulo() const { return {}; }
const std::string& LogicaTipos::tnc() const { return estado_.TNCSel; }
void LogicaTipos::Abrir() {}
void LogicaTipos::CalcularTipos(const std::optional<std::string>&) {}
void LogicaTipos::CambiarCasillas(const Casillas& c, const std::optional<std::string>&) { casillas = c; }
void LogicaTipos::TrasOrganizar(bool, const std::optional<std::string>&) {}
void LogicaTipos::Cerrar() {}
bool LogicaTipos::CargarTiposCurso() { return false; }
bool LogicaTipos::GuardarTiposCurso() { return false; }
RespuestaBorrar LogicaTipos::ClasificarAlumnos() { return RespuestaBorrar::Cancelar; }
void LogicaTipos::CalcularCadenasTipos() {}
void LogicaTipos::AsignarGruposAlumnos(bool) {}
void LogicaTipos::CalcularConexiones() {}
void LogicaTipos::RellenarSGTipos() {}
bool LogicaTipos::RellenarSGTipGrup(const std::optional<std::string>&) { return false; }
const std::vector<std::string>& LogicaTipos::ListarAlumnosGrupo(const std::optional<LineaVista>&) { return ListaAlumnos; }
const std::vector<std::string>& LogicaTipos::ListarAlumnosTipo(const std::optional<LineaVista>&) { return ListaAlumnos; }
void LogicaTipos::MarcarSeleccionado(int) {}
int LogicaTipos::NuevoNTipos() const { return 1; }
int LogicaTipos::SiguienteNTipos() { return ++UltimoNTipos; }
int LogicaTipos::SiguienteNTipGrup() { return ++UltimoNTipGrup; }

}  // namespace vorazo::tipos
