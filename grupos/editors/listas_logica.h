// Work shared by every list editor: line renumbering and the small text rules
// the editors compare subjects with. Plain C++, no windows.
#pragma once

#include "dbase/dbase.h"
#include "widgets/eventos_tabla.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorazo {

struct EstadoAsistente;

namespace editores {

// Walks the visible rows of `tabla` in the order of the tag `orden` and gives
// them N = 1, 2, ... (each row posted as it is left; `antesDePost` runs on the
// edit buffer before every post). Ends on the tag "N" at the first row.
void Renumera(dbase::Cursor& tabla, std::string_view orden,
              const std::function<void(dbase::Cursor&)>& antesDePost = {});

// Renumera, unless the engine opened `tabla` read-only (a damaged file): then
// nothing is written, the rows the file holds whole are shown in the order of
// `orden` and the engine's reason is returned. "" when the rows were renumbered.
std::string RenumeraSiSePuede(dbase::Cursor& tabla, std::string_view orden,
                              const std::function<void(dbase::Cursor&)>& antesDePost = {});

// The value of N under the cursor as a line number (0 on an empty table).
int lineaActual(const dbase::Cursor& tabla);

// Blanks at both ends removed.
std::string recorta(std::string_view s);

// Equality of subject codes without regard to letter case.
bool igualSinMayusculas(std::string_view a, std::string_view b);

// The tag of `tabla` that orders by `campo`, when it has one ("" otherwise).
// Our tags each cover one field and bear its name.
std::string tagDeCampo(const dbase::Cursor& tabla, std::string_view campo);

// Posts a pending edit or insertion of `tabla` (a row typed but not yet left).
void asientaPendiente(dbase::Cursor& tabla);

// The list of one plain table: subject names, teachers and rooms are
// renumbered by their code when opened and number a new line with NGuardado;
// the group list is rebuilt from the group subtypes when opened and gives a
// new line no number.
class LogicaLista {
public:
    enum class Tipo { Numerada, Grupos };
    // `tabla` is the file name the window opens ("NomAsg", "prof", "aulas", "grupos").
    LogicaLista(const std::filesystem::path& dirDatos, std::string_view tabla, EstadoAsistente& estado,
                Tipo tipo = Tipo::Numerada);

    dbase::Cursor& tabla() { return *tabla_; }
    // Renumbers by ABREV (or rebuilds the groups) and leaves the list on N at
    // the first row. A table the engine opened read-only is shown as it is
    // (by ABREV, the groups by N): the engine's reason is returned, "" otherwise.
    std::string abre();
    // New-record handler of the numbered lists: N := NGuardado.
    void nuevoRegistro();

private:
    std::filesystem::path dir_;
    std::string nombre_;
    EstadoAsistente& estado_;
    Tipo tipo_;
    std::unique_ptr<dbase::Cursor> tabla_;
    widgets::EventosTabla eventos_;
    std::unique_ptr<widgets::EnlaceEventos> enlace_;
};

}  // namespace editores
}  // namespace vorazo
