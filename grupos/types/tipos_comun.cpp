/*
 * Shared helpers of the LogicaTipos files. The ASIGn, DIVn and CONn field names are built once.
 * Codes get ASCII letter-case folding and blank trimming. A lenient UTF-8 and UTF-32 round trip
 * lets fixed columns count characters. Readers copy student, subtype, group-subtype and
 * course-subject rows from a cursor into memory structs, each keeping its bookmark so later edits
 * can go back to that row.
 */
#include "grupos/types/tipos_comun.h"

#include <algorithm>

namespace vorazo::tipos::detalle {

namespace {

// Appends the slot number 1..kSlots to the root, so "ASIG" gives "ASIG1" through "ASIG20".
Nombres nombres(const char* raiz) {
    Nombres r;
    for (int n = 0; n < kSlots; ++n) r[static_cast<std::size_t>(n)] = raiz + std::to_string(n + 1);
    return r;
}

}  // namespace

const Nombres kAsig = nombres("ASIG");
const Nombres kDiv = nombres("DIV");
const Nombres kCon = nombres("CON");

// Only ASCII A–Z are folded; the bytes of non-ASCII letters pass unchanged, so an accented capital
// and its small form compare different.
char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = minuscula(c);
    return r;
}

bool igualSinMayusculas(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i])) return false;
    return true;
}

// Only the space character is trimmed, unlike letraOpcion in the classification code, which also
// drops control characters.
std::string sinBlancos(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

std::u32string u32(std::string_view s) {
    std::u32string r;
    r.reserve(s.size());
    // Lead bytes from 0xF0, 0xE0 and 0xC0 start 4-, 3- and 2-byte sequences; continuation bytes
    // are only masked with 0x3F, not checked. E.g. "é" = C3 A9 gives (0x03<<6)|0x29 = 0xE9.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int n = 1;
        if (c >= 0xF0) n = 4, cp = c & 0x07;
        else if (c >= 0xE0) n = 3, cp = c & 0x0F;
        else if (c >= 0xC0) n = 2, cp = c & 0x1F;
        // A sequence cut off by the end of the string becomes one character holding the lead byte
        // itself.
        if (i + static_cast<std::size_t>(n) > s.size()) n = 1, cp = c;
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        r.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return r;
}

std::string u8(const std::u32string& s) {
    std::string r;
    r.reserve(s.size());
    for (char32_t c : s) {
        // The byte count follows the code point's range: below 0x80 one byte, below 0x800 two,
        // below 0x10000 three, else four.
        if (c < 0x80) {
            r.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            r.push_back(static_cast<char>(0xC0 | (c >> 6)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            r.push_back(static_cast<char>(0xE0 | (c >> 12)));
            r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            r.push_back(static_cast<char>(0xF0 | (c >> 18)));
            r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return r;
}

std::u32string cuatro(std::string_view codigo) {
    std::u32string r = u32(codigo);
    // Pads with spaces up to four characters; a longer code is kept whole, not cut.
    if (r.size() < 4) r.append(4 - r.size(), U' ');
    return r;
}

std::vector<std::string> noVacias(const std::array<std::string, kSlots>& asig) {
    std::vector<std::string> r;
    for (const auto& a : asig)
        if (!a.empty()) r.push_back(a);
    return r;
}

// No index tag, so students come in record order; the TNC filter stays set on the caller's cursor
// afterwards.
std::vector<Alumno> leeAlumnos(const std::string& tnc, dbase::Cursor& alum) {
    alum.setTag("");
    alum.setFilter({{"TNC", tnc}});
    std::vector<Alumno> r;
    // The isEmpty test stops the loop at once when the filter leaves no rows.
    for (alum.first(); !alum.isEmpty() && !alum.eof(); alum.next()) {
        Alumno a;
        a.marca = alum.bookmark();
        a.nombre = alum.getString("NOMBRE");
        a.grupo = alum.getString("GRUPO");
        a.opcion = alum.getString("OPCION");
        a.repite = alum.getBool("REPITE");
        a.anular = alum.getBool("ANULAR");
        for (int n = 0; n < kSlots; ++n) {
            a.asig[static_cast<std::size_t>(n)] = alum.getString(kAsig[static_cast<std::size_t>(n)]);
            a.div[static_cast<std::size_t>(n)] = alum.getString(kDiv[static_cast<std::size_t>(n)]);
        }
        r.push_back(std::move(a));
    }
    return r;
}

Subtipo leeSubtipo(const dbase::Cursor& c) {
    Subtipo s;
    s.marca = c.bookmark();
    s.N = static_cast<int>(c.getInt("N"));
    s.NALUM = static_cast<int>(c.getInt("NALUM"));
    s.TNC = c.getString("TNC");
    s.OPCION = c.getString("OPCION");
    s.REPITE = c.getBool("REPITE");
    for (int n = 0; n < kSlots; ++n) s.asig[static_cast<std::size_t>(n)] = c.getString(kAsig[static_cast<std::size_t>(n)]);
    return s;
}

TipGrup leeTipGrup(const dbase::Cursor& c) {
    TipGrup t;
    // Fills the Subtipo part through leeSubtipo, then the fields only TIPGRUP2 rows hold.
    static_cast<Subtipo&>(t) = leeSubtipo(c);
    t.TNCG = c.getString("TNCG");
    t.GRUPO = c.getString("GRUPO");
    for (int n = 0; n < kSlots; ++n) {
        const auto i = static_cast<std::size_t>(n);
        t.div[i] = c.getString(kDiv[i]);
        t.con[i] = c.getString(kCon[i]);
    }
    return t;
}

std::vector<AsigCurso> leeAsigCur(dbase::Cursor& c, const std::string& tnc) {
    // The ASIG tag gives the order in which buscaAsig finds the first match.
    c.setTag("ASIG");
    c.setFilter({{"TNC", tnc}});
    std::vector<AsigCurso> r;
    recorre(c, [&](dbase::Cursor& x) {
        AsigCurso a;
        a.marca = x.bookmark();
        a.ASIG = x.getString("ASIG");
        a.CUENTA = x.getBool("CUENTA");
        a.TIPO = static_cast<int>(x.getInt("TIPO"));
        a.CONTADOR = static_cast<int>(x.getInt("CONTADOR"));
        a.HORAS = x.getDouble("HORAS");
        r.push_back(std::move(a));
    });
    return r;
}

const AsigCurso* buscaAsig(const std::vector<AsigCurso>& asigs, std::string_view codigo) {
    for (const auto& a : asigs)
        if (a.ASIG == codigo) return &a;
    return nullptr;
}

// Repeat counts are not compared: {a,a,b} against {a,b,b} passes, since sizes match and each entry
// of the first appears in the second.
bool mismoConjunto(const std::vector<std::string>& de, const std::vector<std::string>& en) {
    if (de.size() != en.size()) return false;
    for (const auto& a : de)
        if (std::none_of(en.begin(), en.end(), [&](const std::string& b) { return igualSinMayusculas(a, b); }))
            return false;
    return true;
}

// An already empty table is left untouched; the read-only cursor closes at the end of its scope,
// before emptyTable runs.
void vacia(const std::filesystem::path& dir, const char* tabla) {
    bool vacia = false;
    {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag("");
        vacia = c.isEmpty();
    }
    if (!vacia) dbase::emptyTable(dir, tabla);
}

}  // namespace vorazo::tipos::detalle
