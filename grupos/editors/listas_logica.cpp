/*
 * The numbering and opening logic of the simple lists. Renumera rewrites field N as 1, 2, 3… in
 * the order of a given tag and leaves the table ordered by N. RenumeraSiSePuede turns a failure on
 * a read-only table into a returned message. LogicaLista owns one list's cursor and its event
 * link. A numbered list is renumbered by ABREV each time it opens; the group list is rebuilt from
 * the data and opened ordered by N.
 */
#include "grupos/editors/listas_logica.h"

#include "grupos/servicios/estado.h"
#include "grupos/servicios/regenera_grupos.h"

#include <algorithm>
#include <cctype>

namespace vorazo::editores {

void Renumera(dbase::Cursor& tabla, std::string_view orden,
              const std::function<void(dbase::Cursor&)>& antesDePost) {
    // A pending edit is posted first, so changing the tag cannot drop it.
    asientaPendiente(tabla);
    tabla.setTag(orden);
    tabla.first();
    int contador = 1;
    // Example: three rows in ABREV order get N 1, 2 and 3. The hook sees each row after N is set
    // and before it is posted.
    while (!tabla.eof() && !tabla.isEmpty()) {
        tabla.edit();
        tabla.setInt("N", contador++);
        if (antesDePost) antesDePost(tabla);
        tabla.post();
        tabla.next();
    }
    // Leaves the table in N order on its first row.
    tabla.setTag("N");
    tabla.first();
}

std::string RenumeraSiSePuede(dbase::Cursor& tabla, std::string_view orden,
                              const std::function<void(dbase::Cursor&)>& antesDePost) {
    try {
        Renumera(tabla, orden, antesDePost);
    } catch (const dbase::Error& e) {
        // A failure on a writable table goes on up; only a read-only table turns it into a
        // message.
        if (!tabla.readOnly()) throw;
        // Nothing was written: the rows the file holds whole stay readable.
        if (tabla.state() != dbase::Cursor::State::Browse) tabla.cancel();
        // Shown in the order of the tag, since N could not be rewritten.
        tabla.setTag(orden);
        tabla.first();
        return e.what();
    }
    return {};
}

int lineaActual(const dbase::Cursor& tabla) {
    if (tabla.isEmpty()) return 0;
    return static_cast<int>(tabla.getInt("N"));
}

// Only spaces are trimmed; a text of spaces alone gives an empty string.
std::string recorta(std::string_view s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Compares byte by byte through std::toupper, so only single-byte letters compare without case;
// the bytes of multibyte characters must match exactly.
bool igualSinMayusculas(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::toupper(x) != std::toupper(y)) return false;
    }
    return true;
}

// Returns the tag's name as the table stores it, or empty when no tag matches.
std::string tagDeCampo(const dbase::Cursor& tabla, std::string_view campo) {
    for (const auto& t : tabla.tagNames())
        if (igualSinMayusculas(t, campo)) return t;
    return {};
}

void asientaPendiente(dbase::Cursor& tabla) { widgets::grabaFila(tabla); }

LogicaLista::LogicaLista(const std::filesystem::path& dirDatos, std::string_view tabla, EstadoAsistente& estado,
                         Tipo tipo)
    : dir_(dirDatos), nombre_(tabla), estado_(estado), tipo_(tipo) {
    // A numbered list opens its cursor here; the group list's cursor is created only in abre,
    // after the rebuild.
    if (tipo_ == Tipo::Numerada) eventos_.nuevoRegistro = [this](dbase::Cursor&) { nuevoRegistro(); };
    if (tipo_ == Tipo::Numerada) tabla_ = std::make_unique<dbase::Cursor>(dir_, nombre_);
}

std::string LogicaLista::abre() {
    std::string motivo;
    if (tipo_ == Tipo::Grupos) {
        // The list is derived data: rebuilt before it is shown.
        enlace_.reset();
        tabla_.reset();
        try {
            RegeneraGrupos(dir_);
        } catch (const dbase::Error& e) {
            // A damaged list (the engine opens it read-only) refuses its first
            // removal: it is shown as it was. Any other failure goes on up.
            if (!dbase::Cursor(dir_, nombre_).readOnly()) throw;
            motivo = e.what();
        }
        tabla_ = std::make_unique<dbase::Cursor>(dir_, nombre_);
        tabla_->setTag("N");
        tabla_->first();
    } else {
        motivo = RenumeraSiSePuede(*tabla_, "ABREV");
    }
    // The link is recreated after every open, so it points at the current cursor.
    enlace_ = std::make_unique<widgets::EnlaceEventos>(tabla_.get(), &eventos_);
    return motivo;
}

// A new row of a numbered list takes its N from estado_.NGuardado.
void LogicaLista::nuevoRegistro() { tabla_->setInt("N", estado_.NGuardado); }

}  // namespace vorazo::editores
