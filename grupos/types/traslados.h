// Placing students into groups by hand and taking them out again, without the
// window: the two move commands of the types window ("Tr&asladar" from the
// types view into a group, "T&rasladar" from the groups view back to the
// subtypes), the validation of the transfer dialog, and the recomputations the
// window runs after a move or after closing one of the two type editors.
//
// A move changes only the working copies TIPOS2 and TIPGRUP2 (counts, and
// rows added or removed); the students follow from the recomputation. The
// window reads the current line of its view, shows the transfer dialog with
// what `Prepara...` describes, then runs `Ejecuta...` and the recomputation.
#pragma once

#include "grupos/types/tipos_logica.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorazo::tipos {

// ---- The transfer dialog's rules ----------------------------------------------

// Dialog modes (the form's Tag).
inline constexpr int kModoHaciaGrupo = 1;  // towards a group: the group question is shown
inline constexpr int kModoHaciaTipos = 2;  // back to the subtypes: no group question

// Modal results of the dialog; the caller tests only for Cancel.
inline constexpr int kResultadoOK = 1;
inline constexpr int kResultadoCancelar = 2;

inline constexpr const char* kNumeroIncorrecto = "Número de alumnos incorrecto";
inline constexpr const char* kSinGrupo = "No se ha especificado grupo";
inline constexpr const char* kGrupoNoRepresentable =
    "El código de grupo tiene caracteres que las tablas no pueden guardar; escríbalo solo con letras, cifras o "
    "signos corrientes";

// How the dialog tells and asks while it validates.
class AvisosTraslado {
public:
    virtual ~AvisosTraslado() = default;
    // Plain message under the application's title, one OK button.
    virtual void mensaje(const std::string& texto) = 0;
    // Box captioned "Atención" with OK and Cancel: true for OK.
    virtual bool okCancelar(const std::string& texto) = 0;
};

// The number typed in the spin edit: a whole number, else the lower bound 0.
std::optional<int> leeNumero(std::string_view texto);

// True when every character of the UTF-8 text has a place in code page 1252
// (the code page of the tables), so that it is stored as typed.
bool cabeEnCp1252(std::string_view texto);

// The validation on "&OK", in its order: the number (text as typed) against
// 1..superior, then in mode 1 the group code (as typed). Returns the modal
// result.
int ValidaTraslado(int modo, std::string_view textoNumero, int superior, std::string_view grupo,
                   AvisosTraslado& avisos);

// ---- Moves --------------------------------------------------------------------

// What the dialog shows for one move, and the source it was prepared for.
struct PeticionTraslado {
    int modo = kModoHaciaGrupo;  // Tag
    std::string titulo;          // the caption
    int numero = 0;              // the number offered (the amount available)
    std::string descripcion;     // LabTipo's text
    // The source: a row (cabecera false) or a heading's group, by the N of its
    // (first) row; the type key or group key of a heading.
    bool cabecera = false;
    int N = 0;
    std::string clave;
};

// The user's answer: the number to move and the group code as typed.
struct RespuestaTraslado {
    int numero = 0;
    std::string grupo;
};

// The dialog as a function: nullopt for Cancel.
using DialogoTraslado = std::function<std::optional<RespuestaTraslado>(const PeticionTraslado&)>;

class Traslados {
public:
    explicit Traslados(LogicaTipos& logica) : logica_(logica) {}

    // "Tr&asladar" (BAbajoClick): the source read from the current line of the
    // types view; nullopt when there is no line or its row is gone.
    std::optional<PeticionTraslado> PreparaAbajo(const std::optional<LineaVista>& actual) const;
    // Moves `numero` students of the subtype, or of the type, into the group.
    // A number outside 1..offered moves nothing. Returns whether rows changed.
    bool EjecutaAbajo(const PeticionTraslado& p, const RespuestaTraslado& r);

    // "T&rasladar" (BArribaClick), from the groups view back to the subtypes.
    std::optional<PeticionTraslado> PreparaArriba(const std::optional<LineaVista>& actual) const;
    bool EjecutaArriba(const PeticionTraslado& p, const RespuestaTraslado& r);

    // Both steps with the dialog in between (for callers without a window).
    bool TrasladarAbajo(const std::optional<LineaVista>& actual, const DialogoTraslado& dialogo);
    bool TrasladarArriba(const std::optional<LineaVista>& actual, const DialogoTraslado& dialogo);

    // What every move runs at its end, also after Cancel or with nothing to
    // move. `grupo`: the group selected in the groups view (RellenarSGTipGrup);
    // returns whether "T&rasladar" is to be enabled.
    bool RecalculaAbajo(const std::optional<std::string>& grupo);
    bool RecalculaArriba(const std::optional<std::string>& grupo);

    // The two single moves, by the row's N (none moved when the row is gone).
    void SubtipoAGrupo(int N, int numero, const std::string& grupo);
    void TipoAGrupo(const std::string& claveTipo, int numero, const std::string& grupo);
    // `conCadenas`: run the display keys once a new subtype was made.
    void FilaATipos(int N, int numero, bool conCadenas = true);
    void GrupoATipos(const std::string& tncg, int numero);

private:
    LogicaTipos& logica_;
};

// ---- The two editors -------------------------------------------------------------

inline constexpr const char* kTodos = "Todos";

// The combo box of an editor: "Todos", then every distinct value of the field
// (GRUPO of TIPGRUP2, ASIGS of TIPOS2) in the order of the file, a value
// already listed in another letter case left out.
std::vector<std::string> OpcionesFiltro(const std::filesystem::path& dir, std::string_view tabla,
                                        std::string_view campo);
// The rows of one group code or one description: the field equals the text
// exactly; none for "Todos".
dbase::Filter FiltroEditor(std::string_view campo, const std::string& texto);
// A row inserted in the subtype editor: the course, the description shown and
// a fresh number from UltimoNTipos.
void NuevaFilaTipos(dbase::Cursor& fila, const std::string& tnc, const std::string& descripcion);

// ---- After the two editors ------------------------------------------------------

// After the group-subtype editor closes: RellenarSGTipGrup, CalcularCadenasTipos,
// AsignarGruposAlumnos with clearing, CalcularConexiones.
bool RecalculaTrasEditarTipGrup(LogicaTipos& logica, const std::optional<std::string>& grupo);
// After the subtype editor closes: RellenarSGTipos, CalcularCadenasTipos,
// AsignarGruposAlumnos with clearing.
void RecalculaTrasEditarTipos(LogicaTipos& logica);

}  // namespace vorazo::tipos
