// Small pieces shared by the import, the export, the group rebuild and the
// default capacities: the walk over a table, the checks of the
// exchange tables and the first-row-by-key index.
#pragma once

#include "dbase/dbase.h"
#include "grupos/servicios/recorre.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorazo::intercambio {

using vorazo::recorre;

// "ASIG1".."ASIG20" and the like, built once.
const std::vector<std::string>& nombresNumerados(std::string_view prefijo);  // "ASIG", "DIV"

// Throws a dbase::Error naming the table and the exchange folder when the
// table is missing there.
void exigeTabla(const std::filesystem::path& intercambio, std::string_view tabla);

// Throws a dbase::Error naming the table and the first field it lacks.
void exigeCampos(const dbase::Cursor& c, std::string_view tabla, std::initializer_list<std::string_view> campos);
void exigeCampos(const dbase::Cursor& c, std::string_view tabla, const std::vector<std::string>& campos);

// Opens an exchange table after checking that it exists and carries the fields.
std::unique_ptr<dbase::Cursor> abreIntercambio(const std::filesystem::path& intercambio, std::string_view tabla, dbase::OpenMode modo,
                                               const std::vector<std::string>& campos);

// A number read from a text field: blank is 0; "2,5" and "2.5" are both 2.5.
// Anything else throws a dbase::Error naming the table, the field and the row.
double numeroDeTexto(std::string_view texto, std::string_view tabla, std::string_view campo, std::uint32_t registro);

// One key made of several values, unambiguous whatever the values hold.
std::string clave(std::initializer_list<std::string_view> valores);

// The first row, in record order, whose key fields equal given values: built by
// one pass over the table and kept up to date as rows are appended, so each
// lookup gives what a scan from the first row would give, in constant time.
class PrimeraFila {
public:
    // Reads the key of every visible row of `c` (which must be in record order).
    template <class FClave>
    void carga(dbase::Cursor& c, FClave&& claveFila) {
        recorre(c, [&] { anade(claveFila(), c.bookmark()); });
    }
    // Records a row; a key seen before keeps its earlier row.
    void anade(std::string k, dbase::Cursor::Bookmark b) { filas_.emplace(std::move(k), b); }
    // Puts `c` on the row of the key; false when no row has it.
    bool busca(dbase::Cursor& c, const std::string& k) const;

private:
    std::unordered_map<std::string, dbase::Cursor::Bookmark> filas_;
};

}  // namespace vorazo::intercambio
