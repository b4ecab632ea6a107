// Files made by other programs checked before use, tables held by another
// program, files written whole, and system errors in Spanish.
#include "comun/otro_programa.h"
#include "dbase/dbase.h"
#include "tests/dbase/util_tablas.h"
#include "tests/dbase/util_tmp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using dbtest::TempDir;

// Overwrites bytes.size() bytes of b starting at at; while the range lies inside b, its length
// stays the same.
void putAt(std::string& b, std::size_t at, const std::string& bytes) { b.replace(at, bytes.size(), bytes); }

// Runs f and returns the message of the dbase::Error it throws, or an empty string if it returns
// normally, so one EXPECT_EQ can check both that f failed and what it said. Any other exception
// passes through.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const dbase::Error& e) {
        return e.what();
    }
    return {};
}

// A table with a number, a date, a logical and a memo, written by the engine
// and then damaged byte by byte as another program might leave it.
TEST(CheckTable, DamagedTablesAreRefusedWithWhatIsWrong)
{
    TempDir dir;
    dbase::TableDef def;
    def.fields = {dbase::charField("EXPED", 5), dbase::FieldDef{"HORAS", dbase::FieldType::Numeric, 5, 1},
                  dbase::logicalField("REPITE"), dbase::memoField("OBS")};
    dbase::createTable(dir.path(), "t", def);
    {
        dbase::Cursor c(dir.path(), "t");
        for (const char* e : {"A1", "A2", "A3"}) {
            c.append();
            c.setString("EXPED", e);
            c.setDouble("HORAS", 2.5);
            c.setBool("REPITE", true);
            c.setString("OBS", std::string("nota ") + e);
            c.post();
        }
    }
    const std::string dbf = dbtest::readFile(dir / "T.DBF");
    const std::string dbt = dbtest::readFile(dir / "T.DBT");
    const std::size_t hl = dbtest::le16(dbf, 8), rl = dbtest::le16(dbf, 10);
    // A row is one deletion-flag byte followed by EXPED (5), HORAS (5), REPITE (1) and the 10-byte
    // memo pointer, so 22 bytes.
    ASSERT_EQ(rl, 1u + 5 + 5 + 1 + 10);
    ASSERT_EQ(dbtest::le32(dbf, 4), 3u);
    // Offsets inside a row, counted past the flag byte: HORAS at 6, REPITE at 11, OBS at 12.
    const std::size_t horas = 1 + 5, repite = horas + 5, obs = repite + 1;
    // Row 2 starts at hl + rl; its HORAS holds 2.5 right-aligned in width 5 with one decimal.
    ASSERT_EQ(dbf.substr(hl + rl + horas, 5), "  2.5");
    // The files pass intact first, so each failure below comes from its own damage alone.
    dbase::checkTable(dir.path(), "t");  // sound

    struct Caso {
        const char* what;
        std::function<void(std::string& dbf, std::string& dbt)> damage;
        std::string message;
    };
    // Each case damages a sound copy in one way. For "last row cut", hl + 2 * rl + 7 leaves two
    // whole rows and 7 bytes of the third, hence "solo hay 2 completas".
    const std::vector<Caso> casos = {
        {"last row cut", [&](std::string& b, std::string&) { b.resize(hl + 2 * rl + 7); },
         "el fichero acaba antes de su último registro (la cabecera dice 3 filas y solo hay 2 completas)"},
        {"count larger than the file", [&](std::string& b, std::string&) { b[4] = 9; },
         "el fichero acaba antes de su último registro (la cabecera dice 9 filas y solo hay 3 completas)"},
        {"letters in a number", [&](std::string& b, std::string&) { putAt(b, hl + rl + horas, " tres"); },
         "el campo HORAS de la fila 2 no es un número («tres»)"},
        {"a logical that is none", [&](std::string& b, std::string&) { b[hl + 2 * rl + repite] = '7'; },
         "el campo REPITE de la fila 3 no es un valor lógico («7»)"},
        {"memo pointer beyond the file", [&](std::string& b, std::string&) { putAt(b, hl + obs, "       900"); },
         "el campo OBS de la fila 1 apunta al bloque 900, fuera del fichero de memos"},
        {"memo pointer that is no number", [&](std::string& b, std::string&) { putAt(b, hl + obs, "     12ab "); },
         "el campo OBS de la fila 1 no es una referencia de memo («12ab»)"},
        {"memo claiming 1 GB",
         [&](std::string&, std::string& m) {
             // Confirms that row 1's memo starts in block 1 with the bytes the engine writes. The
             // 32-bit little-endian length after them is then set to 1073741824, the size named in
             // the message.
             ASSERT_EQ(m.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));
             putAt(m, 512 + 4, std::string("\x00\x00\x00\x40", 4));
         },
         "el campo OBS de la fila 1 apunta a un memo de 1073741824 bytes que no cabe en el fichero de memos"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.what);
        // Fresh copies, so earlier damage never carries into a later case.
        std::string b = dbf, m = dbt;
        k.damage(b, m);
        dbtest::writeFile(dir / "T.DBF", b);
        // Both files are rewritten every time, which also undoes the previous case's change to the
        // other file.
        dbtest::writeFile(dir / "T.DBT", m);
        const std::string e = errorOf([&] { dbase::checkTable(dir.path(), "t"); });
        // Every message has the same prefix: the upper-case file name, the folder, and "está
        // dañada:".
        EXPECT_EQ(e, "La tabla T.DBF de " + dir.path().string() + " está dañada: " + k.message);
        // checkTable must only read. The file on disk still matches the damaged bytes.
        EXPECT_EQ(dbtest::readFile(dir / "T.DBF"), b);  // checking writes nothing
    }
}

// Tables that other programs made soundly pass, whatever their quirks.
TEST(CheckTable, SampleTablesOfOtherProgramsPass)
{
    TempDir dir;
    // Samples from four writers are copied into one folder and checked together.
    for (const char* folder : {"tdbf", "reference-writer", "real-world", "perl-xbase"})
        dbtest::copySamples(folder, dir.path());
    int checked = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        std::string ext = e.path().extension().string();
        // The extension is upper-cased so that ".dbf" and ".DBF" files are both checked.
        for (char& ch : ext)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (ext != ".DBF")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        EXPECT_NO_THROW(dbase::checkTable(dir.path(), e.path().stem().string()));
        ++checked;
    }
    // At least six tables must have been checked, so an empty or failed copy cannot pass
    // unnoticed.
    EXPECT_GE(checked, 6);
}

// A table another process has open: the lock is refused and nothing is held;
// with the lock held here, the engine's own replacement goes ahead.
TEST(TableLock, AnotherProgramsTableStopsItAndOurOwnOperationsGoOn)
{
    TempDir dir;
    dbase::createTable(dir.path(), "a", dbtest::alumDef());
    dbase::createTable(dir.path(), "b", dbtest::alumDef());
    {
        // Opens "b" the way another process would and keeps it open for the rest of the block.
        prueba::OtroPrograma otro(dir.path(), "b", dbase::OpenMode::ReadOnly);
        ASSERT_TRUE(otro.abierta());
        // Locking several tables fails as a whole when any one of them is held elsewhere; the
        // message names B in upper case.
        const std::string e = errorOf([&] { dbase::TableLock l(dir.path(), {"a", "b"}); });
        EXPECT_EQ(e, "La tabla B está en uso por otro programa");
        // Nothing of the failed lock is kept: "a" can be locked, replaced and deleted.
        dbase::TableLock l(dir.path(), {"a", "no-existe"});
        // While our own lock on "a" is held, replacing and then deleting "a" succeed; a table that
        // does not exist can be in the lock set too.
        dbase::createTable(dir.path(), "a", dbtest::alumDef());
        dbase::deleteTable(dir.path(), "a");
        EXPECT_FALSE(dbase::tableExists(dir.path(), "a"));
        // "b" is still open in the other program, so deleting it is refused and the table stays.
        EXPECT_THROW(dbase::deleteTable(dir.path(), "b"), dbase::Error);
        EXPECT_TRUE(dbase::tableExists(dir.path(), "b"));
    }
    {
        dbase::TableLock l(dir.path(), {"b"});
        prueba::OtroPrograma otro(dir.path(), "b", dbase::OpenMode::ReadOnly);
        // Our lock keeps the other program out, so its open fails.
        EXPECT_FALSE(otro.abierta());  // held here: the other program cannot open it
    }
    dbase::Cursor abierta(dir.path(), "b");
    // When this process itself has "b" open, the lock fails with a message lacking "por otro
    // programa", which tells our own use apart from another program's.
    EXPECT_EQ(errorOf([&] { dbase::TableLock l(dir.path(), {"b"}); }), "La tabla B está en uso");
}

// What an interrupted write leaves is removed once no process writes it.
TEST(TemporaryFiles, StaleOnesGoLockedAndForeignOnesStay)
{
    TempDir dir;
    dbase::createTable(dir.path(), "alum", dbtest::alumDef(true));
    // A finished createTable leaves no ".tmp" name behind.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    // The child exits at once and is reaped, so its pid names a process that no longer runs.
    const pid_t muerto = ::fork();
    if (muerto == 0)
        ::_exit(0);
    ASSERT_GT(muerto, 0);
    ::waitpid(muerto, nullptr, 0);
    const std::string viejo = std::to_string(muerto), mio = std::to_string(::getpid());
    // Kept: our own temp file while it is locked, a non-table name with a dead pid, a suffix that
    // is no pid, and the table files themselves.
    const std::vector<std::string> quedan = {"ALUM.MDX.tmp" + mio, "nota.txt.tmp" + viejo, "ALUM.DBF.tmpx",
                                             "ALUM.DBF", "ALUM.MDX", "ALUM.DBT"};
    // Removed: table temp files of the dead pid, whatever the case of their names, and one of ours
    // that no lock holds.
    const std::vector<std::string> van = {"ALUM.MDX.tmp" + viejo, "cursos.dbf.tmp" + viejo, "T.DBT.tmp" + mio};
    // Only missing names are created, so the real ALUM files keep their contents.
    for (const auto& n : quedan)
        if (!fs::exists(dir / n))
            dbtest::writeFile(dir / n, "x");
    for (const auto& n : van)
        dbtest::writeFile(dir / n, "x");
    // One of this process's own, still being written (locked).
    const int fd = ::open((dir / ("ALUM.MDX.tmp" + mio)).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // An exclusive flock stands for a write still in progress by this process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Runs while the lock is held; the descriptor is closed only afterwards.
    dbase::removeTemporaryFiles(dir.path());
    ::close(fd);
    for (const auto& n : quedan)
        EXPECT_TRUE(fs::exists(dir / n)) << n;
    for (const auto& n : van)
        EXPECT_FALSE(fs::exists(dir / n)) << n;
}

TEST(SystemErrors, CommonOnesAreSpanishWithTheSystemTextAfter)
{
    // Each errno gets a Spanish text; the system's own text follows it in parentheses.
    const std::pair<int, std::string> casos[] = {
        {ENOENT, "el fichero o la carpeta no existe ("}, {EACCES, "no hay permiso para hacerlo ("},
        {ENOSPC, "el disco está lleno ("},                {EBUSY, "el fichero está en uso por otro programa ("},
        {EROFS, "el disco es de solo lectura ("},
    };
    for (const auto& [err, es] : casos) {
        const std::string t = dbase::systemErrorText(err);
        // An rfind at 0 that returns 0 is a prefix test.
        EXPECT_EQ(t.rfind(es, 0), 0u) << t;
        EXPECT_EQ(t.back(), ')') << t;
    }
    // The std::error_code overload must give the same text as the bare errno.
    EXPECT_EQ(dbase::systemErrorText(std::make_error_code(std::errc::no_space_on_device)),
              dbase::systemErrorText(ENOSPC));
    // A real one, as the user sees it.
    TempDir dir;
    // In a folder that does not exist, the first failure comes when the index's temporary file is
    // created. The table name shows upper-cased as T.MDX.
    const std::string e = errorOf([&] { dbase::createTable(dir / "no-existe", "t", dbtest::alumDef()); });
    EXPECT_EQ(e.rfind("No se puede escribir el índice " + (dir / "no-existe").string() +
                          "/T.MDX: no se puede crear el archivo temporal: el fichero o la carpeta no existe (",
                      0),
              0u)
        << "[" << e << "]";
}

}  // namespace
