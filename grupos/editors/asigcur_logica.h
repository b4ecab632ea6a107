// The course subjects of step 4: the opening that brings ASIGCUR into line
// with the course's students, the block propagation and the defaults written
// on closing. Plain C++, no windows.
#pragma once

#include "dbase/dbase.h"
#include "widgets/eventos_tabla.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorazo {

struct EstadoAsistente;

namespace editores {

// TIPO of an ASIGCUR row.
enum TipoAsig { Optativa = 1, Comun = 2, NoUsada = 3 };

// The subjects of a course as its students give them.
struct AsignaturasCurso {
    std::vector<std::string> delCurso;  // every subject, first spelling met (letter case ignored)
    std::vector<std::string> comunes;   // those every non-excluded student holds
    bool hayAlumnos = false;
};

// Non-excluded students in record order, slots 1 to 20. A course where every
// student is excluded has no subjects at all.
AsignaturasCurso LeeAsignaturasCurso(const std::filesystem::path& dirDatos, const std::string& tnc);

// NGRUP of the course `tnc`; nullopt when CURSOS has no such course.
std::optional<int> GruposDelCurso(const std::filesystem::path& dirDatos, const std::string& tnc);

// The three lists of the window, each a cursor on ASIGCUR filtered to one kind.
class LogicaAsigCur {
public:
    LogicaAsigCur(const std::filesystem::path& dirDatos, EstadoAsistente& estado);

    // Valid once abre() has run.
    dbase::Cursor& optativas() { return *opt_; }  // TAsigCurOpt, by N
    dbase::Cursor& comunes() { return *com_; }    // TAsigCurCom, by ASIG
    dbase::Cursor& noUsadas() { return *noUs_; }  // TAsigCurNoUs, by ASIG
    dbase::Cursor& tabla(TipoAsig tipo);

    std::string titulo() const;  // "Asignaturas de [" + RutaDatos + "] " + TNCSel

    // The opening: rows with a blank ASIG removed (every course), subjects of
    // the students that have no row appended, every row of the course
    // classified and the optional ones renumbered 1..k in code order.
    // A table the engine opened read-only is shown as it is, each row under
    // the kind it had, and is not written on closing either: the engine's
    // reason is returned, "" otherwise.
    std::string abre();

    // New-record handler of the list of kind `tipo`: TNC, N after the highest
    // number handed out (MaxN), TIPO and MOSTRAR.
    void nuevoRegistro(TipoAsig tipo);

    // A new CUENTA or NASALUM of the optional row under the cursor: posted, and
    // given to every optional subject of the course in the same block (BLOPT
    // not 0). The cursor returns to the row.
    void cambiaCuenta(bool valor);
    void cambiaNasalum(int valor);
    // The same value given to every optional subject of the course in block
    // `bloque` (not 0), whatever row the cursor stands on; the edited row,
    // already posted, is one of them.
    void cambiaCuentaBloque(long long bloque, bool valor);
    void cambiaNasalumBloque(long long bloque, int valor);

    // Read at every activation: the course's number of groups (NGrupCurso),
    // kept as it was when the course is not found. Returns the value found.
    std::optional<int> leeGruposCurso();

    // Common and not-used subjects get NDIV := NPROF := NGrupCurso and
    // MAXALUM := 0. Only the first call acts.
    void cierra();
    bool cerrada() const { return cerrada_; }

    // The values that outlive the window (one for the whole run).
    static int MaxN;
    static int NGrupCurso;
    // Whether NGrupCurso was read for the selected course of this window.
    bool gruposConocidos() const { return gruposConocidos_; }

private:
    void propaga(const std::function<void(dbase::Cursor&)>& asigna);
    // Every optional row of the course in block `bloque`, `propia` (a record
    // number) left out, set and posted through a table of its own.
    void asignaBloque(long long bloque, std::uint32_t propia, const std::function<void(dbase::Cursor&)>& asigna);
    dbase::Filter filtro(TipoAsig tipo) const;

    std::filesystem::path dir_;
    EstadoAsistente& estado_;
    std::unique_ptr<dbase::Cursor> opt_, com_, noUs_;
    widgets::EventosTabla eventosOpt_, eventosCom_, eventosNoUs_;
    std::vector<std::unique_ptr<widgets::EnlaceEventos>> enlaces_;
    bool cerrada_ = false;
    std::string soloLectura_;
    bool gruposConocidos_ = false;
};

}  // namespace editores
}  // namespace vorazo
