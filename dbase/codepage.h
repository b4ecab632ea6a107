// Code pages of dBASE files (chosen by the table's language driver byte) and
// their conversion to and from UTF-8. Internal to the engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dbase {

enum class CodePage { Cp1252, Cp437, Cp850 };

CodePage codePageOf(std::uint8_t language);

// True when every byte is below 0x80: the same bytes in every code page.
inline bool plainAscii(std::string_view s)
{
    const char* p = s.data();
    std::size_t n = s.size();
    // Long texts (a whole row) four words at a time, each into its own mark.
    std::uint64_t high = 0, a = 0, b = 0, c = 0;
    for (; n >= 32; p += 32, n -= 32) {
        std::uint64_t w[4];
        std::memcpy(w, p, 32);
        high |= w[0];
        a |= w[1];
        b |= w[2];
        c |= w[3];
    }
    high |= a | b | c;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        high |= w;
    }
    for (; n > 0; ++p, --n)
        high |= std::uint8_t(*p);
    return (high & 0x8080808080808080ull) == 0;
}

// File bytes to UTF-8.
std::string toUtf8(CodePage cp, std::string_view bytes);

// UTF-8 to file bytes, one byte per character; characters the code page lacks
// (and malformed UTF-8) become '?', and *lossy is set when given.
std::string fromUtf8(CodePage cp, std::string_view text, bool* lossy = nullptr);

}  // namespace dbase
