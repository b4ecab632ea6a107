// The work of the types window of step 5, without the window: the working
// copies of the selected course's subtypes and group subtypes (TIPOS2,
// TIPGRUP2), their load and merge, the classification of the students, the
// write-back of groups and divisions onto them, the subject lists and display
// keys, the two summary grids, the connection table and the student lists.
//
// In: the data folder and the selected course (the assistant state), the
// questions interface. Out: the tables, the lists and the grid cells below.
// The window (TTiposForm) shows the tables and wires its events to these
// routines in the order of `Abrir`, `CalcularTipos`, `CambiarCasillas` ...
//
// One class, its routines defined by job: tipos_logica.cpp (the object and the
// order of each event's work), tipos_copias.cpp (load, merge, numbers of new
// working rows, the small handlers on TIPOS2), tipos_clasificacion.cpp
// (classification and write-back), tipos_cadenas.cpp (subject lists, display
// keys, ListaTextos, labels, TTipGrupCalcFields), tipos_resumen.cpp (summary
// grids, connection table), tipos_alumnos.cpp (student lists, lineaDe); the
// rows and text helpers they share, tipos_comun.h.
#pragma once

#include "dbase/dbase.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorazo {

struct EstadoAsistente;
class Dialogos;

namespace tipos {

// Counters from which new working rows take their numbers (moves, subtype
// editor): a new row takes the counter + 1, then the counter rises by 1. Every
// load sets them again; they outlive the window.
extern int UltimoNTipos;
extern int UltimoNTipGrup;

// Numbers for new working rows. A working row and a master row with the same
// number are the same row to the merge, so a number handed out is none that a
// row of the working copy ("tipos2" / "tipgrup2") or of its master ("tipos" /
// "tipgrup") holds. Both tables are read once, when this is made.
class NumerosLibres {
public:
    NumerosLibres(const std::filesystem::path& dir, std::string_view trabajo, std::string_view maestra);
    // The first free number from `desde` up; it is taken from then on.
    int Toma(long long desde);
    long long MayorDelTrabajo() const { return mayorTrabajo_; }  // 0 for an empty working copy

private:
    std::string trabajo_;
    std::unordered_set<long long> usados_;
    long long mayorTrabajo_ = 0;
};
// The next number of a counter (UltimoNTipos / UltimoNTipGrup) that no row of
// the working copy nor of its master holds; the counter is raised to it.
int NumeroNuevo(const std::filesystem::path& dir, std::string_view trabajo, std::string_view maestra, int& contador);
int NuevoNTipos(const std::filesystem::path& dir);    // TIPOS2 / TIPOS, UltimoNTipos
int NuevoNTipGrup(const std::filesystem::path& dir);  // TIPGRUP2 / TIPGRUP, UltimoNTipGrup

// A list of codes looked up without regard to letter case, in the manner of
// the window's string lists. `ordenada` keeps it sorted (case ignored).
class ListaTextos {
public:
    explicit ListaTextos(bool ordenada = false) : ordenada_(ordenada) {}
    int indexOf(std::string_view s) const;  // -1 when missing; letter case ignored
    bool contiene(std::string_view s) const { return indexOf(s) >= 0; }
    void add(std::string s);                // sorted lists insert in place
    void clear() {
        v_.clear();
        indice_.clear();
    }
    int count() const { return static_cast<int>(v_.size()); }
    bool empty() const { return v_.empty(); }
    const std::string& operator[](int i) const { return v_[static_cast<std::size_t>(i)]; }
    const std::vector<std::string>& textos() const { return v_; }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }

private:
    std::vector<std::string> v_;
    std::unordered_map<std::string, int> indice_;  // code in small letters -> first position
    bool ordenada_;
};

// The three check boxes that shape the display strings.
struct Casillas {
    bool CBMostrarComunes = false;  // "Mostrar comunes"
    bool CBOpcion = false;          // "Tener en cuenta OPCION al agrupar por tipos"
    bool CBRepite = false;          // "Tener en cuenta REPITE al agrupar por tipos"
};

// Answer to the question "Borrar tipos?".
enum class RespuestaBorrar { Si, No, Cancelar };

// The current line of a report view, as the window reads it from its row: a
// data row, or a group heading with the values of the row the view attaches
// to it (its first row).
struct LineaVista {
    bool cabecera = false;
    int N = 0;
    std::string GRUPO;   // groups view
    std::string OPCION;
    bool REPITE = false;
};
// The values of the current row of a cursor on TIPOS2 or TIPGRUP2.
LineaVista lineaDe(const dbase::Cursor& fila, bool cabecera);

// The calculated fields of a group-subtype row (TTipGrupCalcFields): the four
// memos of the row, each cut to its field's width (1000, 1000, 2000, 1000).
struct CamposTipGrup {
    std::string ASIGSDC, ASIGSDC1, ASIGSDC2, ASIGSDC3;
};
CamposTipGrup TTipGrupCalcFields(const dbase::Cursor& tipGrup);  // the current row
CamposTipGrup TTipGrupCalcFields(const std::string& ASIGSDCM, const std::string& ASIGSDCM1,
                                  const std::string& ASIGSDCM2, const std::string& ASIGSDCM3);

// The cells of a summary grid: row 0 the titles; at least 100 rows (the grid's
// size) and more when there is more to show. Every row has every column.
using CeldasRejilla = std::vector<std::vector<std::string>>;

class LogicaTipos {
public:
    LogicaTipos(const std::filesystem::path& dirDatos, const EstadoAsistente& estado, Dialogos& dialogos);
    ~LogicaTipos();
    LogicaTipos(const LogicaTipos&) = delete;
    LogicaTipos& operator=(const LogicaTipos&) = delete;

    // "Tipos de " + TurnoSel + " " + NivelSel + " " + CursoSel.
    std::string titulo() const;

    // ---- What the window runs after each event, in order -------------------
    // Opening: CargarTiposCurso, AlumnosAlDia, CalcularCadenasTipos,
    // RellenarSGTipos, RellenarSGTipGrup (nothing selected yet), CalcularConexiones.
    void Abrir();
    // After the load of the opening: a crash in the middle of the write-back,
    // or between it and the merge, left the course's students out of step
    // with the working copies; when one of them differs from what they give,
    // AsignarGruposAlumnos with clearing. In step, or while the course has no
    // group subtypes, nothing is written.
    void AlumnosAlDia();
    // "&Calcular Tipos": ClasificarAlumnos, CalcularCadenasTipos,
    // AsignarGruposAlumnos with clearing, RellenarSGTipos, CalcularConexiones,
    // RellenarSGTipGrup (all also after Cancel). `grupo`: the group selected
    // in the groups view (see RellenarSGTipGrup).
    void CalcularTipos(const std::optional<std::string>& grupo);
    // A check box changed: CalcularCadenasTipos, RellenarSGTipGrup, RellenarSGTipos.
    void CambiarCasillas(const Casillas& nuevas, const std::optional<std::string>& grupo);
    // After the organiser call: when a run took place, CargarTiposCurso,
    // CalcularCadenasTipos, AsignarGruposAlumnos with clearing, RellenarSGTipos,
    // CalcularConexiones, RellenarSGTipGrup (whose hours the rebuilt connections
    // correct: the reload has emptied CONEX). Without a run nothing is reloaded,
    // so the changes made in step 5 since the load are kept.
    void TrasOrganizar(bool huboEjecucion, const std::optional<std::string>& grupo);
    // Closing (step machine or close box): the lists are freed and the working
    // copies merged. A second close with nothing changed changes nothing.
    // False when the merge failed (its message shown, the masters as they
    // were, the working copies still holding the changes): the window may stay
    // open so that closing can be tried again.
    bool Cerrar();

    // ---- Working copies ------------------------------------------------------
    // The load: CONEX emptied, the masters renumbered (TIPOS 1..K, TIPGRUP
    // K+1..K+M in TNC order), the course's rows copied with their new numbers,
    // the counters set. On a failure the masters stay as they were (or fully
    // renumbered), a Spanish message is shown, false is returned, and later
    // merges do nothing until a load succeeds.
    bool CargarTiposCurso();
    // The merge of the working copies into TIPOS and TIPGRUP: both masters
    // change fully or not at all; on a failure a Spanish message, false.
    bool GuardarTiposCurso();
    bool cargado() const { return cargado_; }

    // ---- Recomputations -------------------------------------------------------
    // The question "Borrar tipos?" when the working copies hold rows, then the
    // counting of the non-excluded students into subtypes of TIPOS2. Returns
    // the answer (Si when no question was needed).
    RespuestaBorrar ClasificarAlumnos();
    // CONTADOR of the course subjects, the nine subject lists, the four strings
    // of every TIPOS2 row and the four memos of every TIPGRUP2 row.
    void CalcularCadenasTipos();
    // Groups and divisions of the course's students from TIPGRUP2.
    void AsignarGruposAlumnos(bool limpiar = true);
    // CONEX rebuilt from TIPGRUP2; blanks around TIPGRUP2's connection codes removed.
    void CalcularConexiones();
    // The two summary grids (cells in CeldasSGTipos / CeldasSGTipGrup).
    // `grupo`: GRUPO of the current row of the groups view, else of its current
    // heading; nullopt when neither exists. Returns whether "T&rasladar"
    // (BTrasladarArriba) is to be enabled.
    void RellenarSGTipos();
    bool RellenarSGTipGrup(const std::optional<std::string>& grupo);
    // The student lists of the foot of the window; nullopt: nothing current in
    // the view (the last list is kept). Both return ListaAlumnos.
    const std::vector<std::string>& ListarAlumnosGrupo(const std::optional<LineaVista>& actual);
    const std::vector<std::string>& ListarAlumnosTipo(const std::optional<LineaVista>& actual);

    // ---- Small handlers ----------------------------------------------------
    // ODBRVTiposEnumerate: SELEC := true (and TNC := TNCSel) on the TIPOS2 row N.
    void MarcarSeleccionado(int N);
    // TTiposNewRecord: the highest N of TIPOS2 + 1, or the first number above
    // it that no master row holds.
    int NuevoNTipos() const;
    // The handlers of the window's table TTipos on TIPOS2, for its EventosTabla:
    // a new row takes NuevoNTipos(); every post writes TNC := TNCSel.
    void TTiposNewRecord(dbase::Cursor& tipos) const;
    void TTiposBeforePost(dbase::Cursor& tipos) const;
    // A number for a new working row: NuevoNTipos / NuevoNTipGrup above.
    int SiguienteNTipos();
    int SiguienteNTipGrup();

    // ---- State read by the window, the moves and the organiser ----------------
    Casillas casillas;

    ListaTextos ListaAsigTodas, ListaAsigAlumnos, ListaAsigComunes, ListaAsigNoComunes, ListaAsigComunesTodas,
        ListaAsigNoComunesTodas, ListaAsigCuenta, ListaAsigOptCuenta;
    ListaTextos ListaConexiones{true};
    std::vector<std::string> ListaAlumnos;

    CeldasRejilla CeldasSGTipos;    // 2 columns; 100 rows of empty cells before the first fill
    CeldasRejilla CeldasSGTipGrup;  // 3 columns; 100 rows of empty cells before the first fill

    const std::filesystem::path& dirDatos() const { return dir_; }
    const std::string& tnc() const;

private:
    // After the working copies were filled again: the display keys, the
    // write-back with clearing, both grids and the connections.
    void trasNuevasFilas(const std::optional<std::string>& grupo);
    // The write-back; without `escribir` ALUM is only read. True when a
    // student's group or divisions differ from what the working copy gives
    // (never while the course has no group subtypes).
    bool escribeGruposAlumnos(bool limpiar, bool escribir);

    std::filesystem::path dir_;
    const EstadoAsistente& estado_;
    Dialogos& dialogos_;
    bool cargado_ = false;
    bool listasLibres_ = false;
};

// Labels of the display strings, shared with the tests and the views.
std::string etiquetaOpcion(std::string_view opcion);  // "Op:  " or "Op:A "
std::string etiquetaRepite(bool repite);              // "Rep:SI" / "Rep:NO"

}  // namespace tipos
}  // namespace vorazo
