// The course list of step 2: renumbering, the course key TNC and the course
// selection written when the list closes. Plain C++, no windows.
#pragma once

#include "dbase/dbase.h"
#include "widgets/eventos_tabla.h"

#include <filesystem>
#include <string>

namespace vorazo {

struct EstadoAsistente;

namespace editores {

// TURNO + NIVEL + CURSO of the current row (or edit buffer), without trailing
// blanks and with nothing between them: shift M, level ESO, year 1 give "MESO1".
std::string ComponeTNC(const dbase::Cursor& cursos);

class LogicaCursos {
public:
    LogicaCursos(const std::filesystem::path& dirDatos, EstadoAsistente& estado);

    dbase::Cursor& tabla() { return cursos_; }  // TCursos

    // Numbers the courses 1..n in ABREV order, recomposing every TNC, and
    // leaves the list on N, on the first row whose TNC is the selected
    // course's (the first row when none is, or no course is selected). A
    // table the engine opened read-only is shown as it is, by ABREV: the
    // engine's reason is returned, "" otherwise.
    std::string abre();

    void nuevoRegistro();  // N := NGuardado (TNC is composed when posted)
    void antesDePost();    // TNC := TURNO + NIVEL + CURSO

    // "Cursos [" + RutaDatos + "] " + tnc.
    std::string titulo(const std::string& tnc) const;
    std::string tituloActivacion() const;  // with the course selected before this visit
    std::string tituloFila() const;        // with the TNC of the row under the cursor

    // Makes the row under the cursor the selected course (empty when the list
    // is empty). Only the first call acts: a second closing of the same window
    // keeps the selection of the first.
    void cierra();
    bool cerrada() const { return cerrada_; }

private:
    void vaAlCursoSeleccionado();

    std::filesystem::path dir_;
    EstadoAsistente& estado_;
    dbase::Cursor cursos_;
    bool cerrada_ = false;
    widgets::EventosTabla eventos_;
    widgets::EnlaceEventos enlace_{&cursos_, &eventos_};
};

}  // namespace editores
}  // namespace vorazo
