// The students of the selected course (steps 3 and 6): renumbering by name,
// the four bulk actions and the title ordering. Plain C++, no windows.
#pragma once

#include "dbase/dbase.h"
#include "widgets/eventos_tabla.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vorazo {

struct EstadoAsistente;

namespace editores {

class LogicaAlumnos {
public:
    LogicaAlumnos(const std::filesystem::path& dirDatos, EstadoAsistente& estado);

    dbase::Cursor& tabla() { return alum_; }  // TAlum, filtered to the selected course

    std::string titulo() const;  // "Alumnos de [" + RutaDatos + "] " + TNCSel

    // Filters to the course, numbers its students 1..n in name order and leaves
    // the list on N at the first row. Students of other courses keep their N.
    // A table the engine opened read-only (a damaged file) is shown as it is,
    // in name order and unchanged: the engine's reason is returned, "" otherwise.
    std::string abre();

    void nuevoRegistro();  // TNC := TNCSel, N := NGuardado

    // The bulk actions, over every student of the course; each posts what it
    // changes and ends on the first row. They return the rows changed.
    int limpiarGruposYDivisiones();   // GRUPO and DIV1..DIV20 emptied
    int limpiarAnular();              // ANULAR := false
    int invertirAnular();             // ANULAR := not ANULAR
    // ANULAR := true for every student with a slot equal to `asig`, compared
    // exactly (letter case and blanks count). An empty `asig` changes nothing.
    int anularConAsignatura(const std::string& asig);

    // A click on a column title: the list is ordered by that field when the
    // table has a tag on it; otherwise the order stays. True when it changed.
    bool ordenaPorCampo(std::string_view campo);
    // The title of this field is drawn red: it gives the current order.
    bool tituloRojo(std::string_view campo) const;

private:
    template <class F>
    int recorre(F&& cambia);

    EstadoAsistente& estado_;
    dbase::Cursor alum_;
    widgets::EventosTabla eventos_;
    widgets::EnlaceEventos enlace_{&alum_, &eventos_};
};

}  // namespace editores
}  // namespace vorazo
