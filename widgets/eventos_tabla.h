// The handlers a window attaches to one of its tables (what the table does when
// a row is added or written), reachable from anyone holding the cursor: the
// grid that shows the table and the line menu both add and write rows, and
// both must run the same handlers. No Qt here, so the callers run in tests
// without windows.
#pragma once

#include "dbase/dbase.h"

#include <functional>
#include <string>
#include <vector>

namespace widgets {

struct EventosTabla {
    // A new row was just appended (blank, in Insert state): fill N, TNC, ...
    std::function<void(dbase::Cursor&)> nuevoRegistro;
    // Just before every post of a row (Edit or Insert state). Throwing refuses
    // the post: the row stays in its state and the error reaches the caller.
    std::function<void(dbase::Cursor&)> antesDeGrabar;
    // Just after every post, with the cursor on the posted row.
    std::function<void(dbase::Cursor&)> trasGrabar;
    // The user changed a field of the current row (the value is already set).
    std::function<void(dbase::Cursor&, const std::string& campo)> campoCambiado;
    // The fields in the order the window's table object lists them, when it
    // differs from the file's (fields not named follow in the file's order).
    std::vector<std::string> ordenCampos;
    // Set by the grid showing the table: starts a new row at the cursor inside
    // the grid, to be edited and posted there. Empty when no grid shows it.
    std::function<void()> insertaEnRejilla;
    // Set by the grid showing the table: posts the row being edited there (or
    // cancels a new row left untouched); false when the post was refused.
    std::function<bool()> terminaEnRejilla;
    // Set by the grid showing the table: drops the row being edited there.
    std::function<void()> cancelaEnRejilla;
};

// Ties an EventosTabla to a cursor for the lifetime of this object. The
// cursor is only used as a key (never dereferenced), so the tie may outlive
// the cursor; the latest tie of a cursor wins.
class EnlaceEventos {
public:
    EnlaceEventos(const dbase::Cursor* cursor, EventosTabla* eventos);
    ~EnlaceEventos();
    EnlaceEventos(const EnlaceEventos&) = delete;
    EnlaceEventos& operator=(const EnlaceEventos&) = delete;

private:
    const dbase::Cursor* cursor_;
    EventosTabla* eventos_;
};

// The handlers tied to `cursor`, or nullptr.
EventosTabla* eventosDe(const dbase::Cursor* cursor);

// Appends a blank row and runs the new-record handler; the row stays in
// Insert state for the caller to fill and post.
void nuevaFila(dbase::Cursor& cursor);
// Runs the before-post handler, posts, runs the after-post handler. Does
// nothing in Browse state.
void grabaFila(dbase::Cursor& cursor);
// Finishes the row being edited: through the grid showing the table when
// there is one, otherwise grabaFila. False when the post was refused.
bool terminaEdicion(dbase::Cursor& cursor);
// Drops the pending edit or new row: through the grid showing the table when
// there is one, otherwise the cursor's cancel.
void cancelaEdicion(dbase::Cursor& cursor);
// The fields of `cursor` in the order of its handlers' ordenCampos (the
// file's order when none is given).
std::vector<dbase::FieldDef> camposEnOrden(const dbase::Cursor& cursor);
// A new row at the cursor: in the grid showing the table when there is one
// (left there for the user to edit), otherwise like nuevaFila.
void insertaFila(dbase::Cursor& cursor);

}  // namespace widgets
