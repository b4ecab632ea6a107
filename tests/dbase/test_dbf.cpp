// The .dbf file as other programs see it: everything but the fields set stays
// as it was, and damaged or hostile files give a clear error instead of a crash.
#include "dbase/dbase.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbtest::TempDir;

// One field descriptor given to buildDbf.
struct Campo {
    std::string name;
    char type;
    int width;
    int decimals = 0;
};

// A table as another program writes it: old date, its own language byte,
// garbage in the reserved descriptor bytes.
std::string buildDbf(const std::vector<Campo>& fields, const std::vector<std::string>& rows, std::uint8_t version = 0x03,
                     std::uint8_t language = 0x57)
{
    // The record length is one deletion-flag byte plus the field widths, and the header is 32
    // bytes plus 32 per field plus one terminator byte; for kCampos that is 1+5+10+6+4 = 26 and
    // 32+128+1 = 161.
    int rl = 1;
    for (const Campo& f : fields)
        rl += f.width;
    const int hl = 32 + 32 * int(fields.size()) + 1;
    std::string b(std::size_t(hl), '\0');
    b[0] = char(version);
    b[1] = char(99);  // 1999-05-06
    b[2] = 5;
    b[3] = 6;
    // Only the low byte of the row count is written; bytes 5 to 7 stay zero.
    b[4] = char(rows.size());
    // The header and record lengths are little-endian 16-bit values at offsets 8 and 10.
    b[8] = char(hl & 0xFF);
    b[9] = char(hl >> 8);
    b[10] = char(rl & 0xFF);
    b[11] = char(rl >> 8);
    b[29] = char(language);
    std::size_t at = 32;
    for (const Campo& f : fields) {
        // The rest of each descriptor stays zero except the type, width, decimals and the bytes 12
        // and 13, which are filled with nonzero values that must survive a rewrite.
        b.replace(at, f.name.size(), f.name);
        b[at + 11] = f.type;
        b[at + 12] = char(0xAB);
        b[at + 13] = char(0xCD);
        b[at + 16] = char(f.width);
        b[at + 17] = char(f.decimals);
        at += 32;
    }
    // The descriptor list ends with a carriage return at offset hl - 1.
    b[at] = '\r';
    for (const std::string& r : rows) {
        EXPECT_EQ(int(r.size()), rl);
        b += r;
    }
    // 0x1A marks the end of the data.
    b += '\x1A';
    return b;
}

// Today as the header's date bytes: years since 1900, month, day.
std::string today()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_mon counts months from zero, hence the +1.
    return {char(tm.tm_year), char(tm.tm_mon + 1), char(tm.tm_mday)};
}

const std::vector<Campo> kCampos = {{"EXPED", 'C', 5}, {"NOMBRE", 'C', 10}, {"EXTRA", 'C', 6}, {"NUM", 'N', 4}};

std::string fila(char flag, const std::string& exped, const std::string& nombre, const std::string& extra,
                 const std::string& num)
{
    // Text fields are padded with blanks on the right; the numeric field is right-aligned in its
    // four bytes.
    auto pad = [](std::string s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
    return std::string(1, flag) + pad(exped, 5) + pad(nombre, 10) + pad(extra, 6) + std::string(4 - num.size(), ' ') +
           num;
}

std::vector<std::string> kFilas()
{
    // The second row carries the deletion mark, and the first row's EXTRA has bytes above 0x7F
    // that must be kept unchanged.
    return {fila(' ', "0001", "Ana", "\xE9l\xF1o", "12"), fila('*', "0002", "Borrada", "zzzzzz", "-3"),
            fila(' ', "0003", "Carlos", "keep!!", "7")};
}

TEST(Dbf, OnlyTheFieldsSetChangeAndTheRestOfTheFileStays)
{
    TempDir dir;
    const std::string original = buildDbf(kCampos, kFilas());
    dbtest::writeFile(dir / "alumnost.DBF", original);
    {
        dbase::Cursor c(dir.path(), "ALUMNOST");
        EXPECT_EQ(dbtest::walk(c), (std::vector<std::uint32_t>{1, 3}));  // the deleted row is hidden
        EXPECT_EQ(c.getString("EXTRA"), "keep!!");
    }
    EXPECT_EQ(dbtest::readFile(dir / "alumnost.DBF"), original);  // reading writes nothing

    std::string expected = original;
    {
        dbase::Cursor c(dir.path(), "alumnost");
        c.last();
        c.edit();
        c.setString("NOMBRE", "Carla");
        // The failed set throws while the edit is still pending, and the cursor is destroyed
        // without a post.
        EXPECT_THROW(c.setString("REPITE", "T"), dbase::Error);  // not in this table
    }
    // The error above left the row unposted; the cursor's end cancelled it.
    EXPECT_EQ(dbtest::readFile(dir / "alumnost.DBF"), original);
    {
        dbase::Cursor c(dir.path(), "alumnost");
        c.last();
        c.edit();
        c.setString("NOMBRE", "Carla");
        c.post();
    }
    const std::string now = dbtest::readFile(dir / "alumnost.DBF");
    const std::size_t hl = dbtest::le16(original, 8), rl = dbtest::le16(original, 10);
    // The third row's NOMBRE starts after two whole rows, its flag byte and the 5-byte EXPED: hl +
    // 2*rl + 6.
    expected.replace(hl + 2 * rl + 6, 10, "Carla     ");
    // Bytes 1 to 3 hold the date.
    expected.replace(1, 3, today());  // the date of the last change
    EXPECT_EQ(now, expected);

    {
        dbase::Cursor c(dir.path(), "alumnost");
        c.append();
        c.setString("EXPED", "0004");
        c.setInt("NUM", -999);
        c.post();
        EXPECT_EQ(c.recNo(), 4u);
    }
    const std::string appended = dbtest::readFile(dir / "alumnost.DBF");
    // The append adds exactly one record and sets the count byte to 4; everything up to the end of
    // the third row is unchanged, and the new row ends in 0x1A again.
    EXPECT_EQ(appended.size(), expected.size() + rl);
    EXPECT_EQ(appended.substr(0, 4), expected.substr(0, 4));
    EXPECT_EQ(appended[4], 4);
    EXPECT_EQ(appended.substr(5, hl + 3 * rl - 5), expected.substr(5, hl + 3 * rl - 5));
    EXPECT_EQ(appended.substr(hl + 3 * rl), fila(' ', "0004", "", "", "-999") + "\x1A");
}

TEST(Dbf, CodePageOfTheLanguageByte)
{
    TempDir dir;
    const std::string row = std::string(" ") + "\xA4\x82" + "\x90" + "  ";  // ñé É in cp437/cp850
    // Language bytes 0x1B and 0x37 decode the bytes as DOS code pages; 0x57 and 0x00 read them as
    // code page 1252, where 0x90 has no character and comes through as U+0090.
    for (const auto& [lang, text] : std::vector<std::pair<std::uint8_t, std::string>>{
             {0x1B, "ñéÉ"}, {0x37, "ñéÉ"}, {0x57, "¤‚\u0090"}, {0x00, "¤‚\u0090"}}) {
        SCOPED_TRACE(int(lang));
        dbtest::writeFile(dir / "T.DBF", buildDbf({{"A", 'C', 5}}, {row}, 0x03, lang));
        dbase::Cursor c(dir.path(), "t");
        c.first();
        EXPECT_EQ(c.getString("A"), text);
        c.edit();
        c.setString("A", "€Ñandú");  // cut to five characters of the file
        c.post();
        // The DOS code pages have no byte for €, so it is written as '?'; either way only five
        // characters fit.
        EXPECT_EQ(c.getString("A"), lang == 0x1B || lang == 0x37 ? "?Ñand" : "€Ñand");
    }
}

TEST(Dbf, TruncatedLastRowOpensReadOnlyWithTheWholeRows)
{
    TempDir dir;
    std::string b = buildDbf(kCampos, kFilas());
    // Cutting ten bytes removes the 0x1A and the end of the third row; of the two whole rows, the
    // second is deleted, so only record 1 shows.
    b.resize(b.size() - 10);  // the third row is cut
    dbtest::writeFile(dir / "T.DBF", b);
    dbase::Cursor c(dir.path(), "t");
    EXPECT_TRUE(c.readOnly());
    EXPECT_EQ(dbtest::walk(c), (std::vector<std::uint32_t>{1}));
    try {
        c.append();
        c.post();
        FAIL() << "written";
    } catch (const dbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find("está dañado"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dbtest::readFile(dir / "T.DBF"), b);
}

TEST(Dbf, DamagedHeadersThrowNamingTheFile)
{
    TempDir dir;
    const std::string good = buildDbf(kCampos, kFilas());
    const std::size_t hl = dbtest::le16(good, 8);
    struct Caso {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Each case damages a copy of the good file in one place, for example: a high byte of 0x7F in
    // the header length points past the file, a record length one larger disagrees with the field
    // widths, and NUM gets 4 decimals in a width of 4; opening must throw an error naming
    // MALA.DBF.
    const std::vector<Caso> casos = {
        {"too short", [](std::string& b) { b.resize(20); }},
        {"header beyond file", [](std::string& b) { b[9] = char(0x7F); }},
        {"header too short", [](std::string& b) { b[8] = 40; b[9] = 0; }},
        {"record length", [](std::string& b) { b[10] = char(b[10] + 1); }},
        {"record length zero", [](std::string& b) { b[10] = 0; b[11] = 0; }},
        {"unknown type", [](std::string& b) { b[32 + 11] = 'X'; }},
        {"width zero", [](std::string& b) { b[32 + 16] = 0; }},
        {"decimals", [](std::string& b) { b[32 + 3 * 32 + 17] = 4; }},
        {"duplicate name", [](std::string& b) { b.replace(32 + 32, 6, std::string("EXPED\0", 6)); }},
        {"FoxPro version", [](std::string& b) { b[0] = 0x30; }},
        {"dBASE 7 version", [](std::string& b) { b[0] = 0x04; }},
        {"no fields", [hl](std::string& b) { b[32] = '\r'; (void)hl; }},
        {"name with control bytes", [](std::string& b) { b[32] = '\x01'; }},
        // A header length that disagrees with the field list would read every row shifted.
        {"header length one short", [](std::string& b) { b[8] = char(b[8] - 1); }},
        {"header length one long", [](std::string& b) { b[8] = char(b[8] + 1); }},
        {"row without deletion mark", [hl](std::string& b) { b[hl] = 'X'; }},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.what);
        std::string b = good;
        k.damage(b);
        dbtest::writeFile(dir / "MALA.DBF", b);
        try {
            dbase::Cursor c(dir.path(), "mala");
            FAIL() << "opened";
        } catch (const dbase::Error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("El fichero " + (dir / "MALA.DBF").string() + " está dañado: "), std::string::npos) << m;
        }
    }
    // A hostile count only leaves the rows present.
    std::string b = good;
    // A row count of 0xFFFFFFFF goes far beyond the rows present: the cursor shows the whole rows
    // and refuses writes.
    b[4] = b[5] = b[6] = b[7] = char(0xFF);
    dbtest::writeFile(dir / "MALA.DBF", b);
    dbase::Cursor c(dir.path(), "mala");
    EXPECT_EQ(dbtest::walk(c), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_TRUE(c.readOnly());
}

TEST(Dbf, DamagedIndexOrMemoGivesAnError)
{
    TempDir dir;
    dbase::createTable(dir.path(), "t", dbtest::alumDef(true));
    {
        dbase::Cursor c(dir.path(), "t");
        dbtest::addRows(c, {{1, "a", "", 1}});
        c.edit();
        c.setString("OBS", "texto");
        c.post();
    }
    const std::string dbf = dbtest::readFile(dir / "T.DBF");
    const std::string dbt = dbtest::readFile(dir / "T.DBT");
    const std::size_t hl = dbtest::le16(dbf, 8), rl = dbtest::le16(dbf, 10);
    // The test takes the last ten bytes of the first row as the OBS memo block number.
    const std::size_t ptr = hl + rl - 10;

    // An index that cannot be read: the rows can, but nothing is written.
    const std::string badIndex(3000, '\x07');
    dbtest::writeFile(dir / "T.MDX", badIndex);
    {
        dbase::Cursor c(dir.path(), "t");
        EXPECT_TRUE(c.readOnly());
        EXPECT_TRUE(c.tagNames().empty());
        EXPECT_EQ(c.getString("NOMBRE"), "a");
        try {
            c.append();
            FAIL() << "appended";
        } catch (const dbase::Error& e) {
            const std::string m = e.what();
            EXPECT_EQ(m.rfind("La tabla T no se puede modificar: ", 0), 0u) << m;
            EXPECT_NE(m.find((dir / "T.MDX").string()), std::string::npos) << m;
        }
    }
    EXPECT_EQ(dbtest::readFile(dir / "T.MDX"), badIndex);
    EXPECT_EQ(dbtest::readFile(dir / "T.DBF"), dbf);
    std::filesystem::remove(dir / "T.MDX");

    struct Caso {
        const char* what;
        std::string pointer;
        std::string memo;
    };
    std::string hugeLength = dbt;
    // Bytes 4 and 7 of the block at offset 512 are raised so that the length stored there becomes
    // huge.
    hugeLength[512 + 4] = char(0xFF);
    hugeLength[512 + 7] = char(0x7F);
    // Each bad pointer or memo is only detected when OBS is read; NOMBRE in the same row still
    // reads normally.
    for (const Caso& k : {Caso{"beyond the file", "       900", dbt}, Caso{"not a number", "  12ab    ", dbt},
                          Caso{"length", "         1", hugeLength}}) {
        SCOPED_TRACE(k.what);
        std::string b = dbf;
        b.replace(ptr, 10, k.pointer);
        dbtest::writeFile(dir / "T.DBF", b);
        dbtest::writeFile(dir / "T.DBT", k.memo);
        dbase::Cursor c(dir.path(), "t");
        c.first();
        EXPECT_EQ(c.getString("NOMBRE"), "a");
        try {
            c.getString("OBS");
            FAIL() << "read";
        } catch (const dbase::Error& e) {
            EXPECT_NE(std::string(e.what()).find("está dañado"), std::string::npos) << e.what();
        }
    }
}

// A disk that fills up in the middle of an append: the rows posted before it
// stay whole, the table opens again, and its index is rebuilt.
TEST(Dbf, FailedWriteLosesOnlyTheRowBeingPosted)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    const std::string empty = dbtest::readFile(dir / "ALUM.DBF");
    const std::size_t hl = dbtest::le16(empty, 8), rl = dbtest::le16(empty, 10);
    // In the child, SIGXFSZ is ignored so that writing past the size limit fails as an error
    // instead of killing the process. The limit of hl plus 10.5 rows lets ten appends complete and
    // the eleventh fail midway.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = rlim_t(hl + 10 * rl + rl / 2);
        struct rlimit r {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        int posted = 0;
        try {
            dbase::Cursor c(dir.path(), "alum");
            for (; posted < 100; ++posted)
                dbtest::addRows(c, {{posted, "fila" + std::to_string(posted), "1A", 1.0}});
        } catch (const dbase::Error& e) {
            const std::string m = e.what();
            // A different error text makes the child exit with 200, so the parent's check for 10
            // fails.
            if (m.rfind("No se puede escribir en el fichero " + (dir / "ALUM.DBF").string() + ": ", 0) != 0)
                ::_exit(200);
        }
        ::_exit(posted);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with the count of posted rows, which must be exactly the ten that fit.
    ASSERT_EQ(WEXITSTATUS(status), 10);
    // The reopened table is writable, keeps the ten whole rows, and both tags list all ten; the
    // next append becomes record 11.
    dbase::Cursor c(dir.path(), "alum");
    EXPECT_FALSE(c.readOnly());
    EXPECT_EQ(c.recordCount(), 10u);
    c.setTag("NOTAD");
    EXPECT_EQ(c.recordCount(), 10u);
    c.setTag("N");
    std::vector<std::uint32_t> want;
    for (std::uint32_t r = 1; r <= 10; ++r)
        want.push_back(r);
    EXPECT_EQ(dbtest::walk(c), want);
    c.last();
    EXPECT_EQ(c.getString("NOMBRE"), "fila9");
    dbtest::addRows(c, {{10, "otra", "1B", 2.0}});
    EXPECT_EQ(c.recNo(), 11u);
}

}  // namespace
