// The dBASE IV memo file: where memos go when written and replaced, and that
// blocks in use are never overwritten, whatever the free chain says.
#include "dbase/dbase.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

namespace {

using dbtest::TempDir;

class Dbt : public ::testing::Test {
protected:
    void SetUp() override { dbase::createTable(dir.path(), "tipgrup2", dbtest::alumDef(true)); }

    // Appends rows with these memos; empty texts leave the memo blank.
    void rows(const std::vector<std::string>& memos)
    {
        dbase::Cursor c(dir.path(), "tipgrup2");
        for (const std::string& m : memos) {
            c.append();
            c.setString("OBS", m);
            c.post();
        }
    }
    std::string pointer(std::uint32_t r)
    {
        const std::string b = dbtest::readFile(dir / "TIPGRUP2.DBF");
        const std::size_t hl = dbtest::le16(b, 8), rl = dbtest::le16(b, 10);
        return b.substr(hl + r * rl - 10, 10);
    }
    std::string block(const std::string& dbt, std::size_t k) { return dbt.substr(k * 512, 512); }
    std::string memoOf(std::uint32_t r)
    {
        dbase::Cursor c(dir.path(), "tipgrup2");
        c.moveTo(r - 1);
        return c.getString("OBS");
    }
    TempDir dir;
};

TEST_F(Dbt, NewMemosAppendReplacementsFitInPlaceOrMove)
{
    rows({"uno", "dos", ""});
    EXPECT_EQ(pointer(1), "         1");
    EXPECT_EQ(pointer(2), "         2");
    EXPECT_EQ(pointer(3), "          ");
    std::string dbt = dbtest::readFile(dir / "TIPGRUP2.DBT");
    EXPECT_EQ(dbt.size(), 3u * 512);
    EXPECT_EQ(dbtest::le32(dbt, 0), 3u);
    EXPECT_EQ(dbtest::le16(dbt, 20), 512u);
    EXPECT_EQ(dbt.substr(512, 11), std::string("\xFF\xFF\x08\x00\x0B\x00\x00\x00uno", 11));

    const std::string big(900, 'b');
    {
        dbase::Cursor c(dir.path(), "tipgrup2");
        c.edit();
        c.setString("OBS", "uno, más largo");  // still one block
        c.post();
        c.next();
        c.edit();
        c.setString("OBS", big);  // two blocks: to the end
        c.post();
    }
    EXPECT_EQ(pointer(1), "         1");
    EXPECT_EQ(pointer(2), "         3");
    const std::string after = dbtest::readFile(dir / "TIPGRUP2.DBT");
    EXPECT_EQ(after.size(), 5u * 512);
    EXPECT_EQ(dbtest::le32(after, 0), 5u);
    EXPECT_EQ(block(after, 2), block(dbt, 2));  // the old memo's block is left alone
    EXPECT_EQ(memoOf(1), "uno, más largo");
    EXPECT_EQ(memoOf(2), big);
    {
        dbase::Cursor c(dir.path(), "tipgrup2");
        c.edit();
        c.setString("OBS", "");
        c.post();
        EXPECT_TRUE(c.isBlank("OBS"));
    }
    EXPECT_EQ(pointer(1), "          ");
}

TEST_F(Dbt, FreeChainIsFollowedAndBlocksInUseAreNeverOverwritten)
{
    rows({"a", "b", "c"});
    {
        dbase::Cursor c(dir.path(), "tipgrup2");
        c.moveTo(1);
        c.edit();
        c.setString("OBS", "");
        c.post();
    }
    // Another program freed block 2: header -> 2 -> end of file (4).
    std::string dbt = dbtest::readFile(dir / "TIPGRUP2.DBT");
    dbt[0] = 2;
    dbt.replace(2 * 512, 8, std::string("\x04\x00\x00\x00\x01\x00\x00\x00", 8));
    dbtest::writeFile(dir / "TIPGRUP2.DBT", dbt);
    rows({"d"});
    std::string now = dbtest::readFile(dir / "TIPGRUP2.DBT");
    EXPECT_EQ(pointer(4), "         4");
    EXPECT_EQ(dbtest::le32(now, 0), 2u);         // the chain still starts at the free area
    EXPECT_EQ(dbtest::le32(now, 2 * 512), 5u);   // whose link now points to the new end
    EXPECT_EQ(block(now, 1), block(dbt, 1));
    EXPECT_EQ(block(now, 3), block(dbt, 3));

    // A chain pointing at a memo in use is not trusted.
    now[0] = 1;
    dbtest::writeFile(dir / "TIPGRUP2.DBT", now);
    rows({"e"});
    const std::string last = dbtest::readFile(dir / "TIPGRUP2.DBT");
    EXPECT_EQ(pointer(5), "         5");
    EXPECT_EQ(block(last, 1), block(now, 1));
    EXPECT_EQ(memoOf(1), "a");
    EXPECT_EQ(memoOf(3), "c");
    EXPECT_EQ(memoOf(5), "e");
}

TEST_F(Dbt, ZeroPaddedPointersAndMissingMemoFile)
{
    rows({"x", "y"});
    std::string b = dbtest::readFile(dir / "TIPGRUP2.DBF");
    const std::size_t hl = dbtest::le16(b, 8), rl = dbtest::le16(b, 10);
    b.replace(hl + 2 * rl - 10, 10, "0000000002");
    b.replace(hl + rl - 10, 10, "0000000000");
    dbtest::writeFile(dir / "TIPGRUP2.DBF", b);
    EXPECT_EQ(memoOf(2), "y");
    EXPECT_EQ(memoOf(1), "");
    std::filesystem::remove(dir / "TIPGRUP2.DBT");
    dbase::Cursor c(dir.path(), "tipgrup2");
    c.last();
    EXPECT_EQ(c.getString("NOMBRE"), "");
    try {
        c.getString("OBS");
        FAIL();
    } catch (const dbase::Error& e) {
        EXPECT_STREQ(e.what(), "No se encuentra el fichero de memos de la tabla TIPGRUP2");
    }
}

}  // namespace
