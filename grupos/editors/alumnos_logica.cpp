/*
 * Keeps a cursor over the student table filtered to the selected course and does its data work
 * without windows. Each bulk action goes through recorre, which first settles any pending edit. It
 * then edits each row, posts only the rows its lambda reports as changed, and ends on the first
 * row. Ordering by title switches the cursor's tag, and tituloRojo reports which field that tag
 * names.
 */
#include "grupos/editors/alumnos_logica.h"

#include "grupos/editors/listas_logica.h"
#include "grupos/servicios/estado.h"

namespace vorazo::editores {

LogicaAlumnos::LogicaAlumnos(const std::filesystem::path& dirDatos, EstadoAsistente& estado)
    : estado_(estado), alum_(dirDatos, "alum") {
    eventos_.nuevoRegistro = [this](dbase::Cursor&) { nuevoRegistro(); };
}

std::string LogicaAlumnos::titulo() const { return "Alumnos de [" + estado_.RutaDatos + "] " + estado_.TNCSel; }

std::string LogicaAlumnos::abre() {
    alum_.setFilter({{"TNC", estado_.TNCSel}});
    return RenumeraSiSePuede(alum_, "NOMBRE");
}

void LogicaAlumnos::nuevoRegistro() {
    alum_.setString("TNC", estado_.TNCSel);
    alum_.setInt("N", estado_.NGuardado);
}

// Runs `cambia` on the edit buffer of every student of the course; a row is
// posted only when `cambia` reports a change.
template <class F>
int LogicaAlumnos::recorre(F&& cambia) {
    asientaPendiente(alum_);
    int cambiados = 0;
    alum_.first();
    // The isEmpty test stops the loop at once when the course has no students.
    while (!alum_.isEmpty() && !alum_.eof()) {
        alum_.edit();
        // A rejected row is cancelled, so values the lambda set anyway are dropped and the row is
        // not counted.
        if (cambia(alum_)) {
            alum_.post();
            ++cambiados;
        } else {
            alum_.cancel();
        }
        alum_.next();
    }
    alum_.first();
    return cambiados;
}

int LogicaAlumnos::limpiarGruposYDivisiones() {
    return recorre([](dbase::Cursor& a) {
        // Every field is emptied either way. For example, GRUPO "" with DIV3 "B" reports a change
        // and is posted, while a row that is already all empty is cancelled.
        bool cambia = !a.getString("GRUPO").empty();
        a.setString("GRUPO", "");
        for (int n = 1; n <= 20; ++n) {
            const std::string div = "DIV" + std::to_string(n);
            cambia = cambia || !a.getString(div).empty();
            a.setString(div, "");
        }
        return cambia;
    });
}

int LogicaAlumnos::limpiarAnular() {
    return recorre([](dbase::Cursor& a) {
        if (!a.getBool("ANULAR")) return false;
        a.setBool("ANULAR", false);
        return true;
    });
}

int LogicaAlumnos::invertirAnular() {
    return recorre([](dbase::Cursor& a) {
        a.setBool("ANULAR", !a.getBool("ANULAR"));
        // Always true, so the count equals the course's students: 30 rows give 30.
        return true;
    });
}

int LogicaAlumnos::anularConAsignatura(const std::string& asig) {
    if (asig.empty()) return 0;
    return recorre([&](dbase::Cursor& a) {
        // Rows that are already excluded are skipped and not counted, and the first matching slot
        // ends the search.
        if (a.getBool("ANULAR")) return false;
        for (int n = 1; n <= 20; ++n) {
            if (a.getString("ASIG" + std::to_string(n)) == asig) {
                a.setBool("ANULAR", true);
                return true;
            }
        }
        return false;
    });
}

bool LogicaAlumnos::ordenaPorCampo(std::string_view campo) {
    const std::string tag = tagDeCampo(alum_, campo);
    if (tag.empty()) return false;
    asientaPendiente(alum_);
    alum_.setTag(tag);
    alum_.first();
    return true;
}

bool LogicaAlumnos::tituloRojo(std::string_view campo) const {
    // The match ignores letter case, and no tag means no title is red.
    return !alum_.tag().empty() && igualSinMayusculas(alum_.tag(), campo);
}

}  // namespace vorazo::editores
