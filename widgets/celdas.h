// How the data grid and the report view turn a field into text, shared so
// that both show a table's values alike.
#pragma once

#include "dbase/dbase.h"

#include <QString>

#include <string>

namespace widgets {

bool esNumero(dbase::FieldType t);  // numeric and float fields
// Numbers as a user reads them: "2.5" rather than the file's "2.5000".
std::string textoNumero(std::string s);
QString deUtf8(const std::string& s);
// The value of the field `nombre` (of type `tipo`) on the cursor's row:
// "T"/"F" for a logical, a number as above, any other field as stored.
std::string textoCampo(const dbase::Cursor& c, const std::string& nombre, dbase::FieldType tipo);

}  // namespace widgets
