// Tables as a whole: creating, reading back every field kind, code-page text,
// numbers that do not fit, emptying, renaming, adding tags, the locks and the
// index kept in step with the rows.
#include "dbase/dbase.h"
#include "dbase/mdx.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbtest::TempDir;
using dbtest::walk;

// Runs f and returns the message of the dbase::Error it throws, or "(sin error)" when f returns
// normally. Any other exception type passes through to the test, so a wrong kind of failure is not
// hidden behind a message comparison.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const dbase::Error& e) {
        return e.what();
    }
    return "(sin error)";
}

TEST(Tabla, EveryFieldKindReadsBackAfterReopening)
{
    TempDir dir;
    // The table is created as "Alum", yet the checks below find ALUM.DBF, ALUM.MDX and ALUM.DBT in
    // upper case. The memo definition adds OBS as the seventh field.
    dbase::createTable(dir.path(), "Alum", dbtest::alumDef(true));
    // 700 bytes plus CR LF and a non-ASCII letter, so the memo read back must keep its full
    // length, the line break and the ñ intact.
    const std::string longMemo = std::string(700, 'x') + "\r\nfin ñ";
    {
        dbase::Cursor c(dir.path(), "alum");
        c.append();
        // The smallest value that still fits the six characters N takes in the row, as the record
        // bytes checked below show.
        c.setInt("N", -32768);
        c.setString("NOMBRE", "Peñalver Núñez");  // 14 characters, cut to 10 in the file
        c.setString("GRUPO", "1A");
        c.setDouble("HORAS", 3.25);
        c.setBool("REPITE", true);
        c.setDouble("NOTA", -0.5);
        c.setString("OBS", longMemo);
        c.post();
        c.append();
        c.setInt("N", 32767);
        // Neither Japanese character has a cp1252 byte, while € does; the readback shows how each
        // kind is stored.
        c.setString("NOMBRE", "日本 €");
        c.setDouble("HORAS", 1e6 + 0.125);
        c.setBool("REPITE", false);
        // A numeric field also takes text, which is parsed and then re-formatted to the field's
        // two decimals.
        c.setString("NOTA", "12.5");
        c.post();
        c.append();  // never written: blank
        c.post();
    }
    // A different spelling, with the extension included, finds the same table.
    dbase::Cursor c(dir.path(), "ALUM.DBF", dbase::OpenMode::ReadOnly);
    ASSERT_EQ(c.recordCount(), 3u);
    c.first();
    EXPECT_EQ(c.getInt("N"), -32768);
    // The cut is by characters, not UTF-8 bytes: ñ and ú each count as one because the file holds
    // one cp1252 byte for each, so the first 10 characters survive.
    EXPECT_EQ(c.getString("NOMBRE"), "Peñalver N");
    EXPECT_EQ(c.getString("GRUPO"), "1A");
    EXPECT_DOUBLE_EQ(c.getDouble("HORAS"), 3.25);
    EXPECT_TRUE(c.getBool("REPITE"));
    EXPECT_DOUBLE_EQ(c.getDouble("NOTA"), -0.5);
    // NOTA has width 8 and 2 decimals, so -0.5 reads back as the text "-0.50".
    EXPECT_EQ(c.getString("NOTA"), "-0.50");
    EXPECT_EQ(c.getString("OBS"), longMemo);
    c.next();
    EXPECT_EQ(c.getInt("N"), 32767);
    // Each character with no cp1252 byte comes back as '?', so "日本 €" becomes two question marks,
    // a space and the euro sign.
    EXPECT_EQ(c.getString("NOMBRE"), "?? €");
    EXPECT_DOUBLE_EQ(c.getDouble("HORAS"), 1000000.125);
    EXPECT_FALSE(c.getBool("REPITE"));
    // False and blank differ: F was written, so the logical is not blank.
    EXPECT_FALSE(c.isBlank("REPITE"));
    EXPECT_EQ(c.getString("NOTA"), "12.50");
    EXPECT_TRUE(c.isBlank("OBS"));
    c.next();
    // Every field of the row posted without values is blank, and the typed getters give 0, "" and
    // false for it.
    for (const char* f : {"N", "NOMBRE", "HORAS", "REPITE", "NOTA", "OBS"})
        EXPECT_TRUE(c.isBlank(f)) << f;
    EXPECT_EQ(c.getInt("N"), 0);
    EXPECT_EQ(c.getString("NOMBRE"), "");
    EXPECT_FALSE(c.getBool("REPITE"));

    // The bytes on disk: cp1252 text, right-justified numbers, T/F, a space-padded memo pointer.
    const std::string b = dbtest::readFile(dir / "ALUM.DBF");
    EXPECT_EQ(std::uint8_t(b[0]), 0x8B);
    EXPECT_EQ(std::uint8_t(b[28]), 1);
    EXPECT_EQ(std::uint8_t(b[29]), 0x59);
    // The header length at offset 8 and the record length at offset 10 place each row: row k
    // starts at hl + k*rl.
    const std::size_t hl = dbtest::le16(b, 8);
    const std::size_t rl = dbtest::le16(b, 10);
    // One leading byte per row, then the field widths in order: N 6, NOMBRE 10, GRUPO 2, HORAS 20,
    // REPITE 1, NOTA 8 and OBS 10, for 58 bytes.
    EXPECT_EQ(rl, 1u + 6 + 10 + 2 + 20 + 1 + 8 + 10);
    // The first row, byte for byte. It holds a space as the leading byte and N right-justified,
    // then ñ as the single byte 0xF1 and GRUPO. HORAS follows right-justified with four decimals,
    // then T, NOTA with two decimals, and the memo pointer 1 right-justified in ten characters.
    EXPECT_EQ(b.substr(hl, rl), " -32768Pe\xF1" "alver N1A              3.2500T   -0.50         1");
    // Offset 7 skips the second row's leading byte and its six N bytes to reach NOMBRE. It holds
    // two '?' bytes, a space, € as 0x80, then six spaces of padding.
    EXPECT_EQ(b.substr(hl + rl + 7, 10), "?? \x80      ");
    // The file is three rows after the header plus one final byte.
    EXPECT_EQ(b.size(), hl + 3 * rl + 1);
    EXPECT_EQ(b.back(), '\x1A');
    EXPECT_TRUE(std::filesystem::exists(dir / "ALUM.MDX"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ALUM.DBT"));
}

TEST(Tabla, NumbersAreCheckedAndFormatted)
{
    TempDir dir;
    dbase::createTable(dir.path(), "ALUM", dbtest::alumDef());
    dbase::Cursor c(dir.path(), "alum");
    c.append();
    // N holds six characters, so a seven-digit value is refused, with a message naming the field
    // and the table in upper case.
    EXPECT_EQ(errorOf([&] { c.setInt("N", 1234567); }), "El valor 1234567 no cabe en el campo N de la tabla ALUM");
    // The field is asked for as "n", yet the message says N: lookups ignore case and messages use
    // the stored name.
    EXPECT_EQ(errorOf([&] { c.setString("n", "doce"); }),
              "El texto «doce» no es un número válido para el campo N de la tabla ALUM");
    // 123456.5 with two decimals is "123456.50", nine characters for a width of 8.
    EXPECT_NE(errorOf([&] { c.setDouble("NOTA", 123456.5); }).find("no cabe en el campo NOTA"), std::string::npos);
    EXPECT_NE(errorOf([&] { c.setDouble("HORAS", 1e30); }).find("no cabe"), std::string::npos);
    EXPECT_EQ(errorOf([&] { c.setInt("XYZ", 1); }), "La tabla ALUM no tiene el campo XYZ");
    struct Caso {
        const char* field;
        double value;
        const char* text;
    };
    // Each case rounds to its field's decimals. -0.0001 gives "0.00" with no minus sign, and 2.345
    // must give "2.35" although its double lies just below 2.345. -1234.56 fills NOTA's eight
    // characters exactly, N has no decimals and rounds 2.6 to 3, and HORAS prints four decimals.
    for (const Caso& k : {Caso{"NOTA", -0.0001, "0.00"}, Caso{"NOTA", 2.345, "2.35"}, Caso{"NOTA", -1234.56, "-1234.56"},
                          Caso{"N", -4, "-4"}, Caso{"N", 2.6, "3"}, Caso{"HORAS", 0.5, "0.5000"}}) {
        c.setDouble(k.field, k.value);
        EXPECT_EQ(c.getString(k.field), k.text) << k.field << " " << k.value;
    }
    // Spaces around the digits are accepted.
    c.setString("N", " 17 ");
    EXPECT_EQ(c.getInt("N"), 17);
    // An empty string blanks a numeric field rather than failing to parse.
    c.setString("N", "");
    EXPECT_TRUE(c.isBlank("N"));
    c.post();
    // A character field read as a number must hold one.
    c.edit();
    // post ended editing, so the edit above reopens the row; the cancel below drops these changes.
    c.setString("NOMBRE", "12");
    EXPECT_EQ(c.getInt("NOMBRE"), 12);
    c.setString("NOMBRE", "doce");
    // "doce" is not a number, so reading NOMBRE as an integer throws instead of giving 0.
    EXPECT_THROW(c.getInt("NOMBRE"), dbase::Error);
    c.cancel();
    EXPECT_THROW(c.setInt("N", 1), dbase::Error);  // not editing
}

TEST(Tabla, MissingTableAndCaseInsensitiveNames)
{
    TempDir dir;
    // A missing table is reported with its name upper-cased and the folder it was looked for in.
    EXPECT_EQ(errorOf([&] { dbase::Cursor c(dir.path(), "alum"); }),
              "No se encuentra la tabla ALUM en " + dir.path().string());
    // The definition pairs fields with tags, each tag given as name, expression and a descending
    // flag.
    dbase::createTable(dir.path(), "cursos", {{dbase::smallIntField("N"), dbase::charField("TNC", 9)},
                                               {{"N", "N", false}, {"TNC", "TNC", false}}});
    // The index file gets a mixed-case name, and the lookups below still find it.
    std::filesystem::rename(dir / "CURSOS.MDX", dir / "Cursos.Mdx");
    EXPECT_TRUE(dbase::tableExists(dir.path(), "Cursos.dbf"));
    EXPECT_TRUE(dbase::findFile(dir.path(), "cursos.mdx").has_value());
    dbase::Cursor c(dir.path(), "Cursos");
    // The name reported is the spelling passed to the cursor, not the upper-case one on disk.
    EXPECT_EQ(c.tableName(), "Cursos");
    // Tags come back in the order the definition gave them.
    EXPECT_EQ(c.tagNames(), (std::vector<std::string>{"N", "TNC"}));
    // Field numbers start at 0, and lookups by name ignore case.
    EXPECT_EQ(c.fieldIndex("tnc"), 1);
    EXPECT_FALSE(c.hasField("TNCG"));

    // Two spellings on disk: every spelling asked for reaches the same one.
    dbase::createTable(dir.path(), "otra", {{dbase::charField("A", 1)}, {}});
    // A lower-case copy of the table's file, so the folder holds two spellings of one table.
    std::filesystem::copy_file(dir / "OTRA.DBF", dir / "otra.dbf");
    dbase::Cursor a(dir.path(), "otra");
    dbase::Cursor b(dir.path(), "OTRA");
    // Both cursors settle on the same one of the two files, so a row appended through a is counted
    // by b.
    EXPECT_EQ(a.path(), b.path());
    a.append();
    a.post();
    EXPECT_EQ(b.recordCount(), 1u);
}

TEST(Tabla, CreateReplacesFilesAndRefusesAnOpenTable)
{
    TempDir dir;
    dbase::createTable(dir.path(), "tipos2", dbtest::alumDef(true));
    {
        dbase::Cursor c(dir.path(), "tipos2");
        dbtest::addRows(c, {{1, "a", "1", 1}});
        // While a cursor holds the table, creating it again under any spelling is refused, and so
        // is deleting it.
        EXPECT_EQ(errorOf([&] { dbase::createTable(dir.path(), "TIPOS2", dbtest::alumDef()); }),
                  "La tabla TIPOS2 está en uso");
        EXPECT_THROW(dbase::deleteTable(dir.path(), "tipos2"), dbase::Error);
    }
    dbtest::writeFile(dir / "tipos2.mdx", "old");  // another spelling left behind
    // Recreating without a memo field removes the old memo file and the leftover index under the
    // other spelling.
    dbase::createTable(dir.path(), "tipos2", dbtest::alumDef());
    EXPECT_FALSE(std::filesystem::exists(dir / "TIPOS2.DBT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tipos2.mdx"));
    dbase::Cursor c(dir.path(), "tipos2");
    EXPECT_TRUE(c.isEmpty());
    // Six fields: alumDef without its memo field.
    EXPECT_EQ(c.fields().size(), 6u);
    // A character width of 300 is refused.
    EXPECT_THROW(dbase::createTable(dir.path(), "x", {{dbase::charField("A", 300)}, {}}), dbase::Error);
    // A tag whose expression names a missing field, B, is refused.
    EXPECT_THROW(dbase::createTable(dir.path(), "x", {{dbase::charField("A", 3)}, {{"A", "B", false}}}),
                 dbase::Error);
}

TEST(Tabla, EmptyingSeenByOpenCursorsAndFilesReset)
{
    TempDir dir;
    dbase::createTable(dir.path(), "tipgrup2", dbtest::alumDef(true));
    dbase::Cursor a(dir.path(), "tipgrup2");
    dbase::Cursor b(dir.path(), "tipgrup2");
    // b walks by NOMBRE, so emptying must also clear the order this open cursor keeps.
    b.setTag("NOMBRE");
    dbtest::addRows(a, {{1, "b", "1", 1}, {2, "a", "1", 2}});
    a.edit();
    a.setString("OBS", "memo");
    a.post();
    b.first();
    ASSERT_EQ(b.recordCount(), 2u);
    int calls = 0;
    // The listener is registered on b only; emptying through the free function must reach this
    // open cursor exactly once.
    b.addChangeListener([&] { ++calls; });
    dbase::emptyTable(dir.path(), "TIPGRUP2");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(b.isEmpty());
    b.first();
    EXPECT_TRUE(b.eof());
    // An empty table leaves the cursor at eof with record number 0.
    EXPECT_EQ(b.recNo(), 0u);
    const std::string dbf = dbtest::readFile(dir / "TIPGRUP2.DBF");
    // Only the header and the final byte remain, and the record count at offset 4 is 0.
    EXPECT_EQ(dbf.size(), std::size_t(dbtest::le16(dbf, 8)) + 1);
    EXPECT_EQ(dbtest::le32(dbf, 4), 0u);
    // The memo file is cut back to 512 bytes, dropping the memo written above.
    EXPECT_EQ(dbtest::readFile(dir / "TIPGRUP2.DBT").size(), 512u);
    const auto tags = dbase::mdx::readMdx(dir / "TIPGRUP2.MDX").tags;
    // All three tags of alumDef remain, each with no entries.
    ASSERT_EQ(tags.size(), 3u);
    for (const auto& t : tags)
        EXPECT_TRUE(t.records.empty()) << t.info.name;
    dbtest::addRows(a, {{3, "c", "2", 3}});
    // The first row after emptying is record 1 again, and b, still open under NOMBRE, finds it.
    EXPECT_EQ(walk(b), (std::vector<std::uint32_t>{1}));
}

TEST(Tabla, RenameMovesEveryFileAndTheIndexNamesTheNewTable)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alumb", dbtest::alumDef(true));
    {
        dbase::Cursor c(dir.path(), "alumb");
        dbtest::addRows(c, {{2, "b", "1", 1}, {1, "a", "1", 2}});
        c.edit();
        c.setString("OBS", "nota");
        c.post();
        // Renaming is refused while a cursor holds the old table open.
        EXPECT_EQ(errorOf([&] { dbase::renameTable(dir.path(), "alumb", "alum"); }), "La tabla ALUMB está en uso");
    }
    dbase::renameTable(dir.path(), "alumb", "alum");
    EXPECT_FALSE(dbase::tableExists(dir.path(), "alumb"));
    // findFile gives an empty optional once the old index and memo names are gone.
    EXPECT_FALSE(dbase::findFile(dir.path(), "alumb.mdx"));
    EXPECT_FALSE(dbase::findFile(dir.path(), "alumb.dbt"));
    const std::string mdxBytes = dbtest::readFile(dir / "ALUM.MDX");
    // Bytes 4 to 8 of the index hold the table's name, here "ALUM" and a NUL, so the rename
    // rewrites it too.
    EXPECT_EQ(mdxBytes.substr(4, 5), std::string("ALUM\0", 5));
    {
        dbase::Cursor c(dir.path(), "alum");
        c.setTag("N");
        // Rows went in with N 2 then N 1, so the N tag gives record 2 before record 1: the index
        // came across intact.
        EXPECT_EQ(walk(c), (std::vector<std::uint32_t>{2, 1}));
        c.first();
        EXPECT_EQ(c.getString("OBS"), "nota");
    }

    dbase::createTable(dir.path(), "otra", dbtest::alumDef());
    // The target exists under another spelling, so the rename is refused and the message uses the
    // upper-case name.
    EXPECT_EQ(errorOf([&] { dbase::renameTable(dir.path(), "otra", "Alum"); }),
              "Ya existe la tabla ALUM en " + dir.path().string());
}

TEST(Tabla, ReplaceTakesTheOldTablesFileNamesAndLeavesOneSetOfFiles)
{
    TempDir dir;
    // The table being replaced has lower-case files and a memo file; the new
    // one has no memo file.
    dbase::createTable(dir.path(), "alum", dbtest::alumDef(true));
    {
        dbase::Cursor c(dir.path(), "alum");
        dbtest::addRows(c, {{9, "viejo", "1", 1}});
    }
    // Each of the table's files is renamed to lower case.
    for (const char* ext : {".DBF", ".MDX", ".DBT"}) {
        std::string lower = std::string("alum") + ext;
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        std::filesystem::rename(dir / (std::string("ALUM") + ext), dir / lower);
    }
    dbase::createTable(dir.path(), "alumb", dbtest::alumDef());
    {
        dbase::Cursor c(dir.path(), "alumb");
        dbtest::addRows(c, {{2, "b", "1", 1}, {1, "a", "1", 2}});
        EXPECT_EQ(errorOf([&] { dbase::replaceTable(dir.path(), "alumb", "alum"); }), "La tabla ALUMB está en uso");
    }
    dbase::replaceTable(dir.path(), "alumb", "alum");

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the old lower-case names remain. The new rows took over alum.dbf and alum.mdx, the old
    // memo file went because the new table has no memo, and no alumb file is left.
    EXPECT_EQ(names, (std::vector<std::string>{"alum.dbf", "alum.mdx"}));
    // The index names ALUM, the table it now belongs to, and not ALUMB.
    EXPECT_EQ(dbtest::readFile(dir / "alum.mdx").substr(4, 5), std::string("ALUM\0", 5));
    EXPECT_EQ(errorOf([&] { dbase::replaceTable(dir.path(), "nada", "alum"); }),
              "No se encuentra la tabla NADA en " + dir.path().string());
    dbase::Cursor c(dir.path(), "alum");
    c.setTag("N");
    // The rows are alumb's: in N order, record 2 then record 1.
    EXPECT_EQ(walk(c), (std::vector<std::uint32_t>{2, 1}));
}

TEST(Tabla, AddTagNeedsExclusiveUseAndIsKept)
{
    TempDir dir;
    dbase::TableDef def = dbtest::alumDef();
    def.tags.clear();
    dbase::createTable(dir.path(), "alum", def);
    // A table with no tags gets no index file.
    EXPECT_FALSE(std::filesystem::exists(dir / "ALUM.MDX"));
    {
        dbase::Cursor c(dir.path(), "alum");
        dbtest::addRows(c, {{1, "x", "2B", 1}, {2, "y", "1A", 2}, {3, "z", "", 3}});
        // Adding a tag needs exclusive use, so a shared cursor is refused.
        EXPECT_THROW(c.addTag({"GRUPO", "GRUPO", false}), dbase::Error);
        // An exclusive opening is refused while this shared cursor is open; the reverse holds
        // below, even for read-only.
        EXPECT_EQ(errorOf([&] { dbase::Cursor e(dir.path(), "alum", dbase::OpenMode::Exclusive); }),
                  "La tabla ALUM está en uso");
    }
    {
        dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::Exclusive);
        EXPECT_EQ(errorOf([&] { dbase::Cursor other(dir.path(), "alum", dbase::OpenMode::ReadOnly); }),
                  "La tabla ALUM está en uso");
        c.addTag({"GRUPO", "GRUPO", false});
        // The expression names the field in lower case, and the tag sorts descending.
        c.addTag({"OPCION", "nombre", true});
        // Tag names clash regardless of case.
        EXPECT_THROW(c.addTag({"grupo", "GRUPO", false}), dbase::Error);
        EXPECT_THROW(c.addTag({"MAL", "NOEXISTE", false}), dbase::Error);
        c.setTag("grupo");
        // GRUPO keys are blank for record 3, "1A" for record 2 and "2B" for record 1, so the blank
        // key sorts first.
        EXPECT_EQ(walk(c), (std::vector<std::uint32_t>{3, 2, 1}));
    }
    const std::string dbf = dbtest::readFile(dir / "ALUM.DBF");
    // Byte 28 is set now that the table has an index.
    EXPECT_EQ(dbf[28], 1);
    // After a 32-byte header comes one 32-byte descriptor per field. GRUPO is the third field, and
    // its descriptor's last byte is the flag checked here.
    EXPECT_EQ(dbf[32 + 2 * 32 + 31], 1);  // GRUPO is indexed
    dbase::Cursor c(dir.path(), "alum");
    EXPECT_EQ(c.tagNames(), (std::vector<std::string>{"GRUPO", "OPCION"}));
    c.setTag("OPCION");
    // OPCION sorts NOMBRE values x, y, z descending: records 3, 2, 1.
    EXPECT_EQ(walk(c), (std::vector<std::uint32_t>{3, 2, 1}));
}

// Tag orders as the .mdx on disk holds them.
std::vector<std::uint32_t> diskOrder(const std::filesystem::path& mdx, const std::string& tag)
{
    // Reads the index file afresh on each call, so it shows what is on disk and not what a cursor
    // holds. A tag name must match exactly, and an unknown one gives an empty list.
    for (const auto& t : dbase::mdx::readMdx(mdx).tags)
        if (t.info.name == tag)
            return t.records;
    return {};
}

TEST(Tabla, IndexOnDiskFollowsTheRowsAfterFlushAndClose)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    {
        dbase::Cursor c(dir.path(), "alum");
        // N values 3, 1, 2 and notes 1, 5, 3 give the same order ascending by N and descending by
        // NOTA: records 2, 3, 1.
        dbtest::addRows(c, {{3, "c", "", 1}, {1, "a", "", 5}, {2, "b", "", 3}});
        // flushAll writes the index while the cursor stays open.
        dbase::flushAll();
        EXPECT_EQ(diskOrder(dir / "ALUM.MDX", "N"), (std::vector<std::uint32_t>{2, 3, 1}));
        EXPECT_EQ(diskOrder(dir / "ALUM.MDX", "NOTAD"), (std::vector<std::uint32_t>{2, 3, 1}));
        c.first();
        c.edit();
        // Record 1 moves from last to first in N order; only the close that follows puts that on
        // disk.
        c.setInt("N", 0);
        c.post();
    }
    EXPECT_EQ(diskOrder(dir / "ALUM.MDX", "N"), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(Tabla, StaleIndexIsRebuiltOnOpenAndMissingIndexLeavesNoTags)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef());
    {
        dbase::Cursor c(dir.path(), "alum");
        dbtest::addRows(c, {{1, "a", "", 1}, {2, "b", "", 2}, {3, "c", "", 3}});
    }
    // Another program changes row 1's N to 9 and appends a row without touching the index.
    std::string b = dbtest::readFile(dir / "ALUM.DBF");
    const std::size_t hl = dbtest::le16(b, 8), rl = dbtest::le16(b, 10);
    // Offset hl+1 skips the first row's leading byte, and its six N characters become 9.
    b.replace(hl + 1, 6, "     9");
    std::string row = b.substr(hl + rl, rl);
    // A copy of row 2 (name b) with N 0, inserted after row 3 and before the final byte.
    row.replace(1, 6, "     0");
    b.insert(hl + 3 * rl, row);
    // The record count's low byte at offset 4 goes from 3 to 4, while the index still lists three
    // rows.
    b[4] = 4;
    dbtest::writeFile(dir / "ALUM.DBF", b);
    {
        dbase::Cursor c(dir.path(), "alum", dbase::OpenMode::ReadOnly);
        c.setTag("N");
        // The order is rebuilt from the rows on opening: N values 0, 2, 3, 9 give records 4, 2, 3,
        // 1.
        EXPECT_EQ(walk(c), (std::vector<std::uint32_t>{4, 2, 3, 1}));
        EXPECT_EQ(diskOrder(dir / "ALUM.MDX", "N").size(), 3u);  // read-only: nothing written
    }
    {
        dbase::Cursor c(dir.path(), "alum");
        // A writing cursor stores the rebuilt index. In NOMBRE the two b rows keep record order, 2
        // before 4.
        EXPECT_EQ(diskOrder(dir / "ALUM.MDX", "N"), (std::vector<std::uint32_t>{4, 2, 3, 1}));
        EXPECT_EQ(diskOrder(dir / "ALUM.MDX", "NOMBRE"), (std::vector<std::uint32_t>{1, 2, 4, 3}));
    }
    std::filesystem::remove(dir / "ALUM.MDX");
    {
        dbase::Cursor c(dir.path(), "alum");
        // With the index file gone, the table opens with no tags and all four rows.
        EXPECT_TRUE(c.tagNames().empty());
        EXPECT_EQ(c.recordCount(), 4u);
    }
    EXPECT_EQ(dbtest::readFile(dir / "ALUM.DBF")[28], 1);  // nothing written, nothing cleared
    {
        dbase::Cursor c(dir.path(), "alum");
        dbtest::addRows(c, {{5, "e", "", 5}});
    }
    EXPECT_EQ(dbtest::readFile(dir / "ALUM.DBF")[28], 0);  // written: no longer claims an index
    EXPECT_FALSE(std::filesystem::exists(dir / "ALUM.MDX"));
}

TEST(Tabla, TagBeyondTheEngineMakesTheTableReadOnly)
{
    TempDir dir;
    dbase::TableDef def = dbtest::alumDef();
    // The table's own definition keeps only the N tag.
    def.tags = {{"N", "N", false}};
    dbase::createTable(dir.path(), "aulat", def);
    {
        dbase::Cursor c(dir.path(), "aulat");
        dbtest::addRows(c, {{1, "bb", "", 1}, {2, "aa", "", 2}});
    }
    // Its index as another program would leave it, with a calculated expression.
    dbase::mdx::TagWrite n;
    n.info = {"N", "N", false, dbase::mdx::KeyType::Numeric, 12};
    n.entries = {{dbase::mdx::numericKey("1"), 1}, {dbase::mdx::numericKey("2"), 2}};
    dbase::mdx::TagWrite s;
    s.info = {"TROZO", "SUBSTR(NOMBRE,1,1)+GRUPO", false, dbase::mdx::KeyType::Character, 3};
    // Keys written by hand: "a  " for record 2 and "b  " for record 1, the first letters of aa and
    // bb.
    s.entries = {{"a  ", 2}, {"b  ", 1}};
    dbase::mdx::writeMdx(dir / "AULAT.MDX", "AULAT", 0x59, {n, s});
    const std::string before = dbtest::readFile(dir / "AULAT.DBF");

    dbase::Cursor c(dir.path(), "aulat");
    // Because of the TROZO tag, the table opens read-only.
    EXPECT_TRUE(c.readOnly());
    c.setTag("TROZO");
    // The tag still orders reads, from its entries on disk.
    EXPECT_EQ(walk(c), (std::vector<std::uint32_t>{2, 1}));
    c.first();
    EXPECT_EQ(c.getString("NOMBRE"), "aa");
    const std::string msg = errorOf([&] {
        c.edit();
        c.setString("NOMBRE", "zz");
        c.post();
    });
    // The refusal names the table and the expression that stopped the write.
    EXPECT_NE(msg.find("AULAT"), std::string::npos) << msg;
    EXPECT_NE(msg.find("SUBSTR(NOMBRE,1,1)+GRUPO"), std::string::npos) << msg;
    EXPECT_THROW(c.append(), dbase::Error);
    EXPECT_THROW(dbase::emptyTable(dir.path(), "aulat"), dbase::Error);
    // None of the refused writes changed the table's bytes.
    EXPECT_EQ(dbtest::readFile(dir / "AULAT.DBF"), before);
}

// Runs f in a child process; its exit status.
int inChild(const std::function<int()>& f)
{
    // The child runs f and leaves with _exit, skipping the exit handlers and destructors that
    // belong to the parent; the parent waits for it.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(f());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 99 marks a child that did not exit normally, such as one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(Tabla, AnotherProcessFindsTheTableLocked)
{
    TempDir dir;
    dbase::createTable(dir.path(), "prof", dbtest::alumDef());
    // Opens the table in a child process. It returns 0 when the table opens, 1 when refused with
    // the other-program message, and 2 for any other error.
    auto tryOpen = [&](dbase::OpenMode mode) {
        return inChild([&] {
            try {
                dbase::Cursor c(dir.path(), "PROF", mode);
                return 0;
            } catch (const dbase::Error& e) {
                return std::string(e.what()) == "La tabla PROF está en uso por otro programa" ? 1 : 2;
            }
        });
    };
    {
        dbase::Cursor reader(dir.path(), "prof", dbase::OpenMode::ReadOnly);
        // Readers in two processes coexist, but a shared opening elsewhere is refused while this
        // process reads.
        EXPECT_EQ(tryOpen(dbase::OpenMode::ReadOnly), 0);
        EXPECT_EQ(tryOpen(dbase::OpenMode::Shared), 1);
        dbase::Cursor writer(dir.path(), "prof");  // the lock is raised for writing
        // Once this process also writes, even read-only openings elsewhere are refused.
        EXPECT_EQ(tryOpen(dbase::OpenMode::ReadOnly), 1);
        EXPECT_EQ(tryOpen(dbase::OpenMode::Exclusive), 1);
        // A byte copy of the file, opened and closed, does not drop the lock.
        { std::ifstream copy(dir / "PROF.DBF"); }
        EXPECT_EQ(tryOpen(dbase::OpenMode::Shared), 1);
        // Emptying the table from another process is refused as well.
        EXPECT_EQ(inChild([&] {
                      try {
                          dbase::emptyTable(dir.path(), "prof");
                          return 0;
                      } catch (const dbase::Error&) {
                          return 1;
                      }
                  }),
                  1);
    }
    // With both cursors closed, another process gets the table even for exclusive use.
    EXPECT_EQ(tryOpen(dbase::OpenMode::Exclusive), 0);
}

}  // namespace

namespace {

// Our tables sort character keys with the Spanish driver's collation, in
// memory and in the index on disk; lookups stay exact.
TEST(TablaColacion, TagsFollowTheSpanishCollation)
{
    TempDir dir;
    dbase::createTable(dir.path(), "nomasg", dbtest::alumDef());
    // Names go in as records 1 to 11 in this order, so the empty name is record 8.
    const std::vector<std::string> names = {"bravo", "Ábaco", "abaco", "Zoilo", "ñu", "Nube", "nube", "", "Óscar",
                                            "oscar", "a"};
    {
        dbase::Cursor c(dir.path(), "nomasg");
        for (std::size_t i = 0; i < names.size(); ++i)
            dbtest::addRows(c, {{int(i), names[i], "", 0}});
    }
    // Blank first, then letter by letter: lower case, upper case, accented,
    // ñ after n; a shorter key before a longer one that starts with it.
    const std::vector<std::uint32_t> want = {8, 11, 3, 2, 1, 7, 6, 5, 10, 9, 4};
    // Traced: 8 blank, 11 "a", 3 "abaco", 2 "Ábaco", 1 "bravo", 7 "nube", 6 "Nube", 5 "ñu", 10
    // "oscar", 9 "Óscar", 4 "Zoilo".
    EXPECT_EQ(diskOrder(dir / "NOMASG.MDX", "NOMBRE"), want);
    dbase::Cursor c(dir.path(), "nomasg");
    c.setTag("NOMBRE");
    EXPECT_EQ(walk(c), want);
    ASSERT_TRUE(c.findKey("nube"));
    EXPECT_EQ(c.getString("NOMBRE"), "nube");
    // "Ábaco" finds record 2, not record 3's "abaco", which sits beside it in the order.
    ASSERT_TRUE(c.findKey("Ábaco"));
    EXPECT_EQ(c.recNo(), 2u);
    // An accent on a different letter finds nothing.
    EXPECT_FALSE(c.findKey("abacó"));
}

}  // namespace
