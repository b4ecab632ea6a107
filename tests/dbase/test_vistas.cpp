// Values read as views and fields reached by number: the same values as
// getString, getInt and getBool, for fields of every width.
#include "dbase/dbase.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dbtest::TempDir;

TEST(FieldViews, ViewsAndFieldNumbersGiveTheValuesOfTheNames)
{
    TempDir dir;
    dbase::TableDef def;
    def.fields = {dbase::charField("C1", 1),  dbase::charField("C2", 2),      dbase::charField("C4", 4),
                  dbase::charField("C7", 7),  dbase::charField("NOMBRE", 10), dbase::smallIntField("N"),
                  dbase::logicalField("L")};
    dbase::createTable(dir.path(), "vistas", def);
    struct Fila {
        std::vector<std::string> texts;  // C1, C2, C4, C7, NOMBRE
        long long n;
        bool l;
    };
    const std::vector<Fila> filas = {
        {{"A", "AB", "ABC", "ABCDEFG", "JOSÉ MARÍA"}, 5, true},
        {{"", " B", "A B", "  X", "EVA"}, -12, false},
        {{"Z", "", "ABCD", "AB  CD", "PEÑA LÓPEZ, ANA"}, 0, true},
        {{"", "", "", "", ""}, 7, false},
    };
    {
        dbase::Cursor c(dir.path(), "vistas");
        for (const Fila& f : filas) {
            c.append();
            for (int i = 0; i < 5; ++i)
                c.setString(i, f.texts[std::size_t(i)]);
            c.setInt(5, f.n);
            c.setBool(6, f.l);
            c.post();
        }
    }
    const std::vector<std::vector<std::string>> expected = {
        {"A", "AB", "ABC", "ABCDEFG", "JOSÉ MARÍA", "5", "T"},
        {"", " B", "A B", "  X", "EVA", "-12", "F"},
        {"Z", "", "ABCD", "AB  CD", "PEÑA LÓPEZ", "0", "T"},
        {"", "", "", "", "", "7", "F"},
    };
    const std::vector<long long> numbers = {5, -12, 0, 7};
    const std::vector<bool> truths = {true, false, true, false};
    dbase::Cursor c(dir.path(), "vistas", dbase::OpenMode::ReadOnly);
    std::size_t row = 0;
    for (c.first(); !c.eof(); c.next(), ++row) {
        ASSERT_LT(row, expected.size());
        for (int f = 0; f < 7; ++f) {
            EXPECT_EQ(c.getView(f), expected[row][std::size_t(f)]) << "fila " << row << ", campo " << f;
            EXPECT_EQ(c.getString(c.fields()[std::size_t(f)].name), expected[row][std::size_t(f)]);
        }
        EXPECT_EQ(c.getView("NOMBRE"), expected[row][4]);
        EXPECT_EQ(c.getInt(5), numbers[row]);
        EXPECT_EQ(c.getBool(6), truths[row]);
    }
    EXPECT_EQ(row, 4u);
    EXPECT_THROW(c.getView(7), dbase::Error);
    EXPECT_THROW(c.getInt(-1), dbase::Error);
}

// A view of a row of plain letters, then the row changed to hold accented
// letters (through another cursor, or in this cursor's edit buffer): the views
// give the new text in UTF-8, not the bytes of the file.
TEST(FieldViews, AViewFollowsTheRowWhenItsTextChanges)
{
    TempDir dir;
    dbase::TableDef def;
    def.fields = {dbase::charField("C4", 4), dbase::charField("NOMBRE", 12)};
    dbase::createTable(dir.path(), "cambios", def);
    dbase::Cursor a(dir.path(), "cambios");
    a.append();
    a.setString(0, "ABC");
    a.setString(1, "PENA");
    a.post();
    a.first();
    ASSERT_EQ(a.getView(1), "PENA");
    ASSERT_EQ(a.getView(0), "ABC");

    dbase::Cursor b(dir.path(), "cambios");
    b.first();
    b.edit();
    b.setString(0, "ÑU");
    b.setString(1, "PEÑA");
    b.post();
    EXPECT_EQ(a.getView(1), "PEÑA");
    EXPECT_EQ(a.getView(0), "ÑU");

    b.edit();
    b.setString(0, "AB");
    b.setString(1, "ANA");
    b.post();
    EXPECT_EQ(a.getView(1), "ANA");

    a.edit();
    a.setString(1, "MARÍA");
    EXPECT_EQ(a.getView(1), "MARÍA");
    EXPECT_EQ(a.getView(0), "AB");
    a.cancel();
    EXPECT_EQ(a.getView(1), "ANA");
}

}  // namespace
