// Collations of the language drivers for character keys, and the upper-case
// mapping used by UPPER() in key expressions.
#include "dbase/mdx.h"

namespace dbase::mdx {

std::uint8_t upperCaseByte(std::uint8_t language, std::uint8_t c);

namespace {

// Western-European and Spanish ANSI drivers (0x58, 0x59; code page 1252): one
// weight per byte, compared byte by byte over the whole key. There is no
// second level: "Muñoz" < "MUNOZ" < "MUNZ" < "MUÑOZ", and "ÁLVAREZ" sorts after
// "AZNAR" (after every key starting with a or A), before "ÀLEX" and "BAKER".
//
// Derived by experiment with TDbf (the BDE-compatible engine we can run):
// tools/colacion/orden.pas makes TDbf index one row per byte 01..FF and prints
// its tag order (recorded in tools/colacion/orden_0x59.txt); two-byte keys
// (pares_0x59.txt) confirm that the order is per byte. Weight = 1 + position
// in that order; byte 00 (never in a key) weighs 0. Re-run with
// tools/colacion/run.sh; test_colacion checks this table against both files.
constexpr std::uint8_t kWesternEurope[256] = {
      0,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,  16,  // 00..0F
     17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  // 10..1F
      1,  41,  55,  77,  71,  78,  76,  54,  58,  59,  74,  79,  38,  37,  46,  45,  // 20..2F
    111, 115, 117, 119, 121, 122, 123, 124, 125, 126,  40,  39,  83,  84,  85,  43,  // 30..3F
     68, 128, 145, 147, 151, 155, 165, 167, 169, 171, 181, 183, 185, 187, 189, 193,  // 40..4F
    210, 212, 214, 216, 221, 225, 235, 237, 239, 241, 247,  60,  75,  61,  49,  34,  // 50..5F
     48, 127, 144, 146, 150, 154, 164, 166, 168, 170, 180, 182, 184, 186, 188, 192,  // 60..6F
    209, 211, 213, 215, 220, 224, 234, 236, 238, 240, 246,  62,  87,  63,  51,  91,  // 70..7F
    248, 249,  92,  93,  94,  95,  96,  97,  98,  99, 218, 100, 208, 250, 251, 252,  // 80..8F
    253, 101, 102, 103, 104, 105, 106, 107, 108, 109, 217, 110, 207, 254, 255, 245,  // 90..9F
     33,  42,  70,  72,  69,  73,  88,  64,  50,  66, 129,  56,  86,  36,  67,  35,  // A0..AF
     89,  80, 118, 120,  47,  90,  65,  52,  53, 116, 194,  57, 112, 113, 114,  44,  // B0..BF
    133, 131, 135, 141, 139, 137, 143, 149, 159, 157, 161, 163, 175, 173, 177, 179,  // C0..CF
    153, 191, 198, 196, 200, 204, 202,  82, 206, 229, 227, 231, 233, 243, 223, 219,  // D0..DF
    132, 130, 134, 140, 138, 136, 142, 148, 158, 156, 160, 162, 174, 172, 176, 178,  // E0..EF
    152, 190, 197, 195, 199, 203, 201,  81, 205, 228, 226, 230, 232, 242, 222, 244,  // F0..FF
};

}  // namespace

// The DOS drivers (0x1B cp437, 0x37 cp850) and 'ascii' ANSI (0x57) sort by
// plain unsigned bytes; so does TDbf for them.
const std::uint8_t* collationWeights(std::uint8_t language)
{
    if (language == 0x58 || language == 0x59)
        return kWesternEurope;
    return nullptr;
}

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
