// Tables written by other programs: TDbf, the reference writer, a real dBASE
// file and Perl XBase. They must open, read and give the tag orders that TDbf
// and Perl XBase see.
#include "dbase/dbase.h"
#include "tests/dbase/util_muestras.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using dbtest::TempDir;

// Record numbers that are marked deleted, read from the file itself.
std::set<std::uint32_t> deletedRecords(const std::filesystem::path& dbf)
{
    // Reads the header as little-endian: bytes 4 to 6 give the record count, bytes 8 and 9 the
    // header length and bytes 10 and 11 the record length. Each record's first byte is its
    // deletion flag, and '*' marks it deleted.
    const std::string b = dbtest::readFile(dbf);
    const std::uint32_t n = std::uint8_t(b[4]) | std::uint8_t(b[5]) << 8 | std::uint8_t(b[6]) << 16;
    const std::uint32_t hl = std::uint8_t(b[8]) | std::uint8_t(b[9]) << 8;
    const std::uint32_t rl = std::uint8_t(b[10]) | std::uint8_t(b[11]) << 8;
    std::set<std::uint32_t> out;
    // Record numbers start at 1, so record r starts at hl + (r - 1) * rl. With hl = 161 and rl =
    // 50, record 3 starts at byte 261.
    for (std::uint32_t r = 1; r <= n; ++r)
        if (b[hl + (r - 1) * rl] == '*')
            out.insert(r);
    return out;
}

class Muestras : public ::testing::TestWithParam<std::string> {};

TEST_P(Muestras, TagOrdersMatchOtherReadersWithDeletedRowsHidden)
{
    // Each entry pairs a table with its tags, and each tag with the record order the other readers
    // gave. Those orders still include deleted rows.
    const auto expected = dbtest::expectedOrders();
    ASSERT_EQ(expected.size(), 4u);
    TempDir dir;
    dbtest::copySamples(GetParam(), dir.path());
    for (const auto& [table, tags] : expected) {
        SCOPED_TRACE(table);
        const auto hidden = deletedRecords(dir / (table + ".DBF"));
        // Both open modes must hide the same rows and give the same orders.
        for (const auto mode : {dbase::OpenMode::ReadOnly, dbase::OpenMode::Shared}) {
            dbase::Cursor c(dir.path(), table, mode);
            std::vector<std::string> names;
            for (const auto& [tag, order] : tags)
                names.push_back(tag);
            auto mine = c.tagNames();
            std::sort(mine.begin(), mine.end());
            // The cursor's names are sorted before the comparison, so the expected tags must come
            // out in sorted order.
            EXPECT_EQ(mine, names);
            for (const auto& [tag, order] : tags) {
                SCOPED_TRACE(tag);
                std::vector<std::uint32_t> want;
                // The cursor never yields deleted rows, so they are dropped from the expected
                // order before comparing.
                for (std::uint32_t r : order)
                    if (!hidden.count(r))
                        want.push_back(r);
                c.setTag(tag);
                std::vector<std::uint32_t> got;
                for (c.first(); !c.eof(); c.next())
                    got.push_back(c.recNo());
                EXPECT_EQ(got, want);
                // The count under a tag is the number of visible rows, not the header's record
                // count.
                EXPECT_EQ(c.recordCount(), want.size());
            }
        }
    }
}

// Each sample folder holds the same tables written by a different program, and each must give the
// same orders.
INSTANTIATE_TEST_SUITE_P(Lectores, Muestras, ::testing::Values("tdbf", "reference-writer"));

TEST(MuestrasPeople, ValuesMemosAndKeyLookups)
{
    TempDir dir;
    dbtest::copySamples("tdbf", dir.path());
    dbase::Cursor c(dir.path(), "people", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(c.fields().size(), 6u);
    EXPECT_EQ(c.recordCount(), 5u);  // record 4 is deleted
    c.first();
    // "name" and "NAME" reach the same field, so field lookup ignores case.
    EXPECT_EQ(c.getString("name"), "Miller");
    EXPECT_EQ(c.getInt("CODE"), 17);
    EXPECT_DOUBLE_EQ(c.getDouble("SCORE"), 1.5);
    // A numeric field read as text keeps the decimals stored in the file.
    EXPECT_EQ(c.getString("SCORE"), "1.500");
    EXPECT_FALSE(c.getBool("ACTIVE"));
    EXPECT_EQ(c.getString("NOTES"), "First memo line");
    c.next();
    EXPECT_EQ(c.getString("NAME"), "adams");
    EXPECT_TRUE(c.getBool("ACTIVE"));
    EXPECT_TRUE(c.isBlank("NOTES"));
    // A blank memo reads as an empty string.
    EXPECT_EQ(c.getString("NOTES"), "");
    c.last();
    // Record 6 is the last visible row, with record 4 skipped.
    EXPECT_EQ(c.recNo(), 6u);
    EXPECT_TRUE(c.isBlank("NAME"));
    // Blank numeric and logical fields read as 0 and false.
    EXPECT_EQ(c.getInt("CODE"), 0);
    EXPECT_FALSE(c.getBool("ACTIVE"));

    c.setTag("name");
    ASSERT_TRUE(c.findKey("Baker"));
    EXPECT_EQ(c.recNo(), 3u);
    c.next();
    EXPECT_EQ(c.recNo(), 5u);
    EXPECT_FALSE(c.findKey("baker"));  // exact, whatever the collation
    EXPECT_FALSE(c.findKey("Zimmer"));  // deleted
    c.setTag("CODE");
    // On a numeric tag the key is given as a double.
    ASSERT_TRUE(c.findKey(3.0));
    EXPECT_EQ(c.recNo(), 2u);
    ASSERT_TRUE(c.findKey(250.0));
    EXPECT_EQ(c.recNo(), 3u);
    EXPECT_FALSE(c.findKey(-4.0));
    c.setTag("RANK");  // descending
    // On this descending tag, next moves from record 2 to record 5.
    ASSERT_TRUE(c.findKey(5.0));
    EXPECT_EQ(c.recNo(), 2u);
    c.next();
    EXPECT_EQ(c.recNo(), 5u);
}

TEST(MuestrasNumKeys, DecimalKeysFoundWhateverTheWriter)
{
    for (const std::string folder : {"tdbf", "reference-writer"}) {
        SCOPED_TRACE(folder);
        TempDir dir;
        dbtest::copySamples(folder, dir.path());
        // With no mode given, the cursor opens in its default mode.
        dbase::Cursor c(dir.path(), "NUMKEYS");
        c.setTag("AMT");
        // TDbf stored 99.99 through a double; the engine rebuilt the tag from the rows.
        ASSERT_TRUE(c.findKey(99.99));
        EXPECT_EQ(c.recNo(), 10u);
        ASSERT_TRUE(c.findKey(-0.5));
        EXPECT_EQ(c.recNo(), 8u);
        // A numeric key may also be given as text.
        ASSERT_TRUE(c.findKey("10000.01"));
        EXPECT_EQ(c.recNo(), 6u);
        c.setTag("VALD");
        ASSERT_TRUE(c.findKey(7.0));
        EXPECT_EQ(c.recNo(), 3u);  // equal keys in record order, also when descending
        c.next();
        EXPECT_EQ(c.recNo(), 9u);
    }
}

TEST(MuestrasRealWorld, DbaseFileWithMemosAndBlankValues)
{
    TempDir dir;
    dbtest::copySamples("real-world", dir.path());
    // The memo file read at the end is lowercase, so the table is found whatever the case of its
    // name.
    dbase::Cursor c(dir.path(), "DBASE_8B");
    EXPECT_EQ(c.recordCount(), 10u);
    EXPECT_TRUE(c.tagNames().empty());
    c.first();
    EXPECT_EQ(c.getString("CHARACTER"), "One");
    EXPECT_DOUBLE_EQ(c.getDouble("NUMERICAL"), 1.0);
    // Dates read as text come back as YYYYMMDD.
    EXPECT_EQ(c.getString("DATE"), "19700101");
    EXPECT_TRUE(c.getBool("LOGICAL"));  // 'Y'
    EXPECT_NEAR(c.getDouble("FLOAT"), 1.23456789012346, 1e-12);
    // The memo text keeps its trailing CR LF.
    EXPECT_EQ(c.getString("MEMO"), "First memo\r\n");
    // moveTo counts from zero: moveTo(1) reaches the second row (see "Second memo" below), so
    // moveTo(8) is the ninth row.
    c.moveTo(8);
    EXPECT_TRUE(c.isBlank("DATE"));
    EXPECT_TRUE(c.isBlank("LOGICAL"));
    EXPECT_TRUE(c.isBlank("FLOAT"));
    EXPECT_EQ(c.getString("MEMO"), "Nineth memo");
    c.next();
    EXPECT_EQ(c.getString("CHARACTER"), "Ten records stored in this database");
    EXPECT_TRUE(c.isBlank("MEMO"));

    // A new memo goes after the last used block, never over one in use.
    c.edit();
    c.setString("MEMO", "Tenth memo");
    c.post();
    c.moveTo(1);
    EXPECT_EQ(c.getString("MEMO"), "Second memo");
    c.moveTo(9);
    EXPECT_EQ(c.getString("MEMO"), "Tenth memo");
    const std::string dbt = dbtest::readFile(dir / "dbase_8b.dbt");
    // After the write the memo file holds 11 blocks of 512 bytes, and only the low byte of the
    // header's next-free number is checked.
    EXPECT_EQ(dbt.size(), 11u * 512u);
    EXPECT_EQ(std::uint8_t(dbt[0]), 11u);  // next free block
}

TEST(MuestrasPerl, DbaseThreeMemosReadAndDeletedRowHidden)
{
    TempDir dir;
    dbtest::copySamples("perl-xbase", dir.path());
    dbase::Cursor c(dir.path(), "perliii");
    // Only two rows are visible, so the deleted row is hidden.
    ASSERT_EQ(c.recordCount(), 2u);
    c.first();
    EXPECT_EQ(c.getString("NAME"), "Miller");
    EXPECT_EQ(c.getString("NOTES"), "First memo");
    EXPECT_DOUBLE_EQ(c.getDouble("SCORE"), 1.5);
    c.next();
    EXPECT_EQ(c.getString("NAME"), "Baker");
    EXPECT_EQ(c.getString("NOTES"), "A longer memo");
    EXPECT_EQ(c.getInt("CODE"), 300);
    EXPECT_DOUBLE_EQ(c.getDouble("SCORE"), -7.5);
    EXPECT_TRUE(c.isBlank("ACTIVE"));  // '?'
    // Other fields can be changed; its dBASE III memos are not rewritten.
    c.edit();
    c.setInt("CODE", 301);
    c.post();
    // A change that touches no memo posts normally.
    EXPECT_EQ(c.getInt("CODE"), 301);
    c.edit();
    c.setString("NOTES", "x");
    // Posting a changed memo in this dBASE III table throws. The cancel that follows drops the
    // edit, and the old memo text reads back unchanged.
    EXPECT_THROW(c.post(), dbase::Error);
    c.cancel();
    EXPECT_EQ(c.getString("NOTES"), "A longer memo");
}

}  // namespace
