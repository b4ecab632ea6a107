// The organiser's entry without its window: the loader that reads the
// selected course from the data folder into the placement library's inputs,
// the checks that refuse a course before the window opens, and the writer
// that replaces the course's rows of TIPOS and TIPGRUP with a run's result.
//
// In: the data folder, the assistant state, the questions interface and what
// the types window lends while it is open (its subject lists, the marking of
// its selected subtypes). Out: the master tables TIPOS and TIPGRUP.
#pragma once

#include "grupos/organiser/motor/organizador.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorazo {

struct EstadoAsistente;
class Dialogos;

namespace organizar {

// The alphabets that number groups, divisions and connections. They last for
// the whole run of the program, and the next loading reads the stored codes
// with them: a numbering chosen in the window holds once a run's result is
// written with it; a call that writes nothing leaves them as they were.
struct Numeracion {
    organizador::Alfabeto grupo = organizador::Alfabeto::Mayus;
    organizador::Alfabeto division = organizador::Alfabeto::Minus;
    organizador::Alfabeto conexion = organizador::Alfabeto::Minus;
    bool operator==(const Numeracion&) const = default;
};
Numeracion& NumeracionActual();

// What the types window lends to the organiser while it is open.
struct EnlaceTipos {
    std::vector<std::string> listaAsigOptCuenta;  // ListaAsigOptCuenta
    std::vector<std::string> listaAsigNoComunes;  // ListaAsigNoComunes
    // Sets SELEC on every subtype selected in the types view (ODBRVTiposEnumerate).
    std::function<void()> marcaSeleccionados;
    // The group-subtype working copy holds a row ("&Todos" is then not offered).
    bool hayTipGrup = false;
};

// Texts of the refusals, shown captioned "Atención" with a warning icon.
inline constexpr const char* kSinTipos = "Imposible generar. No hay tipos.";
inline constexpr const char* kCursoDesconocido = "Curso desconocido. Imposible generar.";
inline constexpr const char* kCeroGrupos = "El curso tiene cero grupos. Imposible generar.";
inline constexpr const char* kRellenarColumnas =
    "Para utilizar el organizador automático, "
    "deben rellenarse todas las columnas de las asignaturas optativas "
    "en ASIGNATURAS POR CURSO.";

// The loader. Clears the SELEC marks that an earlier call left in TIPOS2,
// asks the types view to mark its selected subtypes, and reads the course's
// rows of CURSOS and ASIGCUR, the rows of NOMASG of the course's subjects, then
// TIPGRUP2 (students in a group) and TIPOS2 (students without one), one
// student row per student. Text goes
// to the library one byte per character (Latin-1), as its fixed fields hold it.
organizador::DatosCurso CargaDatos(const std::filesystem::path& dir, const std::string& tncSel,
                                   const Numeracion& numeracion, const EnlaceTipos& tipos);

// The checks after the type rows are built, in their order: no type, no
// course row, a course without groups, a subject left unset (every subject of
// ListaAsigNoComunes, and every subject of ListaAsigOptCuenta, which takes part
// in the placement even when all students take it), then what the library
// itself cannot hold. The message to show, empty when the course may go on.
std::string CompruebaCurso(organizador::Organizador& org);

// Replaces the course's rows of TIPOS and TIPGRUP with the result: the rows
// of the other courses stay, and the new rows are numbered from the count of
// rows left. Both tables change or neither does; a failure throws dbase::Error
// with the tables as they were.
void EscribeResultados(const std::filesystem::path& dir, const std::string& tncSel,
                       const organizador::Resultados& resultados);

// The window of a call: shows itself modally over the loaded organiser and
// returns when it has closed. `observador` is where the run's notices go while
// the window is open (a forwarding observer of the entry).
struct VentanaOrganizador {
    virtual ~VentanaOrganizador() = default;
    virtual void Muestra(organizador::Organizador& org, bool ofrecerTodos) = 0;
    // The observer that receives the run's notices while the window is open.
    virtual organizador::Observador* observador() = 0;
    // Around the table work before the window opens and after it closes (the
    // hourglass); messages are shown outside it.
    virtual void trabajando(bool /*si*/) {}
};

// The organiser call of the types window. Returns true when a run took place
// and its result replaced the stored rows: only then is there anything to
// load again. A refusal, a window left without a run, a run whose model was
// never built, and a failed write all return false with TIPOS and TIPGRUP as
// they were (and TIPOS2 without SELEC marks), so the changes made in step 5
// since the last load are kept, and with the numbering as it was when the
// window opened.
bool OrganizarGrupos(const std::filesystem::path& dir, const EstadoAsistente& estado, Dialogos& dialogos,
                     const EnlaceTipos& tipos, VentanaOrganizador& ventana);

// Text between the library's one-byte characters and UTF-8.
std::string ALatin1(const std::string& utf8);
std::string DeLatin1(const std::string& latin1);

}  // namespace organizar
}  // namespace vorazo
