// Code pages of dBASE files (chosen by the table's language driver byte) and
// their conversion to and from UTF-8. Internal to the engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbase {

enum class CodePage { Cp1252, Cp437, Cp850 };

CodePage codePageOf(std::uint8_t language);

bool plainAscii(std::string_view s);

// File bytes to UTF-8.
std::string toUtf8(CodePage cp, std::string_view bytes);

// UTF-8 to file bytes, one byte per character; characters the code page lacks
// (and malformed UTF-8) become '?', and *lossy is set when given.
std::string fromUtf8(CodePage cp, std::string_view text, bool* lossy = nullptr);

}  // namespace dbase
