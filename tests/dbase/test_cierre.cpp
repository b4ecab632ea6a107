// The clean-close mark: a table this engine closed cleanly opens without its
// rows being read and checked; a change after that close, by this engine
// (even one cut short by a crash) or by another program, is caught.
#include "dbase/dbase.h"
#include "dbase/mdx.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbtest::TempDir;

std::string markOf(const TempDir& dir) { return dbtest::readFile(dir / "ALUM.MDX").substr(48, 4); }

void threeRows(const TempDir& dir)
{
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    dbase::Cursor c(dir.path(), "alum");
    dbtest::addRows(c, {{1, "ANA", "1A", 5}, {2, "LUIS", "1A", 6}, {3, "EVA", "1B", 7}});
}

TEST(CloseMark, WrittenAtACleanCloseAndTakenAwayBeforeTheRowsChange)
{
    TempDir dir;
    threeRows(dir);
    EXPECT_EQ(markOf(dir), "VZC1");
    {
        dbase::Cursor c(dir.path(), "alum");
        c.first();
        c.remove();  // row 1 deleted
        EXPECT_EQ(markOf(dir), std::string(4, '\0'));
    }
    EXPECT_EQ(markOf(dir), "VZC1");
    // Opened on the mark: the deleted row stays hidden in every order.
    dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(c.recordCount(), 2u);
    c.setTag("NOMBRE");
    EXPECT_EQ(dbtest::walk(c), (std::vector<std::uint32_t>{3, 2}));
}

// A table of another program (no mark, an old date in the header), with a
// memo: the bytes of its three files.
struct Files {
    std::string dbf, mdx, dbt;
    bool operator==(const Files&) const = default;
};

Files filesOf(const TempDir& dir)
{
    return {dbtest::readFile(dir / "ALUM.DBF"), dbtest::readFile(dir / "ALUM.MDX"), dbtest::readFile(dir / "ALUM.DBT")};
}

void foreignTable(const TempDir& dir)
{
    dbase::createTable(dir.path(), "alum", dbtest::alumDef(true));
    {
        dbase::Cursor c(dir.path(), "alum");
        dbtest::addRows(c, {{1, "ANA", "1A", 5}, {2, "LUIS", "1A", 6}, {3, "EVA", "1B", 7}});
        c.first();
        c.edit();
        c.setString("OBS", "nota larga");
        c.post();
    }
    for (const auto& [file, at, bytes] : {std::tuple{"ALUM.MDX", 48, std::string(4, '\0')},
                                          std::tuple{"ALUM.DBF", 1, std::string("\x63\x01\x01")}}) {
        const int f = ::open((dir / file).c_str(), O_WRONLY);
        ASSERT_GE(f, 0);
        ASSERT_EQ(::pwrite(f, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size()));
        ::close(f);
    }
}

// Opening, reading and closing a table this process does not change leaves
// every byte of its files as it was, whatever the mode and however many
// cursors share it; a write through any of them puts the mark in at the
// close, so that the table opens next time without its rows being checked.
TEST(CloseMark, OnlyATableWrittenToGetsItAndOneOnlyReadStaysAsItWas)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> use;
        bool writes;
    };
    auto readAll = [](dbase::Cursor& c) {
        c.setTag("NOMBRE");
        for (c.first(); !c.eof(); c.next())
            (void)c.getString("OBS");
        c.findKey("LUIS");
    };
    const Case cases[] = {
        {"read-only", [&](const TempDir& d) {
             dbase::Cursor c(d.path(), "alum", dbase::OpenMode::ReadOnly);
             readAll(c);
         }, false},
        {"open for writing, nothing written", [&](const TempDir& d) {
             dbase::Cursor c(d.path(), "alum");
             readAll(c);
         }, false},
        {"exclusive, nothing written", [&](const TempDir& d) {
             dbase::Cursor c(d.path(), "alum", dbase::OpenMode::Exclusive);
             readAll(c);
         }, false},
        {"rows posted with the values they hold", [&](const TempDir& d) {
             dbase::Cursor c(d.path(), "alum");
             c.setTag("N");
             int n = 1;
             for (c.first(); !c.eof(); c.next()) {
                 c.edit();
                 c.setInt("N", n++);
                 c.setString("NOMBRE", c.getString("NOMBRE"));
                 c.post();
             }
         }, false},
        {"two cursors, one reading, one writing nothing", [&](const TempDir& d) {
             dbase::Cursor r(d.path(), "alum", dbase::OpenMode::ReadOnly);
             dbase::Cursor w(d.path(), "alum");
             readAll(r);
             readAll(w);
         }, false},
        {"a post through the second cursor, the reader closing last", [&](const TempDir& d) {
             auto r = std::make_unique<dbase::Cursor>(d.path(), "alum", dbase::OpenMode::ReadOnly);
             {
                 dbase::Cursor w(d.path(), "alum");
                 w.last();
                 w.edit();
                 w.setInt("N", 9);
                 w.post();
             }
             readAll(*r);
         }, true},
        {"a row deleted", [&](const TempDir& d) {
             dbase::Cursor c(d.path(), "alum");
             c.first();
             c.remove();
         }, true},
        {"a memo written", [&](const TempDir& d) {
             dbase::Cursor c(d.path(), "alum");
             c.last();
             c.edit();
             c.setString("OBS", "otra");
             c.post();
         }, true},
        {"emptied", [&](const TempDir& d) { dbase::emptyTable(d.path(), "alum"); }, true},
        {"a tag added", [&](const TempDir& d) {
             dbase::Cursor c(d.path(), "alum", dbase::OpenMode::Exclusive);
             c.addTag({"GRUPO", "GRUPO"});
         }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        foreignTable(dir);
        const Files before = filesOf(dir);
        k.use(dir);
        if (!k.writes) {
            EXPECT_TRUE(filesOf(dir) == before);
            continue;
        }
        EXPECT_FALSE(filesOf(dir) == before);
        EXPECT_EQ(markOf(dir), "VZC1");
        // The next process opens on that mark and leaves it there.
        const Files marked = filesOf(dir);
        {
            dbase::Cursor c(dir.path(), "alum");
            readAll(c);
        }
        EXPECT_TRUE(filesOf(dir) == marked);
    }
}

// Another program rewrites row 1's N from 1 to 9 in place, the file keeping
// its size, after this engine closed the table cleanly.
TEST(CloseMark, ARowChangedByAnotherProgramAfterTheCloseIsCaught)
{
    TempDir dir;
    threeRows(dir);
    ASSERT_EQ(markOf(dir), "VZC1");
    const std::string before = dbtest::readFile(dir / "ALUM.DBF");
    const std::size_t hl = dbtest::le16(before, 8);
    const int f = ::open((dir / "ALUM.DBF").c_str(), O_WRONLY);
    ASSERT_GE(f, 0);
    ASSERT_EQ(::pwrite(f, "     9", 6, off_t(hl + 1)), 6);
    ::close(f);
    ASSERT_EQ(dbtest::readFile(dir / "ALUM.DBF").size(), before.size());

    dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::ReadOnly);
    c.setTag("N");
    EXPECT_EQ(dbtest::walk(c), (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_TRUE(c.findKey(9.0));
    EXPECT_EQ(c.recNo(), 1u);
}

// A process posts a change of N and dies before closing: the index on disk
// is the old one, and the next open must not take it as it is.
TEST(CloseMark, APostCutShortByACrashLeavesTheIndexToBeChecked)
{
    TempDir dir;
    threeRows(dir);
    ASSERT_EQ(markOf(dir), "VZC1");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            dbase::Cursor c(dir.path(), "alum");
            c.first();
            c.edit();
            c.setInt("N", 9);
            c.post();
            ::_exit(0);  // no destructor runs: as a crash
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(markOf(dir), std::string(4, '\0'));

    dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::ReadOnly);
    c.setTag("N");
    EXPECT_EQ(dbtest::walk(c), (std::vector<std::uint32_t>{2, 3, 1}));
}

// Opened for reading on the mark, a table reads a tag's order when the tag is
// first used; a cursor that writes, opened meanwhile, has the others read
// first, and every tag in the index file then matches the rows.
TEST(CloseMark, TagsReadWhenFirstUsedStayRightThroughAWrite)
{
    TempDir dir;
    threeRows(dir);
    ASSERT_EQ(markOf(dir), "VZC1");
    {
        dbase::Cursor r(dir.path(), "alum", dbase::OpenMode::ReadOnly);
        r.setTag("NOMBRE");
        EXPECT_EQ(dbtest::walk(r), (std::vector<std::uint32_t>{1, 3, 2}));
        dbase::Cursor w(dir.path(), "alum");
        w.first();
        ASSERT_EQ(w.recNo(), 1u);
        w.edit();
        w.setInt("N", 9);
        w.setDouble("NOTA", 8);
        w.post();
        w.setTag("NOTAD");
        EXPECT_EQ(dbtest::walk(w), (std::vector<std::uint32_t>{1, 3, 2}));
        r.setTag("N");
        EXPECT_EQ(dbtest::walk(r), (std::vector<std::uint32_t>{2, 3, 1}));
    }
    const auto tags = dbase::mdx::readMdx(dir / "ALUM.MDX").tags;
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].records, (std::vector<std::uint32_t>{2, 3, 1}));  // N: 2, 3, 9
    EXPECT_EQ(tags[1].records, (std::vector<std::uint32_t>{1, 3, 2}));  // NOMBRE
    EXPECT_EQ(tags[2].records, (std::vector<std::uint32_t>{1, 3, 2}));  // NOTAD: 8, 7, 6
}

// The index file is replaced by an older one of its own (another program
// putting back a copy) after a table opened on the mark and before its tag
// is used, first or after another tag: the old order is not taken, the rows
// give it.
TEST(CloseMark, AnIndexFileReplacedBeforeATagIsReadIsNotTaken)
{
    for (const bool otherTagFirst : {false, true}) {
        SCOPED_TRACE(otherTagFirst ? "after NOMBRE" : "first tag");
        TempDir dir;
        threeRows(dir);
        const std::string old = dbtest::readFile(dir / "ALUM.MDX");
        ASSERT_EQ(old.substr(48, 4), "VZC1");
        {
            dbase::Cursor c(dir.path(), "alum");
            c.first();
            c.edit();
            c.setInt("N", 9);
            c.post();
        }
        ASSERT_EQ(markOf(dir), "VZC1");
        dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::ReadOnly);
        if (otherTagFirst) {
            c.setTag("NOMBRE");
            EXPECT_EQ(dbtest::walk(c), (std::vector<std::uint32_t>{1, 3, 2}));
        }
        {
            std::FILE* f = std::fopen((dir / "ALUM.MDX").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(old.data(), 1, old.size(), f), old.size());
            std::fclose(f);
        }
        c.setTag("N");
        EXPECT_EQ(dbtest::walk(c), (std::vector<std::uint32_t>{2, 3, 1}));
        EXPECT_TRUE(c.findKey(9.0));
        EXPECT_EQ(c.recNo(), 1u);
    }
}

// A table of many 64 KB chunks, opened on its mark with none of its rows
// read: a walk in record order lets go of the rows it leaves, and they come
// back from the file, changes included, when reached again.
TEST(RowsAsReached, RowsLeftBehindAreReadAgainWhenReached)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    {
        dbase::Cursor c(dir.path(), "alum");
        c.beginBatch();
        for (int n = 1; n <= 5000; ++n) {
            c.append();
            c.setInt("N", n);
            c.setString("NOMBRE", "A" + std::to_string(n));
            c.post();
        }
        c.endBatch();
    }
    ASSERT_EQ(markOf(dir), "VZC1");
    {
        dbase::Cursor c(dir.path(), "alum");
        std::size_t rows = 0, misplaced = 0;
        for (c.first(); !c.eof(); c.next(), ++rows)
            if (c.getInt("N") != long(c.recNo()))
                ++misplaced;
        EXPECT_EQ(rows, 5000u);
        EXPECT_EQ(misplaced, 0u);
        c.first();
        c.edit();
        c.setString("NOMBRE", "PRIMERO");
        c.post();
        c.moveTo(2);
        c.remove();  // row 3
        c.moveTo(2499);
        EXPECT_EQ(c.getString("NOMBRE"), "A2501");
        EXPECT_EQ(c.recordCount(), 4999u);
    }
    dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(c.recordCount(), 4999u);
    c.first();
    EXPECT_EQ(c.getString("NOMBRE"), "PRIMERO");
    c.setTag("NOMBRE");
    c.last();
    EXPECT_EQ(c.getString("NOMBRE"), "PRIMERO");
    EXPECT_FALSE(c.findKey("A3"));  // deleted
    ASSERT_TRUE(c.findKey("A4"));
    EXPECT_EQ(c.recNo(), 4u);
}

}  // namespace
