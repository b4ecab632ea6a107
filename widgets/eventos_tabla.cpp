/*
 * Keeps one process-wide list that ties cursors to their handlers, and runs the row operations
 * through it. An EnlaceEventos adds its pair when built and removes that same pair when destroyed.
 * eventosDe searches from the newest entry, so a later tie to the same cursor hides an earlier one
 * until it goes. The row helpers look the handlers up on each call, and they hand the work to the
 * grid's callbacks whenever those are set.
 */
#include "widgets/eventos_tabla.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace widgets {

namespace {

// Few tables are open with handlers at once: a short list beats a map.
std::vector<std::pair<const dbase::Cursor*, EventosTabla*>>& registro() {
    static std::vector<std::pair<const dbase::Cursor*, EventosTabla*>> r;
    return r;
}

}  // namespace

EnlaceEventos::EnlaceEventos(const dbase::Cursor* cursor, EventosTabla* eventos) : cursor_(cursor), eventos_(eventos) {
    // A null cursor is never registered, so the destructor then finds nothing to erase.
    if (cursor_) registro().emplace_back(cursor_, eventos_);
}

EnlaceEventos::~EnlaceEventos() {
    auto& r = registro();
    // Only the exact pair is erased, so two ties of one cursor to different handlers are removed
    // independently.
    auto it = std::find(r.begin(), r.end(), std::make_pair(cursor_, eventos_));
    if (it != r.end()) r.erase(it);
}

EventosTabla* eventosDe(const dbase::Cursor* cursor) {
    auto& r = registro();
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (it->first == cursor) return it->second;
    return nullptr;
}

std::vector<dbase::FieldDef> camposEnOrden(const dbase::Cursor& cursor) {
    const auto& todos = cursor.fields();
    const auto* e = eventosDe(&cursor);
    if (!e || e->ordenCampos.empty()) return todos;
    std::vector<dbase::FieldDef> r;
    std::vector<bool> puesto(todos.size(), false);
    for (const auto& nombre : e->ordenCampos) {
        const int i = cursor.fieldIndex(nombre);
        // Names with a negative field index and repeated names are skipped: the order {B, X, B}
        // over fields A, B, C gives B, A, C.
        if (i < 0 || puesto[static_cast<std::size_t>(i)]) continue;
        puesto[static_cast<std::size_t>(i)] = true;
        r.push_back(todos[static_cast<std::size_t>(i)]);
    }
    for (std::size_t i = 0; i < todos.size(); ++i)
        if (!puesto[i]) r.push_back(todos[i]);
    return r;
}

void nuevaFila(dbase::Cursor& cursor) {
    cursor.append();
    if (auto* e = eventosDe(&cursor); e && e->nuevoRegistro) e->nuevoRegistro(cursor);
}

void grabaFila(dbase::Cursor& cursor) {
    // With no pending edit, no handler runs and nothing is posted.
    if (cursor.state() == dbase::Cursor::State::Browse) return;
    auto* e = eventosDe(&cursor);
    if (e && e->antesDeGrabar) e->antesDeGrabar(cursor);
    cursor.post();
    // The handler may be gone if antesDeGrabar closed the window: look again.
    e = eventosDe(&cursor);
    if (e && e->trasGrabar) e->trasGrabar(cursor);
}

bool terminaEdicion(dbase::Cursor& cursor) {
    if (auto* e = eventosDe(&cursor); e && e->terminaEnRejilla) return e->terminaEnRejilla();
    grabaFila(cursor);
    return true;
}

void cancelaEdicion(dbase::Cursor& cursor) {
    if (auto* e = eventosDe(&cursor); e && e->cancelaEnRejilla) {
        e->cancelaEnRejilla();
        return;
    }
    if (cursor.state() != dbase::Cursor::State::Browse) cursor.cancel();
}

void insertaFila(dbase::Cursor& cursor) {
    if (auto* e = eventosDe(&cursor); e && e->insertaEnRejilla) {
        e->insertaEnRejilla();
        return;
    }
    nuevaFila(cursor);
}

}  // namespace widgets
