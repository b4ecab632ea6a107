/*
 * Maintains the CURSOS table for the course list. At opening, rows are renumbered with every TNC
 * recomposed, and the cursor is placed on the selected course. While editing, hooks fill N and
 * TNC. On closing, the row under the cursor becomes the selected course in the shared state. The
 * event set is linked to the cursor by the enlace_ member.
 */
#include "grupos/editors/cursos_logica.h"

#include "grupos/editors/listas_logica.h"
#include "grupos/servicios/estado.h"

namespace vorazo::editores {

std::string ComponeTNC(const dbase::Cursor& c) {
    // Plain concatenation: "M", "ESO" and "1" give "MESO1".
    return c.getString("TURNO") + c.getString("NIVEL") + c.getString("CURSO");
}

LogicaCursos::LogicaCursos(const std::filesystem::path& dirDatos, EstadoAsistente& estado)
    : dir_(dirDatos), estado_(estado), cursos_(dirDatos, "cursos") {
    eventos_.nuevoRegistro = [this](dbase::Cursor&) { nuevoRegistro(); };
    eventos_.antesDeGrabar = [this](dbase::Cursor&) { antesDePost(); };
}

std::string LogicaCursos::abre() {
    std::string motivo =
        RenumeraSiSePuede(cursos_, "ABREV", [](dbase::Cursor& c) { c.setString("TNC", ComponeTNC(c)); });
    vaAlCursoSeleccionado();
    return motivo;
}

void LogicaCursos::vaAlCursoSeleccionado() {
    // Closing the list selects the row under the cursor: passing through the
    // list without touching it must keep the course the user chose.
    const std::string& tnc = estado_.TNCSel;
    // With no selection or no rows, the cursor stays where renumbering left it.
    if (tnc.empty() || cursos_.isEmpty()) return;
    // Stops on the first matching row. When no row matches, the cursor returns to the first row.
    for (cursos_.first(); !cursos_.eof(); cursos_.next())
        if (cursos_.getString("TNC") == tnc) return;
    cursos_.first();
}

void LogicaCursos::nuevoRegistro() { cursos_.setInt("N", estado_.NGuardado); }

// Runs before every post, so TNC always follows the edited TURNO, NIVEL and CURSO.
void LogicaCursos::antesDePost() { cursos_.setString("TNC", ComponeTNC(cursos_)); }

std::string LogicaCursos::titulo(const std::string& tnc) const {
    return "Cursos [" + estado_.RutaDatos + "] " + tnc;
}

std::string LogicaCursos::tituloActivacion() const { return titulo(estado_.TNCSel); }

std::string LogicaCursos::tituloFila() const {
    return titulo(cursos_.isEmpty() ? std::string() : cursos_.getString("TNC"));
}

void LogicaCursos::cierra() {
    if (cerrada_) return;
    cerrada_ = true;
    // A row still being typed counts as the row under the cursor.
    widgets::grabaFila(cursos_);
    // An empty list clears all four selection fields instead of keeping a stale course.
    if (cursos_.isEmpty()) {
        estado_.TurnoSel.clear();
        estado_.NivelSel.clear();
        estado_.CursoSel.clear();
        estado_.TNCSel.clear();
        return;
    }
    estado_.TurnoSel = cursos_.getString("TURNO");
    estado_.NivelSel = cursos_.getString("NIVEL");
    estado_.CursoSel = cursos_.getString("CURSO");
    estado_.TNCSel = cursos_.getString("TNC");
}

}  // namespace vorazo::editores
