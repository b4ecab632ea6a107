#include "dbase/dbase.h"

namespace dbase {

// Small integers need six characters for -32768; floats keep four decimals.
FieldDef charField(std::string name, int width) { return {std::move(name), FieldType::Character, width, 0}; }
FieldDef smallIntField(std::string name) { return {std::move(name), FieldType::Numeric, 6, 0}; }
FieldDef floatField(std::string name) { return {std::move(name), FieldType::Float, 20, 4}; }
FieldDef logicalField(std::string name) { return {std::move(name), FieldType::Logical, 1, 0}; }
FieldDef memoField(std::string name) { return {std::move(name), FieldType::Memo, 10, 0}; }

}  // namespace dbase
