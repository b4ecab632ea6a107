// Cursors: navigation, several cursors on one table, filters, key lookups and
// multi-field orders.
#include "dbase/dbase.h"
#include "dbase/mdx.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using dbtest::Fila;
using dbtest::TempDir;
using dbtest::walk;
using Recs = std::vector<std::uint32_t>;

// Each test gets a fresh temporary directory holding table alum with five rows, which become
// records 1 to 5 in the listed order. The expected record lists below are traced from them: for
// example, N is 5, 3, 4, 1, 2 for records 1 to 5, so N order walks 4, 5, 2, 3, 1.
class CursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dbase::createTable(dir.path(), "alum", dbtest::alumDef());
        // This cursor only lives until the end of SetUp, so each test starts with cursors of its
        // own.
        dbase::Cursor c(dir.path(), "alum");
        dbtest::addRows(c, {{5, "Eva", "1A", 7.5, false},
                            {3, "Ana", "1B", 5, true},
                            {4, "Luis", "1A", 5, false},
                            {1, "ana", "1B", 9.25, false},
                            {2, "Bea", "1A", -1, true}});
    }
    // The fixture constructs this member before SetUp runs, so dir.path() already names the
    // directory there.
    TempDir dir;
};

TEST_F(CursorTest, NavigationFlagsPositionsAndBookmarks)
{
    dbase::Cursor c(dir.path(), "alum");
    EXPECT_EQ(c.recNo(), 1u);  // opened on the first row
    EXPECT_TRUE(c.bof());
    EXPECT_FALSE(c.eof());
    EXPECT_EQ(walk(c), (Recs{1, 2, 3, 4, 5}));
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.recNo(), 5u);  // stays on the last row
    c.prior();
    EXPECT_EQ(c.recNo(), 4u);
    EXPECT_FALSE(c.eof());
    // position counts from zero in the current order: record 4 is the fourth row, so its position
    // is 3.
    EXPECT_EQ(c.position(), 3u);
    c.first();
    // prior on the first row does not move the cursor; it only sets bof.
    c.prior();
    EXPECT_TRUE(c.bof());
    EXPECT_EQ(c.recNo(), 1u);
    // moveTo takes a position, not a record number: position 2 is record 3, and the bookmark check
    // below confirms that.
    c.moveTo(2);
    const auto mark = c.bookmark();
    c.last();
    EXPECT_TRUE(c.eof());
    ASSERT_TRUE(c.gotoBookmark(mark));
    EXPECT_EQ(c.recNo(), 3u);
    // Removing the bookmarked row makes the bookmark unreachable and moves the cursor forward, not
    // back.
    c.remove();
    EXPECT_EQ(c.recNo(), 4u);  // the next visible row
    EXPECT_FALSE(c.gotoBookmark(mark));
    EXPECT_EQ(c.recordCount(), 4u);

    // Deleting every row from the first one ends at eof on an empty table.
    c.first();
    // Each remove advances to the following row, so the loop ends only when no visible row is
    // left.
    while (!c.eof())
        c.remove();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.recNo(), 0u);
    EXPECT_EQ(c.getString("NOMBRE"), "");
    EXPECT_THROW(c.edit(), dbase::Error);
}

TEST_F(CursorTest, CursorsSeeEachOthersPostsAndDeletions)
{
    dbase::Cursor a(dir.path(), "alum");
    dbase::Cursor b(dir.path(), "alum");
    b.setTag("N");
    std::vector<std::uint64_t> seen;
    // The listener fires once for each change made through a: the append, the key edit and the
    // removal, so three in all.
    const int id = b.addChangeListener([&] { seen.push_back(b.version()); });
    const auto v0 = b.version();

    a.append();
    a.setInt("N", 0);
    a.setString("NOMBRE", "Zoe");
    a.post();
    EXPECT_EQ(a.recNo(), 6u);
    EXPECT_EQ(b.recordCount(), 6u);
    // Record 6 has N 0, so it leads the N order, which b sees without reopening.
    EXPECT_EQ(walk(b), (Recs{6, 4, 5, 2, 3, 1}));

    // b sits on record 2; a changes its key and deletes the row after it.
    b.moveTo(3);
    ASSERT_EQ(b.recNo(), 2u);
    // Cursor a has no tag, so position 1 is record 2, the row b sits on; its N goes from 3 to 9.
    a.moveTo(1);
    a.edit();
    a.setInt("N", 9);
    a.post();
    EXPECT_EQ(b.getInt("N"), 9);
    EXPECT_EQ(b.recNo(), 2u);
    b.next();
    EXPECT_TRUE(b.eof());  // record 2 is now last in N order
    b.first();
    // The N order is now 6, 4, 5, 3, 1, 2, so position 2 is record 5.
    b.moveTo(2);
    ASSERT_EQ(b.recNo(), 5u);
    // In record order, position 4 is record 5, the same row b is on.
    a.moveTo(4);  // record 5 in record order
    ASSERT_EQ(a.recNo(), 5u);
    a.remove();
    EXPECT_EQ(b.recNo(), 5u);  // not moved until it navigates
    b.next();
    EXPECT_EQ(b.recNo(), 3u);  // the row after the deleted one: N 3
    // N values after the changes: record 6 has 0, record 4 has 1, record 3 has 4, record 1 has 5
    // and record 2 has 9.
    EXPECT_EQ(walk(b), (Recs{6, 4, 3, 1, 2}));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_GT(b.version(), v0);
    // Once the listener is removed, the later post below leaves seen at three entries.
    b.removeChangeListener(id);
    a.first();
    a.edit();
    a.setString("NOMBRE", "Eve");
    a.post();
    EXPECT_EQ(seen.size(), 3u);

    // An edit in progress only writes the fields it set.
    b.first();
    ASSERT_EQ(b.recNo(), 6u);
    b.edit();
    b.setString("GRUPO", "2C");
    a.last();
    a.edit();
    a.setString("NOMBRE", "Zoa");
    a.post();
    ASSERT_EQ(a.recNo(), 6u);
    // b posts only GRUPO, so the NOMBRE that a posted on record 6 in the meantime survives.
    b.post();
    EXPECT_EQ(b.getString("NOMBRE"), "Zoa");
    EXPECT_EQ(b.getString("GRUPO"), "2C");
}

TEST_F(CursorTest, PostedRowStaysCurrentOrGivesWayWhenFilteredOut)
{
    dbase::Cursor c(dir.path(), "alum");
    c.setTag("NOMBRE");
    c.setFilter({{"GRUPO", std::string("1A")}});
    // GRUPO 1A keeps records 1, 3 and 5; sorted by name, Bea comes before Eva and Luis.
    EXPECT_EQ(walk(c), (Recs{5, 1, 3}));  // Bea, Eva, Luis
    c.first();
    c.edit();
    c.setString("NOMBRE", "Xavi");
    c.post();
    // Xavi still passes the filter, so the row stays current; it now sorts last of three.
    EXPECT_EQ(c.recNo(), 5u);
    EXPECT_EQ(c.position(), 2u);
    c.first();
    ASSERT_EQ(c.recNo(), 1u);
    c.edit();
    c.setString("GRUPO", "1B");
    c.post();
    // Record 1 no longer passes the filter, so the cursor moves to the row that followed it in the
    // view.
    EXPECT_EQ(c.recNo(), 3u);  // the row that follows Eva: Luis
    c.next();
    EXPECT_EQ(c.recNo(), 3u);  // an "edit, post, next" loop does not skip it
    EXPECT_EQ(walk(c), (Recs{3, 5}));
    // Such a loop changing the filtered field visits every row once.
    std::vector<std::uint32_t> visited;
    // Every post removes the row from the view and moves the cursor on, yet next does not advance
    // again, so records 3 and 5 are each visited once.
    for (c.first(); !c.eof(); c.next()) {
        visited.push_back(c.recNo());
        c.edit();
        c.setString("GRUPO", "1C");
        c.post();
    }
    EXPECT_EQ(visited, (Recs{3, 5}));
    EXPECT_TRUE(c.isEmpty());
    c.setFilter({{"GRUPO", std::string("1C")}});
    EXPECT_EQ(walk(c), (Recs{3, 5}));
    // Moving away posts a pending edit.
    c.first();
    c.edit();
    c.setString("NOMBRE", "Luisa");
    // append posts the pending Luisa edit first; cancel then discards only the appended row.
    c.append();
    c.cancel();
    c.first();
    c.edit();
    // next in Edit state posts the edit and returns the cursor to Browse.
    c.next();
    EXPECT_EQ(c.state(), dbase::Cursor::State::Browse);
    c.first();
    EXPECT_EQ(c.getString("NOMBRE"), "Luisa");
    c.edit();
    c.setString("NOMBRE", "Nadie");
    // cancel drops the unposted change, so the field reads back its posted value.
    c.cancel();
    EXPECT_EQ(c.getString("NOMBRE"), "Luisa");
}

TEST_F(CursorTest, FiltersOnTextNumbersAndTruth)
{
    dbase::Cursor c(dir.path(), "alum");
    struct Caso {
        dbase::Filter filter;
        Recs want;
    };
    using Op = dbase::Condition::Op;
    const std::vector<Caso> casos = {
        {{{"NOMBRE", std::string("Ana")}}, {2}},  // exact, letter case included
        {{{"nombre", std::string("ana ")}}, {4}},  // trailing blanks ignored
        {{{"GRUPO", std::string("1A")}, {"REPITE", true}}, {5}},
        {{{"NOTA", 5.0}}, {2, 3}},
        {{{"NOTA", std::string("5")}}, {2, 3}},
        {{{"N", 3.0, Op::NotEqual}, {"GRUPO", std::string("1B"), Op::NotEqual}}, {1, 3, 5}},
        {{{"REPITE", false}}, {1, 3, 4}},
        {{{"NOMBRE", std::string("日本")}}, {}},  // cannot be in the file
        {{{"NOMBRE", std::string("日本"), Op::NotEqual}}, {1, 2, 3, 4, 5}},
        {{{"GRUPO", std::string("")}}, {}},
    };
    for (const Caso& k : casos) {
        c.setFilter(k.filter);
        EXPECT_EQ(walk(c), k.want) << k.filter.front().field;
        // recordCount counts only the rows that pass the filter.
        EXPECT_EQ(c.recordCount(), k.want.size());
    }
    c.clearFilter();
    EXPECT_EQ(c.recordCount(), 5u);
    // An unknown field throws, and the filter in effect before the call, here none, still applies.
    EXPECT_THROW(c.setFilter({{"NADA", 1.0}}), dbase::Error);
    EXPECT_EQ(c.recordCount(), 5u);
}

TEST_F(CursorTest, FindKeyIsExactOnCharacterNumericAndDescendingTags)
{
    dbase::Cursor c(dir.path(), "alum");
    EXPECT_THROW(c.findKey("Ana"), dbase::Error);  // no active tag
    // Tag names are matched regardless of case and reported in upper case.
    c.setTag("nombre");
    EXPECT_EQ(c.tag(), "NOMBRE");
    ASSERT_TRUE(c.findKey("ana"));
    EXPECT_EQ(c.recNo(), 4u);
    ASSERT_TRUE(c.findKey("Ana"));
    EXPECT_EQ(c.recNo(), 2u);
    // findKey wants the whole key: neither a prefix nor a longer text matches, and a failed lookup
    // leaves the cursor where it was.
    EXPECT_FALSE(c.findKey("An"));
    EXPECT_FALSE(c.findKey("Anastasia Pérez"));
    EXPECT_EQ(c.recNo(), 2u);  // stays
    c.setTag("N");
    ASSERT_TRUE(c.findKey(4.0));
    EXPECT_EQ(c.recNo(), 3u);
    // On a numeric tag a text key is read as a number: "1" finds N 1, which is record 4.
    ASSERT_TRUE(c.findKey("1"));
    EXPECT_EQ(c.recNo(), 4u);
    EXPECT_FALSE(c.findKey(4.5));
    // NOTAD runs from high NOTA to low: 9.25 (record 4), 7.5 (record 1), 5 (record 2), 5 (record
    // 3), then -1 (record 5).
    c.setTag("NOTAD");
    ASSERT_TRUE(c.findKey(5.0));
    EXPECT_EQ(c.recNo(), 2u);  // equal keys in record order
    c.next();
    EXPECT_EQ(c.recNo(), 3u);
    // REPITE false hides records 2 and 5, so the first visible NOTA 5 is record 3.
    c.setFilter({{"REPITE", false}});
    ASSERT_TRUE(c.findKey(5.0));
    EXPECT_EQ(c.recNo(), 3u);  // the first visible one
    EXPECT_EQ(walk(c), (Recs{4, 1, 3}));
    c.setTag("");
    EXPECT_EQ(walk(c), (Recs{1, 3, 4}));
}

TEST_F(CursorTest, MultiFieldOrderUsesCollationAndNumbers)
{
    dbase::Cursor c(dir.path(), "alum");
    // Group 1A sorted by NOTA gives -1 (record 5), 5 (record 3), 7.5 (record 1); group 1B gives 5
    // (record 2), 9.25 (record 4).
    c.setOrder({"GRUPO", "NOTA", "NOMBRE"});
    EXPECT_EQ(walk(c), (Recs{5, 3, 1, 2, 4}));
    c.setOrder({"NOTA"});
    // The tie at 5 is broken by record number: 2 before 3.
    EXPECT_EQ(walk(c), (Recs{5, 2, 3, 1, 4}));  // -1 first: numbers by value
    c.setOrder({"NOMBRE"});
    EXPECT_EQ(walk(c), (Recs{4, 2, 5, 1, 3}));  // ana, Ana, Bea, Eva, Luis: the Spanish collation
    // Posts keep the order.
    c.first();
    c.edit();
    c.setString("NOMBRE", "Zz");
    // The renamed row moves to the end of the name order, where last finds it.
    c.post();
    c.last();
    EXPECT_EQ(c.getString("NOMBRE"), "Zz");
    EXPECT_THROW(c.setOrder({"NADA"}), dbase::Error);
}

// Views kept up to date change by change must equal views built afresh.
TEST(CursorGrande, ViewsFollowRandomChangesOfAnotherCursor)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    dbase::Cursor w(dir.path(), "alum");
    // A fixed seed keeps the random table and the random changes the same on every run.
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i)
        dbtest::addRows(w, {{int(rng() % 50), "n" + std::to_string(rng() % 30), rng() % 2 ? "1A" : "1B",
                             double(rng() % 20)}});
    struct Vista {
        std::string tag;
        std::vector<std::string> order;
        dbase::Filter filter;
    };
    // The five views cover a plain tag, a descending tag with a filter, a multi-field order, a
    // filter alone, and a tag with a NotEqual filter.
    const std::vector<Vista> vistas = {{"N", {}, {}},
                                       {"NOTAD", {}, {{"GRUPO", std::string("1A")}}},
                                       {"", {"GRUPO", "NOMBRE"}, {}},
                                       {"", {}, {{"REPITE", true}}},
                                       {"NOMBRE", {}, {{"N", 7.0, dbase::Condition::Op::NotEqual}}}};
    // A non-empty field list takes precedence over the tag, and the filter is applied after the
    // order.
    auto open = [&](const Vista& v) {
        auto c = std::make_unique<dbase::Cursor>(dir.path(), "alum");
        if (!v.order.empty())
            c->setOrder(v.order);
        else
            c->setTag(v.tag);
        if (!v.filter.empty())
            c->setFilter(v.filter);
        return c;
    };
    std::vector<std::unique_ptr<dbase::Cursor>> vivas;
    for (const Vista& v : vistas)
        vivas.push_back(open(v));
    // Each round makes between one and eight random changes through w, namely removals, appends or
    // four-field edits; then every live view must walk exactly like a newly opened one.
    for (int round = 0; round < 60; ++round) {
        const int changes = 1 + int(rng() % 8);
        for (int k = 0; k < changes; ++k) {
            // w has no tag, so the random position picks a random row in record order.
            w.moveTo(rng() % w.recordCount());
            switch (rng() % 6) {
            case 0: w.remove(); break;
            case 1: dbtest::addRows(w, {{int(rng() % 50), "m", "1A", 1.0, true}}); break;
            default:
                w.edit();
                w.setInt("N", int(rng() % 50));
                w.setDouble("NOTA", double(rng() % 20));
                w.setString("GRUPO", rng() % 2 ? "1A" : "1B");
                w.setBool("REPITE", rng() % 2);
                w.post();
            }
        }
        for (std::size_t i = 0; i < vistas.size(); ++i) {
            auto fresh = open(vistas[i]);
            ASSERT_EQ(walk(*vivas[i]), walk(*fresh)) << "vista " << i << " ronda " << round;
        }
    }
}

TEST(CursorGrande, ManyAppendsAndEditsKeepEveryOrderExact)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    dbase::Cursor w(dir.path(), "alum");
    dbase::Cursor r(dir.path(), "alum");
    r.setTag("NOTAD");
    std::mt19937 rng(7);
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        w.append();
        w.setInt("N", int(rng() % 500));
        w.setString("NOMBRE", "n" + std::to_string(rng() % 1000));
        // NOTA takes two-decimal values from -5 to 14.99, giving many distinct keys and a fair
        // number of ties.
        w.setDouble("NOTA", double(int(rng() % 2000)) / 100.0 - 5);
        w.post();
        // Resetting r every 500 appends keeps a reader positioned on NOTAD while that tag grows.
        if (i % 500 == 0)
            r.first();  // a reader in the middle of it
    }
    // Edit keys while walking in the order of another tag.
    w.setTag("N");
    int edited = 0;
    // Only NOTA changes, and it is not the key of tag N, so the walk in N order keeps going; N
    // multiples of 7 among 0 to 499 give well over 100 edits for 3000 rows.
    for (w.first(); !w.eof(); w.next())
        if (w.getInt("N") % 7 == 0) {
            w.edit();
            w.setDouble("NOTA", w.getDouble("NOTA") + 1);
            w.post();
            ++edited;
        }
    EXPECT_GT(edited, 100);
    // checkOrder pairs each value with its record number and compares the walk with a sort by
    // value, descending when desc is set, then by record, so both the order and the tie-break are
    // checked.
    auto checkOrder = [&](dbase::Cursor& c, const std::string& field, bool desc) {
        std::vector<std::pair<double, std::uint32_t>> got;
        for (c.first(); !c.eof(); c.next())
            got.emplace_back(c.getDouble(field), c.recNo());
        EXPECT_EQ(got.size(), std::size_t(n));
        auto sorted = got;
        std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return desc ? a.first > b.first : a.first < b.first;
            return a.second < b.second;
        });
        EXPECT_EQ(got, sorted) << field;
    };
    checkOrder(r, "NOTA", true);
    checkOrder(w, "N", false);
    // After flushAll, the tag read straight from ALUM.MDX must list the same records as r's walk.
    dbase::flushAll();
    const auto tags = dbase::mdx::readMdx(dir / "ALUM.MDX").tags;
    const auto notad = std::find_if(tags.begin(), tags.end(), [](const auto& t) { return t.info.name == "NOTAD"; });
    ASSERT_NE(notad, tags.end());
    std::vector<std::uint32_t> mine;
    for (r.first(); !r.eof(); r.next())
        mine.push_back(r.recNo());
    EXPECT_EQ(notad->records, mine);
}

}  // namespace
