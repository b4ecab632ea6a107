// Collations of the language drivers for character keys, and the upper-case
// mapping used by UPPER() in key expressions.
#include "dbase/mdx.h"

namespace dbase::mdx {

std::uint8_t upperCaseByte(std::uint8_t language, std::uint8_t c);

const std::uint8_t* collationWeights(std::uint8_t /*language*/) { return nullptr; }

// Upper case in the code page of the language driver. Windows ANSI (1252)
// also maps the accented letters; the DOS code pages only a-z.
std::uint8_t upperCaseByte(std::uint8_t language, std::uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return std::uint8_t(c - 'a' + 'A');
    const bool ansi = language == 0x57 || language == 0x58 || language == 0x59 || language == 0x00;
    if (!ansi)
        return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return std::uint8_t(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
    }
}

}  // namespace dbase::mdx
