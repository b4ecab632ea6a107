// Conversion of an M2 data folder, on a small M2 folder written by the test.
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/convierte_m2.h"
#include "grupos/shell/datos_logica.h"
#include "test_shell_comun.h"

#include <map>

using namespace prueba_shell;
using dbase::charField;
using dbase::logicalField;
using dbase::smallIntField;

namespace {

// An M2 folder: CURSOS with 6 fields, ASIGCUR and ALUM without the later fields.
void creaCarpetaM2(const fs::path& dir, int alumnosPrimerCurso, bool alumSinOpcion = false) {
    // CURSOS in the M2 layout has six fields and tags on N and TNC; the conversion test later
    // expects 38 fields and a third tag, ABREV.
    dbase::createTable(dir, "cursos",
                       {{smallIntField("N"), charField("ABREV", 3), charField("TURNO", 1), charField("NIVEL", 5),
                         charField("CURSO", 3), charField("TNC", 9)},
                        {{"N", "N", false}, {"TNC", "TNC", false}}});
    // ASIGCUR gets a single row below, with HORAS as a float and CUENTA and MOSTRAR as logical
    // fields, so that each kind of value can be checked after conversion.
    dbase::createTable(dir, "asigcur",
                       {{smallIntField("N"), charField("TNC", 9), charField("ASIG", 4), dbase::floatField("HORAS"),
                         logicalField("CUENTA"), logicalField("MOSTRAR"), smallIntField("CONTADOR")},
                        {{"N", "N", false}}});
    // ALUM is built as a TableDef rather than inline so that OPCION can be taken out before the
    // table is created.
    dbase::TableDef alum;
    alum.fields = {smallIntField("N"),    charField("EXPED", 20), charField("NOMBRE", 50), charField("GRUPO", 2),
                   charField("TNC", 9),   charField("OPCION", 1), logicalField("REPITE")};
    // Index 5 is OPCION (N, EXPED, NOMBRE, GRUPO, TNC, OPCION), so this ALUM is one the conversion
    // cannot read, which the failure test relies on.
    if (alumSinOpcion) alum.fields.erase(alum.fields.begin() + 5);
    // Twenty ASIGn/DIVn pairs add 40 fields after the seven leading ones, 47 in all for the full
    // M2 ALUM.
    for (int n = 1; n <= 20; ++n) {
        alum.fields.push_back(charField("ASIG" + std::to_string(n), 4));
        alum.fields.push_back(charField("DIV" + std::to_string(n), 1));
    }
    alum.tags = {{"N", "N", false}};
    dbase::createTable(dir, "alum", alum);

    // Three courses, numbered 1 to 3 with abbreviations C1 to C3; the third, D1BACH1, is the row
    // the first test reads back.
    dbase::Cursor cursos(dir, "cursos");
    const char* tnc[] = {"D1ESO 1", "D2ESO 2", "D1BACH1"};
    for (int i = 0; i < 3; ++i) {
        cursos.append();
        cursos.setInt("N", i + 1);
        cursos.setString("ABREV", std::string("C") + std::to_string(i + 1));
        cursos.setString("TURNO", "D");
        cursos.setString("TNC", tnc[i]);
        cursos.post();
    }
    dbase::Cursor asig(dir, "asigcur");
    asig.append();
    asig.setInt("N", 7);
    asig.setString("TNC", "D1ESO 1");
    asig.setString("ASIG", "MAT");
    asig.setDouble("HORAS", 3.5);
    asig.setBool("CUENTA", true);
    asig.setBool("MOSTRAR", true);
    asig.setInt("CONTADOR", 4);
    asig.post();
    // Every student is in the first course, D1ESO 1, and only the first repeats (REPITE is true
    // when i is 0), which is what the tests read on the first row.
    dbase::Cursor al(dir, "alum");
    for (int i = 0; i < alumnosPrimerCurso; ++i) {
        al.append();
        al.setInt("N", i + 1);
        al.setString("NOMBRE", "Alumno " + std::to_string(i + 1));
        al.setString("GRUPO", "A");
        al.setString("TNC", "D1ESO 1");
        // When OPCION was removed the table has no such field, so the value is only set when it
        // exists.
        if (!alumSinOpcion) al.setString("OPCION", "B");
        al.setBool("REPITE", i == 0);
        al.setString("ASIG1", "MAT");
        al.setString("DIV1", "b");
        // ASIG20 is filled as well as ASIG1 so that the last pair of the twenty is also shown to
        // survive.
        al.setString("ASIG20", "REL");
        al.post();
    }
}

}  // namespace

// Three students; the checks cover field counts, tag names, row values in each of the three tables
// and the leftover files in the folder.
TEST(ConvierteM2, TresTablasAlFormatoActualConSusFilas) {
    Carpeta c;
    creaCarpetaM2(c.ruta(), 3);
    vorazo::ConvierteM2(c.ruta());

    dbase::Cursor cursos(c.ruta(), "cursos", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(cursos.fields().size(), 38u);
    EXPECT_EQ(cursos.tagNames(), (std::vector<std::string>{"N", "TNC", "ABREV"}));
    ASSERT_EQ(cursos.recordCount(), 3u);
    // last() reaches the third course, so N 3, TNC D1BACH1 and ABREV C3 show each row keeps its
    // old values.
    cursos.last();
    EXPECT_EQ(cursos.getInt("N"), 3);
    EXPECT_EQ(cursos.getString("TNC"), "D1BACH1");
    EXPECT_EQ(cursos.getString("ABREV"), "C3");

    dbase::Cursor asig(c.ruta(), "asigcur", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(asig.fields().size(), 43u);
    asig.first();
    EXPECT_EQ(asig.getInt("N"), 7);
    EXPECT_DOUBLE_EQ(asig.getDouble("HORAS"), 3.5);
    EXPECT_TRUE(asig.getBool("CUENTA"));
    EXPECT_TRUE(asig.getBool("MOSTRAR"));
    EXPECT_EQ(asig.getInt("CONTADOR"), 4);
    // TIPO is not among the M2 ASIGCUR fields, so on the converted row it is blank.
    EXPECT_TRUE(asig.isBlank("TIPO"));

    dbase::Cursor al(c.ruta(), "alum", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(al.fields().size(), 48u);
    EXPECT_EQ(al.tagNames().size(), 4u);
    ASSERT_EQ(al.recordCount(), 3u);
    al.first();
    EXPECT_EQ(al.getString("NOMBRE"), "Alumno 1");
    EXPECT_EQ(al.getString("GRUPO"), "A");
    EXPECT_EQ(al.getString("OPCION"), "B");
    EXPECT_TRUE(al.getBool("REPITE"));
    // ANULAR is not among the M2 ALUM fields, yet the converted row reads it as false.
    EXPECT_FALSE(al.getBool("ANULAR"));
    EXPECT_EQ(al.getString("ASIG1"), "MAT");
    EXPECT_EQ(al.getString("DIV1"), "b");
    EXPECT_EQ(al.getString("ASIG20"), "REL");

    for (const auto& e : fs::directory_iterator(c.ruta())) {
        std::string n = e.path().stem().string();
        // The stem is lowercased so that the check finds these names whatever case the files were
        // written in.
        for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(n != "cursosb" && n != "asigcurb" && n != "alumb") << e.path();
    }
}

// Maps each file directly in dir, not recursively, to its bytes, so two snapshots are equal only
// if no file was added, removed or changed.
std::map<std::string, std::string> Contenido(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = LeeFichero(e.path());
    return out;
}

// An M2 table the conversion cannot read stops it before any table is
// replaced: the folder is the M2 folder it was, with nothing added.
TEST(ConvierteM2, UnFalloAMitadDejaLaCarpetaComoEstaba) {
    Carpeta c;
    creaCarpetaM2(c.ruta(), 3, true);
    const auto antes = Contenido(c.ruta());
    EXPECT_THROW(vorazo::ConvierteM2(c.ruta()), dbase::Error);
    EXPECT_EQ(Contenido(c.ruta()), antes);
    // The folder still reports M2, so choosing it later will offer the conversion again.
    EXPECT_EQ(vorazo::FormatoCarpeta(c.ruta()), vorazo::FormatoDatos::M2);
}

// A conversion cut off just before CURSOS was replaced leaves ASIGCUR and ALUM
// in the new layout and the folder still an M2 folder: converting it again
// finishes the work with every row.
TEST(ConvierteM2, TrasUnCorteAntesDeCursosOtraConversionLaTermina) {
    Carpeta c;
    creaCarpetaM2(c.ruta(), 3);
    // The M2 CURSOS files are saved before converting; writing them back afterwards gives the
    // state of a conversion cut off just before CURSOS was replaced.
    const fs::path dbf = Fichero(c.ruta(), "cursos.dbf"), mdx = Fichero(c.ruta(), "cursos.mdx");
    const std::string viejoDbf = LeeFichero(dbf), viejoMdx = LeeFichero(mdx);
    vorazo::ConvierteM2(c.ruta());
    EscribeFichero(dbf, viejoDbf);
    EscribeFichero(mdx, viejoMdx);
    // With CURSOS back in its M2 form the folder reads as M2 again, although ASIGCUR and ALUM are
    // already converted.
    ASSERT_EQ(vorazo::FormatoCarpeta(c.ruta()), vorazo::FormatoDatos::M2);

    // This second run has to accept ASIGCUR and ALUM already in the new layout and keep their rows
    // and values.
    vorazo::ConvierteM2(c.ruta());
    EXPECT_EQ(vorazo::FormatoCarpeta(c.ruta()), vorazo::FormatoDatos::Actual);
    EXPECT_EQ(Filas(c.ruta(), "cursos"), 3u);
    dbase::Cursor asig(c.ruta(), "asigcur", dbase::OpenMode::ReadOnly);
    ASSERT_EQ(asig.recordCount(), 1u);
    asig.first();
    EXPECT_DOUBLE_EQ(asig.getDouble("HORAS"), 3.5);
    EXPECT_EQ(asig.getInt("CONTADOR"), 4);
    dbase::Cursor al(c.ruta(), "alum", dbase::OpenMode::ReadOnly);
    // 48 fields, the same count as after one conversion.
    EXPECT_EQ(al.fields().size(), 48u);
    ASSERT_EQ(al.recordCount(), 3u);
    al.first();
    EXPECT_EQ(al.getString("NOMBRE"), "Alumno 1");
    EXPECT_TRUE(al.getBool("REPITE"));
    EXPECT_EQ(al.getString("DIV1"), "b");
}

TEST(ConvierteM2, TablaSinIndiceSeDejaComoEstaba) {
    Carpeta c;
    creaCarpetaM2(c.ruta(), 2);
    // With alum.mdx gone, ALUM's .dbf must come out byte for byte the same while CURSOS is still
    // converted to 38 fields.
    ASSERT_TRUE(fs::remove(Fichero(c.ruta(), "alum.mdx")));
    const std::string antes = LeeFichero(Fichero(c.ruta(), "alum.dbf"));
    ASSERT_FALSE(antes.empty());
    vorazo::ConvierteM2(c.ruta());
    EXPECT_EQ(LeeFichero(Fichero(c.ruta(), "alum.dbf")), antes);
    dbase::Cursor cursos(c.ruta(), "cursos", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(cursos.fields().size(), 38u);
}

TEST(ConvierteM2, ElegirCarpetaM2PreguntaYLaDejaCompleta) {
    Carpeta prog;
    fs::create_directories(prog.ruta() / "viejo");
    creaCarpetaM2(prog.ruta() / "viejo", 31);
    vorazo::EstadoAsistente estado;
    estado.DirPrograma = prog.ruta();

    DialogosGuion no;
    // The scripted answer false declines the question, so nothing is chosen and the folder keeps
    // its M2 format; a second run answering true follows.
    no.respuestas = {false};
    EXPECT_FALSE(vorazo::SeleccionaDatos(estado, no, "viejo"));
    EXPECT_EQ(no.preguntas, std::vector<std::string>{"Datos versión M2 ¿Transformar?"});
    EXPECT_FALSE(estado.hayDatos());
    EXPECT_EQ(vorazo::FormatoCarpeta(prog.ruta() / "viejo"), vorazo::FormatoDatos::M2);

    DialogosGuion si;
    si.respuestas = {true};
    ASSERT_TRUE(vorazo::SeleccionaDatos(estado, si, "viejo"));
    EXPECT_EQ(estado.DirDatos, prog.ruta() / "viejo");
    EXPECT_EQ(vorazo::FormatoCarpeta(estado.DirDatos), vorazo::FormatoDatos::Actual);
    // Default capacities: 31 students make 2 groups.
    dbase::Cursor cursos(estado.DirDatos, "cursos", dbase::OpenMode::ReadOnly);
    cursos.first();
    EXPECT_EQ(cursos.getInt("NGRUP"), 2);
    // The NGRUP and NMAXAL2 values are those the conversion writes for the first course, whose 31
    // students come from creaCarpetaM2.
    EXPECT_EQ(cursos.getInt("NMAXAL2"), 30);
    // The tables the M2 folder lacked are there at once.
    for (const auto& t : vorazo::catalogo()) EXPECT_TRUE(dbase::tableExists(estado.DirDatos, t.base)) << t.base;
}

// An M2 folder whose ALUM lost its index: the conversion leaves ALUM as it is,
// and opening the folder then indexes it again instead of emptying it.
TEST(ConvierteM2, AlumSinIndiceConservaSusAlumnosAlElegirLaCarpeta) {
    Carpeta prog;
    fs::create_directories(prog.ruta() / "viejo");
    creaCarpetaM2(prog.ruta() / "viejo", 31);
    // ALUM loses its index before the folder is chosen, so the conversion leaves it untouched and
    // the opening has to rebuild the index.
    ASSERT_TRUE(fs::remove(Fichero(prog.ruta() / "viejo", "alum.mdx")));
    vorazo::EstadoAsistente estado;
    estado.DirPrograma = prog.ruta();
    DialogosGuion si;
    si.respuestas = {true};
    ASSERT_TRUE(vorazo::SeleccionaDatos(estado, si, "viejo"));
    EXPECT_EQ(Filas(estado.DirDatos, "alum"), 31u);
    dbase::Cursor alum(estado.DirDatos, "alum", dbase::OpenMode::ReadOnly);
    // After opening, ALUM carries four tags; ordering by N and moving to the last row finds Alumno
    // 31, so the 31 students are kept and indexed.
    EXPECT_EQ(alum.tagNames(), (std::vector<std::string>{"N", "EXPED", "NOMBRE", "TNC"}));
    alum.setTag("N");
    alum.last();
    EXPECT_EQ(alum.getString("NOMBRE"), "Alumno 31");
}
