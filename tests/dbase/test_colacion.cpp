// The collations of character keys against the orders TDbf produced in the
// experiment recorded under tools/colacion/.
#include "dbase/mdx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace dbase::mdx;

namespace {

const std::filesystem::path kExperiment = std::filesystem::path(VORAZO_SOURCE_DIR) / "tools" / "colacion";

// One key per line in hex; lines starting with '#' are comments.
std::vector<std::string> recordedKeys(const char* fileName)
{
    std::vector<std::string> keys;
    std::ifstream in(kExperiment / fileName);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string key;
        for (std::size_t i = 0; i + 1 < line.size(); i += 2)
            key += char(std::stoi(line.substr(i, 2), nullptr, 16));
        keys.push_back(key);
    }
    return keys;
}

// UTF-8 text of Latin-1 letters to code page 1252, padded to `width`.
std::string cp1252(std::string_view utf8, std::size_t width = 10)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = std::uint8_t(utf8[i]);
        if (c == 0xC3 && i + 1 < utf8.size())
            out += char(0xC0 + (std::uint8_t(utf8[++i]) & 0x3F));
        else if (c == 0xC2 && i + 1 < utf8.size())
            out += char(0x80 + (std::uint8_t(utf8[++i]) & 0x3F));
        else
            out += char(c);
    }
    out.resize(width, ' ');
    return out;
}

}  // namespace

TEST(Colacion, EmbeddedTableAgreesWithTheRecordedExperiment)
{
    const auto singles = recordedKeys("orden_0x59.txt");
    const auto pairs = recordedKeys("pares_0x59.txt");
    ASSERT_EQ(singles.size(), 255u);
    ASSERT_EQ(pairs.size(), 484u);
    for (std::uint8_t language : {0x58, 0x59}) {
        SCOPED_TRACE(int(language));
        ASSERT_NE(collationWeights(language), nullptr);
        // TDbf found no two of these keys equal, so each must sort strictly after the previous one.
        for (const auto* keys : {&singles, &pairs})
            for (std::size_t i = 1; i < keys->size(); ++i)
                EXPECT_LT(compareKeys(KeyType::Character, language, (*keys)[i - 1], (*keys)[i]), 0)
                    << "position " << i;
    }
}

TEST(Colacion, SpanishNamesSortAsTdbfSortsThem)
{
    // TDbf's tag order of these C(10) keys under driver 0x59: one weight per
    // byte, so case and accents decide at the first differing byte.
    const char* order[] = {"",       "-X",     "1ABC",   "alvarez", "ALVAREZ", "AZNAR", "álvarez", "ÁLVAREZ",
                           "ÀLEX",   "BAKER",  "CHAVEZ", "CZ",      "EMILE",   "Ezra",  "Émile",   "GARCIA",
                           "GARCIB", "GARCÍA", "LLAMAS", "LUNA",    "Muñoz",   "MUNOZ", "MUNZ",    "MUÑOZ",
                           "NUNEZ",  "NUÑEZ",  "NUZ",    "ÑANDU",   "O'NEIL",  "OCHOA", "ONEIL",   "PENA",
                           "PENZ",   "PEÑA",   "zoe",    "ZAPATA",  "Zoe"};
    for (std::size_t i = 0; i < std::size(order); ++i)
        for (std::size_t j = 0; j < std::size(order); ++j) {
            const int c = compareKeys(KeyType::Character, 0x59, cp1252(order[i]), cp1252(order[j]));
            EXPECT_EQ(c, i < j ? -1 : (i == j ? 0 : 1)) << order[i] << " vs " << order[j];
        }
}

TEST(Colacion, OtherDriversSortByUnsignedBytes)
{
    for (std::uint8_t language : {0x00, 0x1B, 0x37, 0x57}) {
        SCOPED_TRACE(int(language));
        EXPECT_EQ(collationWeights(language), nullptr);
        EXPECT_LT(compareKeys(KeyType::Character, language, cp1252("Zimmer"), cp1252("adams")), 0);
        EXPECT_LT(compareKeys(KeyType::Character, language, cp1252("ZAPATA"), cp1252("ÁLVAREZ")), 0);
        EXPECT_LT(compareKeys(KeyType::Character, language, cp1252(""), cp1252("-X")), 0);
        EXPECT_EQ(compareKeys(KeyType::Character, language, cp1252("Baker"), cp1252("Baker")), 0);
    }
    // Unsigned: a byte above 0x7F sorts after ASCII.
    EXPECT_LT(compareKeys(KeyType::Character, 0x57, "z", "\xE1"), 0);
}
