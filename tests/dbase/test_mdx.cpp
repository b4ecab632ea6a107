// The index module against files made by TDbf and by the reference writer,
// numeric keys, key expressions and damaged files.
#include "dbase/dbase.h"
#include "dbase/mdx.h"
#include "tests/dbase/util_muestras.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace dbase::mdx;

namespace {

// Root folder of the sample tables and indexes made by other writers.
const fs::path kSamples = dbtest::samplesDir();

using dbtest::le32;
using dbtest::readFile;
using dbtest::TempDir;

// Upper-case two-digit hex bytes separated by single spaces, with no trailing space; an empty
// input gives "". It makes failed byte comparisons readable.
std::string hex(std::string_view bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

// Inverse of hex. Each whitespace-separated token is parsed in base 16, and std::stoi throws on a
// token that is not hex.
std::string fromHex(std::string_view text)
{
    std::string out;
    std::istringstream in{std::string(text)};
    std::string byte;
    while (in >> byte)
        out += char(std::stoi(byte, nullptr, 16));
    return out;
}

// A minimal .dbf row reader: field name -> (type, offset, width), and the rows.
struct Dbf {
    // Language byte from offset 29 of the .dbf header, passed on to key parsing and comparison.
    std::uint8_t language = 0;
    // A std::map keeps the fields sorted by name, so buildTag passes them to the parser in that
    // order.
    std::map<std::string, KeyField> fields;
    std::vector<std::string> rows;
};

// Walks the 32-byte field descriptors from offset 32 up to the 0x0D terminator. Offsets start at
// 1, past the deletion flag, and grow by each width. It then slices count rows of recordLength
// bytes each.
Dbf readDbf(const fs::path& p)
{
    const std::string b = readFile(p);
    Dbf d;
    d.language = std::uint8_t(b[29]);
    const std::uint32_t count = le32(b, 4);
    const int headerLength = std::uint8_t(b[8]) | std::uint8_t(b[9]) << 8;
    const int recordLength = std::uint8_t(b[10]) | std::uint8_t(b[11]) << 8;
    int offset = 1;
    for (std::size_t at = 32; b[at] != 0x0D; at += 32) {
        KeyField f;
        // Names are up to 11 bytes, NUL-padded; strnlen stops at the first NUL.
        f.name = std::string(b.data() + at, strnlen(b.data() + at, 11));
        f.type = b[at + 11];
        f.width = std::uint8_t(b[at + 16]);
        f.decimals = std::uint8_t(b[at + 17]);
        f.offset = offset;
        offset += f.width;
        d.fields[f.name] = f;
    }
    for (std::uint32_t r = 0; r < count; ++r)
        d.rows.push_back(b.substr(std::size_t(headerLength) + r * recordLength, recordLength));
    return d;
}

// Entries of a tag in tag order: keys ascending (descending tags: key groups
// reversed), equal keys by ascending record number.
TagWrite buildTag(const Dbf& dbf, const std::string& name, const std::string& expression, bool descending)
{
    std::vector<KeyField> fields;
    for (const auto& [n, f] : dbf.fields)
        fields.push_back(f);
    const auto expr = KeyExpression::parse(expression, fields, dbf.language);
    // Reports an expression the parser rejects, naming it.
    EXPECT_TRUE(expr.has_value()) << expression;
    TagWrite t;
    t.info = {name, expression, descending, expr->type(), expr->keyLength()};
    // Record numbers are 1-based, the way the index stores them.
    for (std::size_t r = 0; r < dbf.rows.size(); ++r)
        t.entries.emplace_back(expr->key(dbf.rows[r].data()), std::uint32_t(r + 1));
    const KeyType type = expr->type();
    const std::uint8_t lang = dbf.language;
    // stable_sort keeps rows with equal keys in record order. Flipping only the comparison for
    // descending tags reverses the key groups but not the order inside a group.
    std::stable_sort(t.entries.begin(), t.entries.end(), [&](const auto& a, const auto& b) {
        const int c = compareKeys(type, lang, a.first, b.first);
        return descending ? c > 0 : c < 0;
    });
    return t;
}

struct SampleTag {
    std::string name, expression;
    bool descending;
};
// For each sample table, the tags to rebuild. VALD and NUMD reuse the expression of VAL and NUM in
// descending order.
const std::map<std::string, std::vector<SampleTag>> kSampleTags = {
    {"NUMKEYS", {{"VAL", "VAL", false}, {"VALD", "VAL", true}, {"AMT", "AMT", false}}},
    {"PEOPLE", {{"NAME", "NAME", false}, {"CODE", "CODE", false}, {"RANK", "RANK", true}}},
    {"BIG", {{"NAME", "NAME", false}, {"NUM", "NUM", false}, {"NUMD", "NUM", true}}},
    {"DEEP", {{"NAME", "NAME", false}, {"NUM", "NUM", false}}},
};

}  // namespace

// ---- Numeric keys ---------------------------------------------------------------

TEST(NumericKey, WorkedExamples)
{
    struct Case {
        const char* text;
        const char* bytes;  // leading bytes; the rest of the 12 are zero
        double value;
    };
    const Case cases[] = {
        {"     0", "34 01", 0},           {"     1", "35 05 10", 1},
        {"     7", "35 05 70", 7},        {"    -3", "35 85 30", -3},
        {"   300", "37 05 30", 300},      {" 10000", "39 05 10", 10000},
        {"    12", "36 09 12", 12},       {"  -250", "37 89 25", -250},
        {"    1.50", "35 09 15", 1.5},    {"    0.25", "34 09 25", 0.25},
        {"    0.05", "33 05 50", 0.05},   {"   -0.50", "34 85 50", -0.5},
        {"   12.50", "36 0D 12 50", 12.5}, {"   99.99", "36 11 99 99", 99.99},
        {" 32767", "39 15 32 76 70", 32767}, {"-32768", "39 95 32 76 80", -32768},
        {"   -3.75", "35 8D 37 50", -3.75}, {"    17", "36 09 17", 17},
        // blank and every spelling of zero give the key of 0
        {"      ", "34 01", 0},           {"", "34 01", 0},
        {"    0.00", "34 01", 0},         {"    -0", "34 01", 0},
        {"10000.01", "39 1D 10 00 00 10", 10000.01},
        {"   0.001", "32 05 10", 0.001},
        {"1.5E+03", "38 09 15", 1500},   // F fields may hold exponent notation
        {"  +42", "36 09 42", 42},
    };
    // The expected bytes are padded with zeros to 12 and compared as hex. The key must also decode
    // back to the listed value.
    for (const Case& c : cases) {
        std::string expected = fromHex(c.bytes);
        expected.resize(12, '\0');
        const std::string key = numericKey(c.text);
        EXPECT_EQ(hex(key), hex(expected)) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(numericKeyValue(key), c.value) << '"' << c.text << '"';
    }
}

TEST(NumericKey, ComparesByValueWhateverTheDigitCount)
{
    // Sorted by value. The blank "" sits among the values as zero, between the negatives and the
    // positives.
    const char* ascending[] = {"-32768", "-250", "-3.75", "-3", "-0.5", "", "0.001", "0.05", "0.25",
                               "1",      "1.5",  "7",     "12", "12.5", "99.99", "300", "10000", "10000.01"};
    for (std::size_t i = 0; i < std::size(ascending); ++i)
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            // compareKeys must return exactly -1, 0 or 1 for every ordered pair, not just the
            // sign.
            const int c = compareKeys(KeyType::Numeric, 0x59, numericKey(ascending[i]), numericKey(ascending[j]));
            EXPECT_EQ(c, i < j ? -1 : (i == j ? 0 : 1)) << ascending[i] << " vs " << ascending[j];
        }
    // Keys written with the even digit count (TDbf) or a zero's stray exponent
    // equal ours.
    struct Same {
        const char* theirs;
        const char* ours;
    };
    const Same same[] = {
        {"35 09 10", "1"}, {"37 09 30", "300"}, {"37 89 25", "-250"}, {"36 11 12 50", "12.5"},
        {"32 01", "0"},    {"33 01", "0"},      {"39 19 32 76 70", "32767"},
    };
    for (const Same& s : same) {
        std::string theirs = fromHex(s.theirs);
        theirs.resize(12, '\0');
        // The other writers' forms must compare equal to ours and decode to the same value.
        EXPECT_EQ(compareKeys(KeyType::Numeric, 0x57, theirs, numericKey(s.ours)), 0) << s.theirs;
        EXPECT_DOUBLE_EQ(numericKeyValue(theirs), numericKeyValue(numericKey(s.ours)));
    }
}

// ---- Key expressions --------------------------------------------------------------

TEST(KeyExpression, WhatTheEngineCanMaintain)
{
    // Each entry gives name, type, offset, width and decimals, with offsets accumulating the
    // widths from 1 (1 + 10 = 11, 11 + 6 = 17).
    const std::vector<KeyField> fields = {
        {"NOMBRE", 'C', 1, 10, 0}, {"CIUDAD", 'C', 11, 6, 0}, {"CODIGO", 'N', 17, 6, 0},
        {"PESO", 'F', 23, 8, 2},   {"ALTA", 'D', 31, 8, 0},  {"ACTIVO", 'L', 39, 1, 0},
        {"LARGO", 'C', 40, 95, 0},
    };
    struct Case {
        const char* expression;
        bool ok;
        KeyType type;
        int length;
    };
    // Character key lengths are the sums of field widths (NOMBRE + CIUDAD = 10 + 6 = 16); numeric
    // keys are always 12 bytes.
    const Case cases[] = {
        {"NOMBRE", true, KeyType::Character, 10},
        {"  nombre ", true, KeyType::Character, 10},
        {"UPPER(NOMBRE)", true, KeyType::Character, 10},
        {"upper ( Nombre )", true, KeyType::Character, 10},
        {"NOMBRE+CIUDAD", true, KeyType::Character, 16},
        {"ciudad + NOMBRE", true, KeyType::Character, 16},
        {"UPPER(NOMBRE+CIUDAD)", true, KeyType::Character, 16},
        {"UPPER(NOMBRE)+UPPER(CIUDAD)", true, KeyType::Character, 16},
        {"CODIGO", true, KeyType::Numeric, 12},
        {"PESO", true, KeyType::Numeric, 12},
        {"ALTA", false, {}, 0},  // date keys: the table is left read-only
        {"LARGO", true, KeyType::Character, 95},
        {"UPPER(NOMBRE)+CIUDAD", false, {}, 0},  // mixed case folding
        {"NOMBRE+LARGO", false, {}, 0},          // 105 bytes: over the key limit
        {"NOMBRE+CODIGO", false, {}, 0},
        {"UPPER(CODIGO)", false, {}, 0},
        {"CODIGO+PESO", false, {}, 0},
        {"ACTIVO", false, {}, 0},
        {"FALTA", false, {}, 0},
        {"SUBSTR(NOMBRE,1,3)", false, {}, 0},
        {"DTOS(ALTA)", false, {}, 0},
        {"NOMBRE+", false, {}, 0},
        {"", false, {}, 0},
        {"UPPER()", false, {}, 0},
    };
    for (const Case& c : cases) {
        const auto e = KeyExpression::parse(c.expression, fields, 0x59);
        // ASSERT stops at the first expression whose acceptance differs, before its type is read.
        ASSERT_EQ(e.has_value(), c.ok) << c.expression;
        if (e) {
            EXPECT_EQ(e->type(), c.type) << c.expression;
            EXPECT_EQ(e->keyLength(), c.length) << c.expression;
        }
    }
}

TEST(KeyExpression, KeysOfARecord)
{
    const std::vector<KeyField> fields = {
        {"NOMBRE", 'C', 1, 8, 0}, {"CIUDAD", 'C', 9, 4, 0}, {"CODIGO", 'N', 13, 6, 2}, {"ALTA", 'D', 19, 8, 0}};
    // cp1252: "ñandú" and "Ávila"
    const std::string record = std::string(" ") + "\xF1" "and\xFA" "   " + "\xC1vi\xF1" + " -3.75" "20261212";
    ASSERT_EQ(record.size(), 27u);
    // Parses each expression against the record with language 0x59 unless another is given, and
    // dereferences the result straight away.
    auto key = [&](const char* expression, std::uint8_t language = 0x59) {
        return KeyExpression::parse(expression, fields, language)->key(record.data());
    };
    EXPECT_EQ(key("NOMBRE"), "\xF1" "and\xFA" "   ");
    // With language 0x59, UPPER also folds the accented letters.
    EXPECT_EQ(key("UPPER(NOMBRE)"), "\xD1" "AND\xDA" "   ");
    EXPECT_EQ(key("UPPER(NOMBRE+CIUDAD)"), "\xD1" "AND\xDA" "   " "\xC1VI\xD1");
    EXPECT_EQ(key("CIUDAD+NOMBRE"), "\xC1vi\xF1" "\xF1" "and\xFA" "   ");
    // A numeric field's key equals numericKey applied to the field's text.
    EXPECT_EQ(hex(key("CODIGO")), hex(numericKey("-3.75")));
    // A date field is rejected even when it is the whole expression.
    EXPECT_FALSE(KeyExpression::parse("ALTA", fields, 0x59).has_value());
    // The DOS code pages fold only a-z.
    EXPECT_EQ(key("UPPER(NOMBRE)", 0x1B), "\xF1" "AND\xFA" "   ");
}

// ---- Reading ---------------------------------------------------------------------

TEST(ReadMdx, SampleFilesGiveTheExpectedOrders)
{
    const auto expected = dbtest::expectedOrders();
    ASSERT_EQ(expected.size(), 4u);
    // Both writers' indexes must give the same record orders for each table and tag.
    for (const char* folder : {"tdbf", "reference-writer"}) {
        for (const auto& [table, tags] : expected) {
            SCOPED_TRACE(std::string(folder) + "/" + table);
            const MdxRead mdx = readMdx(kSamples / folder / (table + ".MDX"));
            // All the samples carry language byte 0x57.
            EXPECT_EQ(mdx.language, 0x57);
            ASSERT_EQ(mdx.tags.size(), tags.size());
            for (const TagRead& tag : mdx.tags) {
                SCOPED_TRACE(tag.info.name);
                ASSERT_TRUE(tags.count(tag.info.name));
                EXPECT_EQ(tag.records, tags.at(tag.info.name));
                ASSERT_EQ(tag.keys.size(), tag.records.size());
                // Keys must never decrease in ascending tags, or increase in descending ones,
                // under compareKeys.
                for (std::size_t i = 1; i < tag.keys.size(); ++i) {
                    const int c = compareKeys(tag.info.type, mdx.language, tag.keys[i - 1], tag.keys[i]);
                    EXPECT_TRUE(tag.info.descending ? c >= 0 : c <= 0) << "at " << i;
                }
            }
        }
    }
    const MdxRead people = readMdx(kSamples / "tdbf" / "PEOPLE.MDX");
    EXPECT_EQ(people.tags[0].info.expression, "NAME");
    EXPECT_EQ(people.tags[0].info.type, KeyType::Character);
    EXPECT_EQ(people.tags[0].info.keyLength, 20);
    EXPECT_EQ(people.tags[2].info.type, KeyType::Numeric);
    EXPECT_TRUE(people.tags[2].info.descending);
    // Character keys come back padded with spaces to the key length, 20 here.
    EXPECT_EQ(people.tags[0].keys[3], "Miller              ");
}

// ---- Writing ---------------------------------------------------------------------

TEST(WriteMdx, MatchesTheReferenceWriterByteForByte)
{
    TempDir dir;
    for (const auto& [table, specs] : kSampleTags) {
        SCOPED_TRACE(table);
        // Each reference table's tags are rebuilt from its .dbf, and the written index is compared
        // with the reference writer's.
        const Dbf dbf = readDbf(kSamples / "reference-writer" / (table + ".DBF"));
        std::vector<TagWrite> tags;
        for (const SampleTag& s : specs)
            tags.push_back(buildTag(dbf, s.name, s.expression, s.descending));
        const fs::path out = dir.path() / (table + ".MDX");
        writeMdx(out, table, dbf.language, tags);
        std::string ours = readFile(out);
        std::string reference = readFile(kSamples / "reference-writer" / (table + ".MDX"));
        // The sizes must match before any byte is compared.
        ASSERT_EQ(ours.size(), reference.size());
        // Day-dependent bytes: header 1-3 and 44-46, tag header 257-259.
        std::vector<std::size_t> dates = {1, 2, 3, 44, 45, 46};
        for (std::size_t t = 0; t < specs.size(); ++t) {
            // The tag slots start at 544, 32 bytes each; a slot's first 4 bytes are the block
            // number of its tag header, 512 bytes a block.
            const std::size_t h = std::size_t(le32(reference, 544 + 32 * t)) * 512;
            for (std::size_t i = 257; i < 260; ++i)
                dates.push_back(h + i);
        }
        for (std::size_t at : dates)
            ours[at] = reference[at];
        // Finds the first differing byte so that a failure names its position.
        std::size_t firstDifference = 0;
        while (firstDifference < ours.size() && ours[firstDifference] == reference[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, ours.size()) << "first difference at byte " << firstDifference;
    }
    // Nothing but the index is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

TEST(WriteMdx, RoundTripsCollatedEmptyAndDeepTags)
{
    TempDir dir;
    // 0x59 keys in collated order, a descending copy, an empty tag, and enough
    // C(100) keys for a three-level tree.
    std::vector<std::string> names = {"zoe", "ALVAREZ", "\xC1LVAREZ", "AZNAR", "Mu\xF1oz", "MUNOZ", "BAKER", "", "ZAPATA"};
    // Pads or cuts s to w bytes with spaces; the comma operator returns the modified copy.
    auto pad = [](std::string s, std::size_t w) { return s.resize(w, ' '), s; };
    TagWrite asc{{"NOMBRE", "NOMBRE", false, KeyType::Character, 10}, {}};
    for (std::size_t i = 0; i < names.size(); ++i)
        asc.entries.emplace_back(pad(names[i], 10), std::uint32_t(i + 1));
    std::stable_sort(asc.entries.begin(), asc.entries.end(), [](const auto& a, const auto& b) {
        return compareKeys(KeyType::Character, 0x59, a.first, b.first) < 0;
    });
    // A reversed copy of the ascending entries is what a descending tag stores.
    TagWrite desc = asc;
    desc.info.name = "NOMBRED";
    desc.info.descending = true;
    std::reverse(desc.entries.begin(), desc.entries.end());
    TagWrite empty{{"VACIA", "UPPER(NOMBRE)", false, KeyType::Character, 10}, {}};
    TagWrite deep{{"LARGO", "LARGO", false, KeyType::Character, 100}, {}};
    for (std::uint32_t r = 1; r <= 700; ++r) {
        char buf[16];
        // Since 701 is prime and neither 7919 nor r (1..700) is a multiple of it, the values are
        // 700 distinct numbers from 1 to 700 in scrambled order.
        std::snprintf(buf, sizeof buf, "K%05u", (r * 7919u) % 701u);
        deep.entries.emplace_back(pad(buf, 100), r);
    }
    // Plain pair order is enough here: the keys have equal length and differ only in digits.
    std::stable_sort(deep.entries.begin(), deep.entries.end());
    TagWrite num{{"NUM", "NUM", true, KeyType::Numeric, 12}, {}};
    // Values 100 down to -99 go to records 1..200, already in descending order.
    for (int i = 0; i < 200; ++i)
        num.entries.emplace_back(numericKey(std::to_string(100 - i)), std::uint32_t(i + 1));

    const fs::path file = dir.path() / "Alumnos.mdx";
    const std::vector<TagWrite> written = {asc, desc, empty, deep, num};
    writeMdx(file, "Alumnos", 0x59, written);
    const std::string bytes = readFile(file);
    // The table name is stored upper-cased and NUL-padded at byte 4.
    EXPECT_EQ(bytes.substr(4, 8), std::string("ALUMNOS\0", 8));
    EXPECT_EQ(std::uint8_t(bytes[31]), 0x59);
    EXPECT_EQ(std::uint8_t(bytes[529]), 1);
    EXPECT_EQ(bytes.size() % 1024, 0u);
    // The 32-bit count at byte 32, in 512-byte blocks, must cover the whole file.
    EXPECT_EQ(std::size_t(le32(bytes, 32)) * 512, bytes.size());

    const MdxRead back = readMdx(file);
    EXPECT_EQ(back.language, 0x59);
    // Every tag, the empty one included, must read back with the same header fields, keys and
    // records in the same order.
    ASSERT_EQ(back.tags.size(), written.size());
    for (std::size_t t = 0; t < written.size(); ++t) {
        SCOPED_TRACE(written[t].info.name);
        EXPECT_EQ(back.tags[t].info.name, written[t].info.name);
        EXPECT_EQ(back.tags[t].info.expression, written[t].info.expression);
        EXPECT_EQ(back.tags[t].info.descending, written[t].info.descending);
        EXPECT_EQ(back.tags[t].info.type, written[t].info.type);
        EXPECT_EQ(back.tags[t].info.keyLength, written[t].info.keyLength);
        ASSERT_EQ(back.tags[t].records.size(), written[t].entries.size());
        for (std::size_t i = 0; i < written[t].entries.size(); ++i) {
            EXPECT_EQ(back.tags[t].keys[i], written[t].entries[i].first);
            EXPECT_EQ(back.tags[t].records[i], written[t].entries[i].second);
        }
    }
    // Branches never hold max keys (C(100): 9 per block), leaves at most that.
    const std::size_t h = std::size_t(le32(bytes, 544 + 32 * 3)) * 512;
    std::vector<std::uint32_t> pending = {le32(bytes, h)};
    int branches = 0;
    while (!pending.empty()) {
        const std::size_t at = std::size_t(pending.back()) * 512;
        pending.pop_back();
        const std::uint32_t n = le32(bytes, at);
        const std::uint32_t tail = le32(bytes, at + 8 + n * 104);
        // A leaf: up to 9 keys.
        if (tail == 0) {
            EXPECT_LE(n, 9u);
            continue;
        }
        ++branches;
        // Branches hold at most 8 keys, one fewer than a block can take.
        EXPECT_LE(n, 8u);
        for (std::uint32_t i = 0; i < n; ++i)
            pending.push_back(le32(bytes, at + 8 + i * 104));
        pending.push_back(tail);
    }
    // A single branch level could have at most 9 children; more than 9 branches in all means a
    // deeper tree.
    EXPECT_GT(branches, 9);  // more than one level of branches
    // The tag names' search tree (slot bytes 16-18: left, right, parent).
    auto slot = [&](int i, int b) { return int(std::uint8_t(bytes[544 + 32 * i + b])); };
    EXPECT_EQ(slot(0, 16), 4);  // LARGO < NOMBRE
    EXPECT_EQ(slot(0, 17), 2);  // NOMBRED > NOMBRE
    EXPECT_EQ(slot(0, 18), 0);
    EXPECT_EQ(slot(1, 17), 3);  // VACIA > NOMBRED
    EXPECT_EQ(slot(2, 16), 5);  // NOMBRED < NUM < VACIA
    EXPECT_EQ(slot(4, 18), 3);
}

TEST(WriteMdx, ReplacingKeepsThePermissionsAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const fs::path file = dir.path() / "X.MDX";
    // Writes an index with no tags first, so the second write replaces an existing file.
    writeMdx(file, "X", 0x59, {});
    // Permissions are narrowed to the owner's read and write, which the replacement must keep.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    TagWrite t{{"K", "K", false, KeyType::Character, 3}, {{"abc", 1}}};
    writeMdx(file, "X", 0x59, {t});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readMdx(file).tags.at(0).records, std::vector<std::uint32_t>{1});
    // Only X.MDX remains, with no temporary file next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteMdx, FailsCleanlyWhereTheFolderIsMissing)
{
    TempDir dir;
    const fs::path file = dir.path() / "falta" / "X.MDX";
    try {
        writeMdx(file, "X", 0x59, {});
        FAIL() << "no error";
    } catch (const dbase::Error& e) {
        // The error message must name the path that could not be written.
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

// ---- Damaged files -----------------------------------------------------------------

TEST(ReadMdx, DamagedFilesThrowNamingTheFile)
{
    const std::string big = readFile(kSamples / "reference-writer" / "BIG.MDX");
    // The block of the NAME tag's header comes from the first slot; its first 4 bytes give the
    // root block.
    const std::size_t header = std::size_t(le32(big, 544)) * 512;  // tag NAME
    const std::uint32_t root = le32(big, header);
    const std::size_t rootAt = std::size_t(root) * 512;
    const std::uint32_t firstChild = le32(big, rootAt + 8);
    // Entries in BIG's NAME nodes are 36 bytes apart. A non-zero pointer after the last entry
    // marks the root as a branch.
    ASSERT_NE(le32(big, rootAt + 8 + le32(big, rootAt) * 36), 0u) << "the NAME root should be a branch";

    // Returns a copy of the sample with a 32-bit little-endian value written at the given offset.
    auto with = [&](std::size_t at, std::uint32_t value) {
        std::string b = big;
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((value >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one thing: size, header fields, pointers out of range or into the header,
    // cycles, shared pages, key counts, or a record number of 0.
    const Case cases[] = {
        {"empty", ""},
        {"header only", big.substr(0, 1000)},
        {"truncated in the trees", big.substr(0, big.size() / 2)},
        {"root past the end", with(header, 100000)},
        {"root in the file header", with(header, 1)},
        {"root page overflowing 32 bits", with(header, 0xFFFFFFFF)},
        {"tag header past the end", with(544, 9999)},
        {"child points back to the root", with(rootAt + 8, root)},
        {"two children share a page", with(rootAt + 8 + 36, firstChild)},
        {"too many keys in a node", with(rootAt, 5000)},
        {"leaf count just over max keys", with(std::size_t(firstChild) * 512, 29)},
        {"block size", with(20, 0x0400'0007)},
        {"key length zero", with(header + 12, 0x0000'0000)},
        {"max keys beyond the block", with(header + 14, 0x0024'0064)},
        {"tag count", with(28, 300)},
        {"48 tags in a bare header", with(28, 48).substr(0, 2048)},
        {"leaf with record 0", with(std::size_t(firstChild) * 512 + 8, 0)},
    };
    for (const Case& c : cases) {
        try {
            // The second argument is only the name used in the error message.
            parseMdx(c.bytes, "/ruta/BIG.MDX");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const dbase::Error& e) {
            // Every rejection must start with the same prefix naming the file.
            EXPECT_EQ(std::string(e.what()).rfind("El índice /ruta/BIG.MDX está dañado: ", 0), 0u)
                << c.what << ": " << e.what();
        }
    }
}

TEST(ReadMdx, RandomCorruptionNeverCrashes)
{
    // Whatever the bytes, the reader either returns or throws dbase::Error.
    const std::string original = readFile(kSamples / "tdbf" / "BIG.MDX");
    // A fixed seed makes the 300 rounds reproducible.
    std::mt19937 random(12345);
    int errors = 0;
    for (int round = 0; round < 300; ++round) {
        std::string b = original;
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Aim at the header, the tag headers and the node headers most of the time.
            const std::size_t at = (random() % 2) ? random() % 4096 : random() % b.size();
            // A quarter of the new bytes are 0xFF, pushing counts and pointers to their maximum.
            b[at] = char(random() % 4 == 0 ? 0xFF : random() % 256);
        }
        try {
            parseMdx(b, "X.MDX");
        } catch (const dbase::Error& e) {
            ++errors;
            EXPECT_EQ(std::string(e.what()).rfind("El índice X.MDX está dañado: ", 0), 0u)
                << "round " << round << ": " << e.what();
        }
    }
    // At least one round must be rejected, which shows the changes reach the checks.
    EXPECT_GT(errors, 0);
}

TEST(ReadMdx, MissingFileThrows)
{
    // A path in a folder that does not exist makes readMdx throw dbase::Error.
    EXPECT_THROW(readMdx("/nonexistent/folder/X.MDX"), dbase::Error);
}
