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

}  // namespace
