/*
 * Helpers for reading the exchange tables. A table is checked to exist in the exchange folder,
 * then opened, then checked for every field the caller needs, all before any row is read. Text
 * fields are read as numbers whether they use a comma or a point for decimals. Composite keys are
 * built from length-prefixed parts, and PrimeraFila moves a cursor back to a bookmark it recorded
 * earlier. Every failure is thrown as a dbase::Error whose message names the table, and also the
 * field and row where they are known.
 */
#include "grupos/shell/importar_comun.h"


#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

namespace vorazo::intercambio {

// The map and mutex are static, so each prefix's list is built once per process. The returned
// reference stays valid because std::map nodes never move. For example, "DIV" gives
// "DIV1".."DIV20". The std::less<> comparator lets find take the string_view without building a
// string.
const std::vector<std::string>& nombresNumerados(std::string_view prefijo) {
    static std::map<std::string, std::vector<std::string>, std::less<>> hechos;
    static std::mutex m;
    std::lock_guard<std::mutex> l(m);
    auto it = hechos.find(prefijo);
    if (it == hechos.end()) {
        std::vector<std::string> v;
        for (int n = 1; n <= 20; ++n) v.push_back(std::string(prefijo) + std::to_string(n));
        it = hechos.emplace(std::string(prefijo), std::move(v)).first;
    }
    return it->second;
}

void exigeTabla(const std::filesystem::path& intercambio, std::string_view tabla) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable folder count as "not a directory"
    // instead of throwing filesystem_error.
    if (!std::filesystem::is_directory(intercambio, ec))
        throw dbase::Error("No se encuentra la carpeta de intercambio " + intercambio.string());
    if (!dbase::tableExists(intercambio, tabla))
        throw dbase::Error("No se encuentra la tabla " + std::string(tabla) + " en la carpeta de intercambio " +
                           intercambio.string());
}

namespace {
void exigeCampo(const dbase::Cursor& c, std::string_view tabla, std::string_view campo) {
    if (!c.hasField(campo))
        throw dbase::Error("La tabla " + std::string(tabla) + " de la carpeta de intercambio no tiene el campo " +
                           std::string(campo));
}
}  // namespace

void exigeCampos(const dbase::Cursor& c, std::string_view tabla, std::initializer_list<std::string_view> campos) {
    // The first missing field throws, so the remaining fields are not checked.
    for (auto campo : campos) exigeCampo(c, tabla, campo);
}

void exigeCampos(const dbase::Cursor& c, std::string_view tabla, const std::vector<std::string>& campos) {
    for (const auto& campo : campos) exigeCampo(c, tabla, campo);
}

std::unique_ptr<dbase::Cursor> abreIntercambio(const std::filesystem::path& intercambio, std::string_view tabla,
                                               dbase::OpenMode modo, const std::vector<std::string>& campos) {
    // The table check comes before the cursor is constructed, so a missing table gives this
    // module's message rather than the engine's.
    exigeTabla(intercambio, tabla);
    auto c = std::make_unique<dbase::Cursor>(intercambio, tabla, modo);
    exigeCampos(*c, tabla, campos);
    return c;
}

double numeroDeTexto(std::string_view texto, std::string_view tabla, std::string_view campo,
                     std::uint32_t registro) {
    std::string t;
    // Every comma becomes a point, so "2,5" parses as 2.5. "1,2,3" becomes "1.2.3", which then
    // fails the full-consumption check below.
    for (char ch : texto) t.push_back(ch == ',' ? '.' : ch);
    std::size_t i = 0, f = t.size();
    while (i < f && t[i] == ' ') ++i;
    while (f > i && t[f - 1] == ' ') --f;
    // An empty field or one made only of spaces reads as 0.
    if (i == f) return 0.0;
    // from_chars does not accept a leading '+', so one '+' is skipped here.
    if (t[i] == '+') ++i;
    double v = 0.0;
    auto [fin, error] = std::from_chars(t.data() + i, t.data() + f, v);
    // fin short of the end rejects trailing text such as "2.5kg". isfinite rejects "inf" and
    // "nan", which from_chars accepts.
    if (error != std::errc() || fin != t.data() + f || !std::isfinite(v))
        throw dbase::Error("El campo " + std::string(campo) + " de la tabla " + std::string(tabla) + " no es un número en el registro " +
                           std::to_string(registro) + ": \"" + std::string(texto) + "\"");
    return v;
}

// Each value is preceded by its length and a colon, so {"ab","c"} gives "2:ab1:c" while {"a","bc"}
// gives "1:a2:bc". Values containing colons or digits therefore cannot make two different lists
// collide.
std::string clave(std::initializer_list<std::string_view> valores) {
    std::string k;
    for (auto v : valores) {
        k += std::to_string(v.size());
        k += ':';
        k += v;
    }
    return k;
}

bool PrimeraFila::busca(dbase::Cursor& c, const std::string& k) const {
    auto it = filas_.find(k);
    if (it == filas_.end()) return false;
    // A bookmark that no longer resolves throws, so a false return always means the key was never
    // recorded.
    if (!c.gotoBookmark(it->second))
        throw dbase::Error("La fila " + std::to_string(it->second) + " de la tabla " + c.tableName() +
                           " ha desaparecido durante la exportación");
    return true;
}

}  // namespace vorazo::intercambio
