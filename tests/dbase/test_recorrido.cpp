// A table opened for reading on the clean-close mark moves over a tag's tree
// in the index file instead of reading the tag's whole order, and in record
// order passes over hidden rows as it goes instead of looking at every row
// first. Every result is checked against the same table with the mark taken
// out, whose orders and rows are read and checked in full.
#include "dbase/dbase.h"
#include "dbase/mdx.h"
#include "dbase/recorrido.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dbase::Cursor;
using dbase::OpenMode;
using dbtest::TempDir;

// 5000 rows, each tag's order far from record order: row r has N = 7919r mod
// 5003 (all different), NOMBRE "K" and the three digits of 7r mod 1000 (five
// rows a key), GRUPO 1A, 1B or 2A by r mod 3, NOTA (37r mod 500) / 10 (ten
// rows a value, tag NOTAD descending). Rows r with r mod 97 == 0 are deleted
// (51 rows). NOMBRE's tree has three levels.
class TreeWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(marked);
        fs::create_directories(plain);
        dbase::createTable(marked, "alum", dbtest::alumDef());
        {
            Cursor c(marked, "alum");
            c.beginBatch();
            for (int r = 1; r <= 5000; ++r) {
                char nombre[8];
                std::snprintf(nombre, sizeof nombre, "K%03d", 7 * r % 1000);
                c.append();
                c.setInt("N", 7919L * r % 5003);
                c.setString("NOMBRE", nombre);
                c.setString("GRUPO", r % 3 == 0 ? "1A" : r % 3 == 1 ? "1B" : "2A");
                c.setDouble("NOTA", double(37 * r % 500) / 10);
                c.post();
            }
            c.endBatch();
            for (std::uint32_t r = 97; r <= 5000; r += 97) {
                ASSERT_TRUE(c.gotoBookmark(r));
                c.remove();
            }
        }
        const std::string mdx = dbtest::readFile(marked / "ALUM.MDX");
        ASSERT_EQ(mdx.substr(48, 4), "VZC1");
        fs::copy_file(marked / "ALUM.DBF", plain / "ALUM.DBF");
        dbtest::writeFile(plain / "ALUM.MDX", mdx.substr(0, 48) + std::string(4, '\0') + mdx.substr(52));
    }

    TempDir dir;
    fs::path marked = dir / "marca";
    fs::path plain = dir / "sin";
};

std::vector<std::uint32_t> backward(Cursor& c)
{
    std::vector<std::uint32_t> out;
    for (c.last(); !c.bof(); c.prior())
        out.push_back(c.recNo());
    return out;
}

// Where a cursor stands: its row and both ends' flags.
std::vector<long> state(const Cursor& c) { return {long(c.recNo()), c.bof(), c.eof()}; }

TEST_F(TreeWalkTest, WalksBothWaysGiveTheOrderOfTheFullRead)
{
    struct Case {
        const char* tag;
        bool group2A;
        std::size_t rows;
        std::vector<std::uint32_t> head, tail;  // first and last rows, in tag order
    };
    const Case cases[] = {
        {"NOMBRE", false, 4949, {1000, 2000, 3000, 4000, 5000, 143, 1143}, {857, 1857, 2857, 3857, 4857}},
        {"NOMBRE", true, 1650, {2000, 5000, 143, 3143, 1286, 4286, 2429, 572}, {2714, 857, 3857}},
        {"NOTAD", false, 4949, {27, 527, 1027, 1527, 2027, 2527, 3027, 3527, 4027, 4527, 54, 554},
         {3000, 3500, 4000, 4500, 5000}},
        {"N", false, 4949, {4140, 3277, 2414, 1551, 688, 4828}, {}},
        // Record order: deleted rows passed over as the cursor moves.
        {"", false, 4949, {1, 2, 3, 4, 5, 6}, {4996, 4997, 4998, 4999, 5000}},
        {"", true, 1650, {2, 5, 8, 11, 14, 17}, {4994, 4997, 5000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.tag) + (k.group2A ? " 2A" : ""));
        Cursor w(marked, "alum", OpenMode::ReadOnly), f(plain, "alum", OpenMode::ReadOnly);
        for (Cursor* c : {&w, &f}) {
            if (*k.tag)
                c->setTag(k.tag);
            if (k.group2A)
                c->setFilter({{"GRUPO", std::string("2A")}});
        }
        const std::vector<std::uint32_t> ahead = dbtest::walk(w);
        ASSERT_EQ(ahead.size(), k.rows);
        EXPECT_EQ(std::vector<std::uint32_t>(ahead.begin(), ahead.begin() + std::ptrdiff_t(k.head.size())), k.head);
        EXPECT_EQ(std::vector<std::uint32_t>(ahead.end() - std::ptrdiff_t(k.tail.size()), ahead.end()), k.tail);
        EXPECT_EQ(ahead, dbtest::walk(f));
        EXPECT_EQ(state(w), state(f));
        w.next();  // past the end: stays
        EXPECT_EQ(state(w), (std::vector<long>{long(ahead.back()), 0, 1}));
        w.prior();
        EXPECT_EQ(w.recNo(), ahead[ahead.size() - 2]);
        const std::vector<std::uint32_t> back = backward(w);
        EXPECT_EQ(back, std::vector<std::uint32_t>(ahead.rbegin(), ahead.rend()));
        EXPECT_EQ(back, backward(f));
        EXPECT_EQ(state(w), state(f));
        w.next();
        EXPECT_EQ(w.recNo(), ahead[1]);
        EXPECT_FALSE(w.isEmpty());
        EXPECT_EQ(w.recordCount(), k.rows);
    }
}

TEST_F(TreeWalkTest, FindKeyLandsWhereTheFullReadLands)
{
    struct Case {
        const char* tag;
        std::variant<std::string, double> value;
        bool found;
        std::uint32_t row;  // where the cursor is after it: found, or where it was
    };
    const Case cases[] = {
        {"NOMBRE", "K000", true, 1000},
        {"NOMBRE", "K679", true, 1097},  // 97, first of the key, is deleted
        {"NOMBRE", "K999", true, 857},   // the last key
        {"NOMBRE", "K00", false, 1551},
        {"NOMBRE", "A", false, 1551},
        {"NOMBRE", "Z", false, 1551},
        {"NOMBRE", "K0000000000", false, 1551},
        {"N", 1.0, true, 4140},
        {"N", 5003.0, false, 1551},
        {"N", "abc", false, 1551},
        {"NOTAD", 0.0, true, 500},
        {"NOTAD", 49.9, true, 27},
        {"NOTAD", 12.35, false, 1551},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.tag) + " " +
                     (k.value.index() == 0 ? std::get<0>(k.value) : std::to_string(std::get<1>(k.value))));
        Cursor w(marked, "alum", OpenMode::ReadOnly), f(plain, "alum", OpenMode::ReadOnly);
        std::vector<std::vector<long>> seen[2];
        for (int i = 0; i < 2; ++i) {
            Cursor& c = i == 0 ? w : f;
            c.setTag(k.tag);
            // Start on row 1551, the fourth in N.
            ASSERT_TRUE(c.gotoBookmark(1551));
            const bool found = k.value.index() == 0 ? c.findKey(std::get<0>(k.value)) : c.findKey(std::get<1>(k.value));
            EXPECT_EQ(found, k.found);
            EXPECT_EQ(c.recNo(), k.row);
            seen[i].push_back(state(c));
            for (int step = 0; step < 3; ++step) {
                c.next();
                seen[i].push_back(state(c));
            }
            c.prior();
            seen[i].push_back(state(c));
            seen[i].push_back({long(c.position())});
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
}

// The walker itself, on each tag's tree as the engine wrote it: every entry,
// deleted rows included, in tag order both ways, and seeks to a key.
TEST_F(TreeWalkTest, TheWalkerGivesEachTagsEntriesInOrder)
{
    const dbase::mdx::MdxRead file = dbase::mdx::readMdx(marked / "ALUM.MDX");
    ASSERT_EQ(file.tags.size(), 3u);
    const std::string notaKey = dbase::mdx::numericKey("49.9"), nKey = dbase::mdx::numericKey("1");
    struct Case {
        std::size_t tag;
        std::string key;
        std::uint32_t record;  // where seek(key, record) lands
        std::uint32_t lands;
    };
    const Case cases[] = {
        {0, nKey, 0, 4140},
        {1, "K679      ", 0, 97},
        {1, "K679      ", 98, 1097},
        {2, notaKey, 0, 27},
    };
    for (const Case& k : cases) {
        const dbase::mdx::TagRead& tag = file.tags[k.tag];
        SCOPED_TRACE(tag.info.name);
        Cursor f(plain, "alum", OpenMode::ReadOnly);
        f.setTag(tag.info.name);
        std::vector<std::uint32_t> visible = dbtest::walk(f);
        ASSERT_EQ(visible.size(), 4949u);
        const int fd = ::open((marked / "ALUM.MDX").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        dbase::mdx::TreeWalk walk(fd, std::filesystem::file_size(marked / "ALUM.MDX"), tag.shape, tag.info,
                                  file.language, 5000, [](int) { return true; });
        std::vector<std::uint32_t> ahead, back;
        for (bool on = walk.first(); on; on = walk.next())
            ahead.push_back(walk.record());
        for (bool on = walk.last(); on; on = walk.prior())
            back.push_back(walk.record());
        ASSERT_EQ(ahead.size(), 5000u);
        EXPECT_EQ(back, std::vector<std::uint32_t>(ahead.rbegin(), ahead.rend()));
        std::erase_if(ahead, [](std::uint32_t r) { return r % 97 == 0; });
        EXPECT_EQ(ahead, visible);
        ASSERT_TRUE(walk.seek(k.key, k.record));
        EXPECT_EQ(walk.record(), k.lands);
        EXPECT_EQ(walk.key(), k.key);
    }
}

// Whatever leaves the walk for the view (positions, counts, bookmarks, a
// write through another cursor) finds the cursor where a cursor that never
// walked would be.
TEST_F(TreeWalkTest, AfterAWalkEveryOperationAgreesWithTheFullRead)
{
    using Op = std::function<long(Cursor&)>;
    const auto step = [](int n) {
        return Op([n](Cursor& c) {
            for (int i = 0; i < n; ++i)
                c.next();
            for (int i = 0; i > n; --i)
                c.prior();
            return 0L;
        });
    };
    struct Script {
        const char* tag;
        std::vector<Op> ops;
    };
    const std::vector<Script> scripts = {
        {"NOMBRE",
         {[](Cursor& c) { c.first(); return 0L; }, step(7), [](Cursor& c) { return long(c.position()); }, step(-3),
          [](Cursor& c) { return long(c.recordCount()); }}},
        {"NOMBRE",
         {step(2), [](Cursor& c) { return long(c.gotoBookmark(4143)); }, step(-2),
         [](Cursor& c) { return long(c.gotoBookmark(97)); }, step(1),
         [](Cursor& c) { c.moveTo(4000); return long(c.recNo()); }, step(-1), [](Cursor& c) { return long(c.position()); }}},
        {"NOMBRE",
         {[](Cursor& c) { c.last(); return long(c.isEmpty()); }, step(-4), [](Cursor& c) { return long(c.findKey("K500")); },
         step(2), [](Cursor& c) { c.setFilter({{"GRUPO", std::string("2A")}}); return long(c.recNo()); }, step(3),
         [](Cursor& c) { return long(c.recordCount()); }, step(-1)}},
        {"",
         {step(95), step(3), [](Cursor& c) { return long(c.gotoBookmark(194)); }, step(-2),
          [](Cursor& c) { return long(c.gotoBookmark(4850)); }, step(-3), [](Cursor& c) { return long(c.isEmpty()); },
          [](Cursor& c) { c.setFilter({{"GRUPO", std::string("2A")}}); return long(c.recNo()); }, step(2),
          [](Cursor& c) { c.last(); return long(c.recNo()); }, step(-2), [](Cursor& c) { return long(c.position()); },
          step(1), [](Cursor& c) { return long(c.recordCount()); }}},
        // Another cursor deletes the row after the current one.
        {"",
         {step(3),
          [](Cursor& c) {
              const std::uint32_t here = c.recNo();
              Cursor w(c.path().parent_path(), "alum");
              EXPECT_TRUE(w.gotoBookmark(here + 1));
              w.remove();
              return long(here);
          },
          step(1), step(-1), [](Cursor& c) { return long(c.position()); }}},
        // Another cursor moves the current row to the end of the order and
        // deletes the row after it.
        {"NOMBRE",
         {[](Cursor& c) { c.first(); return 0L; }, step(3),
         [](Cursor& c) {
             const std::uint32_t here = c.recNo();
             Cursor w(c.path().parent_path(), "alum");
             EXPECT_TRUE(w.gotoBookmark(here));
             w.edit();
             w.setString("NOMBRE", "K999");
             w.post();
             w.setTag("NOMBRE");
             EXPECT_TRUE(w.findKey("K000"));
             for (int i = 0; i < 4; ++i)
                 w.next();
             w.remove();
             return long(here);
         },
          step(1), step(-2), [](Cursor& c) { return long(c.position()); }, [](Cursor& c) { c.last(); return long(c.recNo()); }}},
    };
    for (std::size_t s = 0; s < scripts.size(); ++s) {
        SCOPED_TRACE("script " + std::to_string(s));
        std::vector<std::vector<long>> seen[2];
        for (int i = 0; i < 2; ++i) {
            Cursor c(i == 0 ? marked : plain, "alum", OpenMode::ReadOnly);
            if (*scripts[s].tag)
                c.setTag(scripts[s].tag);
            for (const Op& op : scripts[s].ops) {
                std::vector<long> now = state(c);
                now.insert(now.begin(), op(c));
                now.insert(now.end(), {long(c.recNo()), c.bof(), c.eof()});
                seen[i].push_back(now);
            }
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
}

// Damage to NOMBRE's tree that leaves the mark as it was: the walk notices,
// and the rows come in order from the rows themselves.
TEST_F(TreeWalkTest, ADamagedTreeUnderTheMarkGivesTheRowsInOrder)
{
    const std::string good = dbtest::readFile(marked / "ALUM.MDX");
    const std::size_t header = std::size_t(dbtest::le32(good, 544 + 32)) * 512;  // NOMBRE, the second tag
    const std::size_t item = dbtest::le16(good, header + 18);
    const auto node = [&](std::uint32_t page) { return std::size_t(page) * 512; };
    const auto child = [&](std::size_t at, std::size_t i) { return dbtest::le32(good, at + 8 + i * item); };
    const std::size_t root = node(dbtest::le32(good, header));
    const std::size_t branch = node(child(root, 0));
    const std::size_t firstLeaf = node(child(branch, 0));
    const std::size_t middleLeaf = node(child(branch, 20));
    ASSERT_EQ(dbtest::le32(good, root), 1u);        // two branches below the root
    ASSERT_EQ(dbtest::le32(good, firstLeaf), 62u);  // leaves of 62 entries
    ASSERT_EQ(child(firstLeaf, 62), 0u);            // a leaf's tail
    const auto put32 = [](std::string& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"a leaf claims more entries than fit", [&](std::string& b) { put32(b, firstLeaf, 1000); }},
        {"a branch points past the end of the file",
         [&](std::string& b) { put32(b, root + 8 + item, 0x00FFFFFF); }},
        {"a leaf holds a record the table lacks", [&](std::string& b) { put32(b, middleLeaf + 8 + 5 * item, 9999); }},
        {"a branch leads back to the root", [&](std::string& b) { put32(b, branch + 8 + item, dbtest::le32(good, header)); }},
        {"two branch entries lead to one leaf",
         [&](std::string& b) { put32(b, branch + 8 + 21 * item, std::uint32_t(child(branch, 20))); }},
        {"a leaf's keys out of order",
         [&](std::string& b) {
             // Entries 4 and 5 of the first leaf: K000 (row 5000) and K001 (row 143).
             ASSERT_EQ(b.substr(firstLeaf + 8 + 4 * item + 4, 4), "K000");
             ASSERT_EQ(b.substr(firstLeaf + 8 + 5 * item + 4, 4), "K001");
             b[firstLeaf + 8 + 4 * item + 7] = '1';
             b[firstLeaf + 8 + 5 * item + 7] = '0';
         }},
        // The left half of the tree said to end at K100: a search for K300
        // is sent to the right half.
        {"a branch key sends a search astray",
         [&](std::string& b) { b.replace(root + 12, 10, "K100      "); }},
        // Still a permutation of the rows, so only a walk can tell.
        {"equal keys out of record order",
         [&](std::string& b) {
             ASSERT_EQ(dbtest::le32(b, firstLeaf + 8), 1000u);
             ASSERT_EQ(dbtest::le32(b, firstLeaf + 8 + item), 2000u);
             put32(b, firstLeaf + 8, 2000);
             put32(b, firstLeaf + 8 + item, 1000);
         }},
    };
    Cursor f(plain, "alum", OpenMode::ReadOnly);
    f.setTag("NOMBRE");
    const std::vector<std::uint32_t> ahead = dbtest::walk(f), back = backward(f);
    ASSERT_EQ(ahead.size(), 4949u);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string bad = good;
        k.damage(bad);
        ASSERT_EQ(bad.size(), good.size());
        dbtest::writeFile(marked / "ALUM.MDX", bad);
        {
            Cursor w(marked, "alum", OpenMode::ReadOnly);
            w.setTag("NOMBRE");
            EXPECT_TRUE(w.findKey("K300"));
            EXPECT_EQ(w.recNo(), 900u);
            EXPECT_EQ(dbtest::walk(w), ahead);
            EXPECT_TRUE(w.findKey("K679"));
            EXPECT_EQ(w.recNo(), 1097u);
        }
        {
            Cursor w(marked, "alum", OpenMode::ReadOnly);
            w.setTag("NOMBRE");
            EXPECT_EQ(backward(w), back);
            EXPECT_TRUE(w.findKey("K999"));
            EXPECT_EQ(w.recNo(), 857u);
        }
        dbtest::writeFile(marked / "ALUM.MDX", good);
    }
}

}  // namespace
