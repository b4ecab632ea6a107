/*
 * Turns a cursor's field into the text the grids show: a logical as T or F, a number without
 * trailing decimal zeros, any other field exactly as read.
 */
#include "widgets/celdas.h"

namespace widgets {

bool esNumero(dbase::FieldType t) { return t == dbase::FieldType::Numeric || t == dbase::FieldType::Float; }

std::string textoNumero(std::string s) {
    // Zeros are stripped only when there is a point: "2.500" becomes "2.5" and "3.000" becomes
    // "3", while "1200" keeps its zeros.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

QString deUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string textoCampo(const dbase::Cursor& c, const std::string& nombre, dbase::FieldType tipo) {
    if (tipo == dbase::FieldType::Logical) return c.getBool(nombre) ? "T" : "F";
    if (esNumero(tipo)) return textoNumero(c.getString(nombre));
    return c.getString(nombre);
}

}  // namespace widgets
