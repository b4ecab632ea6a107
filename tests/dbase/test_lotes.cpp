// Batches of appended rows: held until written together, and a kill in the
// middle of one loses only its unwritten rows.
#include "dbase/dbase.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbtest::TempDir;

// Finds alum.dbf through dbase::findFile and returns its bytes, or an empty string when none is
// found.
std::string dbfBytes(const TempDir& dir)
{
    const auto file = dbase::findFile(dir.path(), "alum.dbf");
    return file ? dbtest::readFile(*file) : std::string();
}

// Reads the row count from header bytes 4-7. If the file is missing or shorter than the 32-byte
// header, it returns 0xFFFFFFFF, a value no check here expects.
std::uint32_t countOnDisk(const TempDir& dir)
{
    const std::string dbf = dbfBytes(dir);
    return dbf.size() >= 32 ? dbtest::le32(dbf, 4) : 0xFFFFFFFFu;
}

TEST(BatchAppend, RowsAreSeenAtOnceAndReachTheFileTogether)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::Shared);
    dbtest::addRows(c, {{1, "ANA", "1A", 5}});
    ASSERT_EQ(countOnDisk(dir), 1u);

    // From here on, appended rows are held by the cursor instead of being written.
    c.beginBatch();
    dbtest::addRows(c, {{2, "LUIS", "1A", 6}, {3, "EVA", "1B", 7}});
    dbase::Cursor otro(dir.path(), "alum", dbase::OpenMode::Shared);
    otro.setTag("NOMBRE");
    // A second cursor already sees the held rows, and in NOMBRE order (ANA, EVA, LUIS gives 1, 3,
    // 2), yet the count on disk stays 1.
    EXPECT_EQ(otro.recordCount(), 3u);
    EXPECT_EQ(dbtest::walk(otro), (std::vector<std::uint32_t>{1, 3, 2}));
    EXPECT_EQ(countOnDisk(dir), 1u);

    c.endBatch();
    EXPECT_EQ(countOnDisk(dir), 3u);
    const std::string dbf = dbfBytes(dir);
    const std::uint16_t header = dbtest::le16(dbf, 8), length = dbtest::le16(dbf, 10);
    // The file holds the header, three rows and one trailing 0x1A byte.
    ASSERT_EQ(dbf.size(), std::size_t(header) + 3u * length + 1u);
    // EVA is the third row; its NOMBRE starts at byte 7 of the row in the alumDef layout.
    EXPECT_EQ(dbf.substr(header + 2u * length + 7u, 3), "EVA");
    EXPECT_EQ(dbf.back(), '\x1A');
}

TEST(BatchAppend, AnotherChangeOfTheTableWritesTheBatchFirst)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::Exclusive);
    c.beginBatch();
    dbtest::addRows(c, {{1, "ANA", "1A", 5}, {2, "LUIS", "1A", 6}});
    ASSERT_EQ(countOnDisk(dir), 0u);
    c.first();
    c.edit();
    c.setString("GRUPO", "2C");
    // Posting an edit while the batch holds rows writes those rows first, so both reach the disk.
    c.post();
    EXPECT_EQ(countOnDisk(dir), 2u);
    dbtest::addRows(c, {{3, "EVA", "1B", 7}});
    // flushAll writes whatever is still held, including the row added after the edit.
    dbase::flushAll();
    EXPECT_EQ(countOnDisk(dir), 3u);
}

// A child appends rows N = 1, 2, 3... in one endless batch and is killed after
// more than a megabyte of them: the table then holds rows 1..k for some k past
// the first megabyte, each whole, its tags matching them.
TEST(BatchAppend, AKillLosesOnlyTheUnwrittenRows)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    int ready[2];
    // The child writes one byte on this pipe once it has passed the first megabyte of rows.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        // Every exception is swallowed and the child ends with _exit, so it never returns into the
        // test framework.
        try {
            dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::Exclusive);
            c.beginBatch();
            for (int n = 1;; ++n) {
                c.append();
                // The modulo keeps N below a million. For every record number the loop can reach
                // here, N equals the record number.
                c.setInt("N", n % 1000000);
                c.setString("NOMBRE", "A" + std::to_string(n));
                c.post();
                // 40000 rows of 48 bytes come to 1920000 bytes, past the first megabyte. The
                // (void)! discards write's result.
                if (n == 40000)
                    (void)!::write(ready[1], "s", 1);
            }
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char x = 0;
    ASSERT_EQ(::read(ready[0], &x, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Proves the child died by the signal and not through _exit.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Throws if the kill left a cut row or a count that does not match the file.
    dbase::checkTable(dir.path(), "alum");
    dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::Shared);
    const std::size_t rows = c.recordCount();
    // 21845 rows × 48 bytes = 1048560, the whole rows that fit in 1048576 bytes.
    EXPECT_GE(rows, 21845u);  // a megabyte of 48-byte rows
    std::size_t misplaced = 0;
    // Every row must carry its own record number in N and NOMBRE. Rows 1..k must therefore all be
    // present, in order and whole.
    for (c.first(); !c.eof(); c.next())
        if (c.getInt("N") != long(c.recNo()) || c.getString("NOMBRE") != "A" + std::to_string(c.recNo()))
            ++misplaced;
    EXPECT_EQ(misplaced, 0u);
    // The N tag must list the same rows, from record 1 to the last, so the index was written to
    // match the table.
    c.setTag("N");
    EXPECT_EQ(c.recordCount(), rows);
    c.first();
    EXPECT_EQ(c.recNo(), 1u);
    c.last();
    EXPECT_EQ(c.recNo(), rows);
    // Editing succeeds, so the kill left no lock or read-only state on the table.
    c.edit();  // the table takes changes again
    c.setString("GRUPO", "3A");
    c.post();
}

}  // namespace
