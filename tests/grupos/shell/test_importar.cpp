// Import of the exchange folder into a new data folder.
#include "escuela_prueba.h"

#include "grupos/servicios/catalogo.h"
#include "grupos/shell/exportar.h"
#include "grupos/shell/importar.h"

#include <fstream>
#include <set>

namespace {

using namespace prueba_intercambio;
using Lista = std::vector<std::string>;

// Each test gets a fresh temporary root holding a small demo exchange folder VTEMP and an empty
// program folder, with the assistant state pointed at that program folder.
class Importar : public ::testing::Test {
protected:
    void SetUp() override {
        vtemp = raiz.ruta() / "VTEMP";
        programa = raiz.ruta() / "programa";
        fs::create_directories(programa);
        demo::escribeIntercambio(escuelaPequena(), vtemp);
        // Kept alive for the whole test so that imports read this VTEMP; it is created here rather
        // than as a plain member because it needs vtemp, which is only set in SetUp.
        entorno = std::make_unique<IntercambioEn>(vtemp);
        estado.DirPrograma = programa;
        // A marker value: the failing tests check that RutaDatos still reads "antes", which shows
        // the state was left untouched.
        estado.RutaDatos = "antes";
    }

    // Sorted names of the entries directly inside a folder, so comparisons do not depend on
    // iteration order; an empty list means nothing was created there.
    std::vector<std::string> entradas(const fs::path& dir) const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

    // Renames an exchange file to another letter case.
    void renombra(const std::string& tabla, const std::string& nuevo) {
        // The table is looked up whatever its letter case on disk, and the test stops here if it
        // is absent; the rename then gives it a case the import must still find.
        auto p = dbase::findFile(vtemp, tabla + ".dbf");
        ASSERT_TRUE(p);
        fs::rename(*p, vtemp / nuevo);
    }

    CarpetaTemporal raiz;
    fs::path vtemp, programa;
    std::unique_ptr<IntercambioEn> entorno;
    vorazo::EstadoAsistente estado;
    DialogosGuion dialogos;
};

TEST_F(Importar, LlenaCadaTablaDeLaCarpetaNueva) {
    renombra("grupt", "grupt.dbf");  // names on disk in any letter case
    renombra("alumnost", "AlumnosT.dbf");

    // The scripted dialogs answer the folder prompt with a name that becomes "Curso 2026", even
    // though the prompt itself offers "Nueva Carpeta".
    ASSERT_TRUE(vorazo::ImportarDatos(estado, dialogos));
    const fs::path dir = programa / "Curso 2026";
    EXPECT_EQ(estado.DirDatos, dir);
    // The same folder as text with a trailing separator, since appending "" to a path adds one.
    EXPECT_EQ(estado.RutaDatos, (dir / "").string());
    EXPECT_EQ(dialogos.pedidos, Lista{"Alojar los datos en carpeta ...|Nombre de la carpeta:|Nueva Carpeta"});
    EXPECT_TRUE(dialogos.preguntas.empty());
    EXPECT_EQ(dialogos.mensajes, Lista{"Proceso terminado"});

    // Subject names: the code cut to the four characters of ABREV.
    EXPECT_EQ(columna(dir, "NOMASG", "N"), (Lista{"1", "2", "3"}));
    // The codes are cut to four characters, so an exchange code such as MATEM becomes MATE.
    EXPECT_EQ(columna(dir, "NOMASG", "ABREV"), (Lista{"LCL", "MATE", "ING"}));
    EXPECT_EQ(columna(dir, "NOMASG", "ABREV8"), (Lista{"LENGUA", "MATES", "INGLES"}));
    EXPECT_EQ(columna(dir, "NOMASG", "NOMBRE")[1], "Matemáticas");

    // Courses, with the default capacities of their students (30 a group).
    const auto cursos = filas(dir, "CURSOS");
    ASSERT_EQ(cursos.size(), 3u);
    // TNC joins shift, level and year: shift M, level ESO, year 1 give MESO1, and shift M, level
    // BACH, year 2 give MBACH2.
    EXPECT_EQ(columna(dir, "CURSOS", "TNC"), (Lista{"MESO1", "TESO1", "MBACH2"}));
    EXPECT_EQ(columna(dir, "CURSOS", "ABREV"), (Lista{"1EM", "1ET", "2BM"}));
    EXPECT_EQ(cursos[2].at("NIVEL"), "BACH");
    for (const auto& c : cursos) {
        // These are defaults set by the import for every course, not values read from Cursost.
        EXPECT_EQ(c.at("NGRUP"), "1");
        EXPECT_EQ(c.at("MAXALUM"), "30");
        EXPECT_EQ(c.at("NMAXAL1"), "30");
        EXPECT_EQ(c.at("NMAXAL2"), "0");
    }

    // Course subjects: every shift of ESO 1 gets the hours of ESO 1, one counter
    // over all courses; BACH 2 has none and BACH 1 is no course.
    EXPECT_EQ(columna(dir, "ASIGCUR", "N"), (Lista{"1", "2", "3", "4"}));
    // Each of the two ESO 1 subjects is repeated for both shifts, so 2 subjects × 2 shifts give
    // four rows, numbered 1 to 4 by a single counter.
    EXPECT_EQ(columna(dir, "ASIGCUR", "TNC"), (Lista{"MESO1", "MESO1", "TESO1", "TESO1"}));
    EXPECT_EQ(columna(dir, "ASIGCUR", "ASIG"), (Lista{"LCL", "MATE", "LCL", "MATE"}));
    {
        dbase::Cursor a(dir, "ASIGCUR", dbase::OpenMode::ReadOnly);
        a.first();
        // The first row is MESO1 LCL, with its 4 hours taken from Asigcurt; the remaining fields
        // are import defaults, and the blank ones are never set.
        EXPECT_DOUBLE_EQ(a.getDouble("HORAS"), 4.0);
        EXPECT_TRUE(a.getBool("CUENTA"));
        EXPECT_TRUE(a.getBool("MOSTRAR"));
        EXPECT_EQ(a.getInt("TIPO"), 1);
        EXPECT_TRUE(a.isBlank("CONTADOR"));
        EXPECT_TRUE(a.isBlank("BLOPT"));
        EXPECT_TRUE(a.isBlank("NASALUM"));
        EXPECT_EQ(a.getInt("NDIV"), 1);
        EXPECT_EQ(a.getInt("NPROF"), 1);
        a.next();
        EXPECT_DOUBLE_EQ(a.getDouble("HORAS"), 3.5);
    }

    // Groups: GRUPO keeps the first character, TNCG all of the code.
    const auto grupos = filas(dir, "GRUPOS");
    // grupt yields a single group, so GRUPO "A" and TNCG "MESO1AB" differ only because of the cut
    // described above.
    ASSERT_EQ(grupos.size(), 1u);
    EXPECT_EQ(grupos[0].at("N"), "1");
    EXPECT_EQ(grupos[0].at("ABREV"), "1EMA");
    EXPECT_EQ(grupos[0].at("GRUPO"), "A");
    EXPECT_EQ(grupos[0].at("TNC"), "MESO1");
    EXPECT_EQ(grupos[0].at("TNCG"), "MESO1AB");

    EXPECT_EQ(columna(dir, "PROF", "ABREV"), (Lista{"MGR", "JLP"}));
    EXPECT_EQ(columna(dir, "PROF", "DEPART"), (Lista{"Lengua", "Matemáticas"}));
    EXPECT_EQ(columna(dir, "AULAS", "EDIFICIO"), (Lista{"A"}));

    // Students: no group or divisions yet, whatever the exchange row had.
    const auto alum = filas(dir, "ALUM");
    ASSERT_EQ(alum.size(), 3u);
    EXPECT_EQ(columna(dir, "ALUM", "N"), (Lista{"1", "2", "3"}));
    EXPECT_EQ(columna(dir, "ALUM", "TNC"), (Lista{"MESO1", "MESO1", "TESO1"}));
    // REPITE is a logical field, read back by filas as "T" or "F".
    EXPECT_EQ(columna(dir, "ALUM", "REPITE"), (Lista{"F", "T", "F"}));
    EXPECT_EQ(alum[0].at("NOMBRE"), "Núñez Ibáñez, Íñigo");
    EXPECT_EQ(alum[1].at("ASIG2"), "ING");
    EXPECT_EQ(alum[1].at("ASIG3"), "MATE");
    EXPECT_EQ(alum[1].at("ASIG4"), "");
    for (const auto& a : alum) {
        EXPECT_EQ(a.at("GRUPO"), "");
        EXPECT_EQ(a.at("DIV1"), "");
        EXPECT_EQ(a.at("ANULAR"), "F");
        EXPECT_EQ(a.at("OPCION"), "A");
    }
    // The exchange folder holds no source for these tables, so the import creates them empty.
    for (const char* t : {"TIPOS", "TIPOS2", "TIPGRUP", "TIPGRUP2", "CONEX"}) EXPECT_TRUE(filas(dir, t).empty()) << t;
}

// grupt and aulat are optional: without them the import still succeeds, leaving only their target
// tables empty.
TEST_F(Importar, SinGruptNiAulatSusTablasQuedanVacias) {
    dbase::deleteTable(vtemp, "grupt");
    dbase::deleteTable(vtemp, "aulat");
    ASSERT_TRUE(vorazo::ImportarDatos(estado, dialogos));
    const fs::path dir = programa / "Curso 2026";
    EXPECT_TRUE(filas(dir, "GRUPOS").empty());
    EXPECT_TRUE(filas(dir, "AULAS").empty());
    EXPECT_EQ(filas(dir, "ALUM").size(), 3u);
}

// A failed import leaves nothing behind: no folder, no hidden work folder,
// and the assistant state as it was.
TEST_F(Importar, SinProftSeParaSinCrearNada) {
    // proft is required: removing it must make ImportarDatos throw a dbase::Error whose text names
    // the table.
    dbase::deleteTable(vtemp, "proft");
    try {
        vorazo::ImportarDatos(estado, dialogos);
        FAIL() << "la importación debía fallar";
    } catch (const dbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find("proft"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(estado.DirDatos.empty());
    EXPECT_EQ(estado.RutaDatos, "antes");
    EXPECT_TRUE(dialogos.mensajes.empty());
    EXPECT_TRUE(entradas(programa).empty());
}

// Bad exchange tables stop the import with a message naming the table and field.
TEST_F(Importar, EntradasMalasDanUnMensajeClaro) {
    // Each case damages a fresh copy of the exchange folder and lists the words the error must
    // contain, compared without regard to letter case.
    struct Caso {
        const char* que;
        std::function<void(const fs::path&)> estropea;
        Lista enMensaje;
    };
    const std::vector<Caso> casos = {
        {"falta Cursost", [](const fs::path& v) { dbase::deleteTable(v, "Cursost"); }, {"Cursost"}},
        {"alumnost sin OPCION",
         [](const fs::path& v) {
             auto def = demo::defAlumnost();
             std::erase_if(def.fields, [](const dbase::FieldDef& f) { return f.name == "OPCION"; });
             dbase::createTable(v, "alumnost", def);
         },
         {"alumnost", "OPCION"}},
        {"HORAS que no es un número",
         [](const fs::path& v) {
             // Asigcurt is rebuilt with HORAS as a six-character text field so that it can hold
             // "tres"; the import must reject the value and quote it in the message.
             dbase::createTable(v, "Asigcurt",
                                {{dbase::charField("NIVEL", 5), dbase::charField("CURSO", 3),
                                  dbase::charField("ASIG", 6), dbase::charField("HORAS", 6)},
                                 {}});
             dbase::Cursor c(v, "Asigcurt");
             c.append();
             c.setString("NIVEL", "ESO");
             c.setString("CURSO", "1");
             c.setString("ASIG", "LCL");
             c.setString("HORAS", "tres");
             c.post();
         },
         {"Asigcurt", "HORAS", "tres"}},
        {"AsigNomt dañada",
         [](const fs::path& v) {
             auto p = dbase::findFile(v, "AsigNomt.dbf");
             // Truncating the file and writing plain text leaves something that is not a dBASE
             // table, so opening it must fail with the table's name.
             std::ofstream f(*p, std::ios::binary | std::ios::trunc);
             f << "esto no es una tabla dBASE";
         },
         {"ASIGNOMT"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.que);
        // A separate temporary folder for each case keeps one case's damage from leaking into the
        // next, and DirPrograma points inside it.
        CarpetaTemporal otra;
        const fs::path v = otra.ruta() / "VTEMP";
        demo::escribeIntercambio(escuelaPequena(), v);
        caso.estropea(v);
        IntercambioEn en(v);
        vorazo::EstadoAsistente e;
        e.DirPrograma = otra.ruta();
        DialogosGuion d;
        std::string mensaje;
        try {
            vorazo::ImportarDatos(e, d);
        } catch (const dbase::Error& error) {
            mensaje = error.what();
        }
        // An empty message means ImportarDatos returned without throwing, which fails the case.
        ASSERT_FALSE(mensaje.empty());
        std::string mayus = mensaje;
        // The cast to unsigned char keeps toupper defined for bytes above 0x7F, such as those of
        // UTF-8 letters in the message.
        for (auto& ch : mayus) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (const auto& parte : caso.enMensaje) {
            std::string p = parte;
            for (auto& ch : p) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_NE(mayus.find(p), std::string::npos) << mensaje;
        }
        // A failed import must not report "Proceso terminado" or any other message.
        EXPECT_TRUE(d.mensajes.empty());
    }
}

TEST_F(Importar, RespuestaVaciaNoCambiaNada) {
    // An empty answer to the folder prompt makes the import return false before anything is
    // created.
    dialogos.textoPorDefecto = "";
    EXPECT_FALSE(vorazo::ImportarDatos(estado, dialogos));
    EXPECT_TRUE(entradas(programa).empty());
    EXPECT_TRUE(estado.DirDatos.empty());
    EXPECT_EQ(estado.RutaDatos, "antes");
}

TEST_F(Importar, CancelarEnElNombreImportaEnNuevaCarpeta) {
    // nullopt makes the scripted folder prompt return no text, as when it is cancelled; the import
    // then falls back to the "Nueva Carpeta" the prompt offered.
    dialogos.textoPorDefecto = std::nullopt;
    ASSERT_TRUE(vorazo::ImportarDatos(estado, dialogos));
    EXPECT_EQ(estado.DirDatos, programa / "Nueva Carpeta");
    EXPECT_EQ(filas(programa / "Nueva Carpeta", "ALUM").size(), 3u);
}

TEST_F(Importar, CarpetaExistenteSinConfirmarNoCambiaNada) {
    fs::create_directories(programa / "Curso 2026");
    // A file inside the existing folder lets the test show that a refused import leaves the
    // folder's contents alone.
    std::ofstream(programa / "Curso 2026" / "nota.txt") << "x";
    // The scripted dialogs answer "no" to the "already exists" question.
    dialogos.respuestaPorDefecto = false;
    EXPECT_FALSE(vorazo::ImportarDatos(estado, dialogos));
    EXPECT_EQ(dialogos.preguntas, Lista{"Esta carpeta ya existe ¿Continuar?"});
    EXPECT_EQ(entradas(programa / "Curso 2026"), Lista{"nota.txt"});
    EXPECT_TRUE(estado.DirDatos.empty());
}

TEST_F(Importar, ReimportarReemplazaLasTablasYDejaElDeposito) {
    ASSERT_TRUE(vorazo::ImportarDatos(estado, dialogos));
    const fs::path dir = programa / "Curso 2026";
    // A table the import does not create, which a second import must leave in place.
    dbase::createTable(dir, "deposito", {{dbase::charField("X", 3)}, {}});
    {
        // A row added to TIPOS, which the import creates empty, shows that reimporting replaces
        // that table instead of keeping or appending to it.
        dbase::Cursor t(dir, "TIPOS");
        t.append();
        t.setString("TNC", "MESO1");
        t.post();
    }
    // Ask with another letter case: the same folder.
    dialogos.textoPorDefecto = "CURSO 2026";
    ASSERT_TRUE(vorazo::ImportarDatos(estado, dialogos));
    EXPECT_EQ(dialogos.preguntas, Lista{"Esta carpeta ya existe ¿Continuar?"});
    EXPECT_EQ(estado.DirDatos, dir);
    EXPECT_EQ(filas(dir, "NOMASG").size(), 3u);
    EXPECT_EQ(filas(dir, "ALUM").size(), 3u);
    EXPECT_TRUE(filas(dir, "TIPOS").empty());
    EXPECT_TRUE(dbase::tableExists(dir, "deposito"));
}

TEST_F(Importar, LaCarpetaQuedaDentroDelPrograma) {
    // Absolute paths, drive letters, network shares, ".." steps and "." segments are each refused
    // with exactly one warning, and nothing is written.
    for (const char* nombre : {"/tmp/fuera", "..", "a/../..", "C:\\datos", "\\\\servidor\\datos", ".", "a/./b"}) {
        SCOPED_TRACE(nombre);
        DialogosGuion d;
        d.textoPorDefecto = nombre;
        EXPECT_FALSE(vorazo::ImportarDatos(estado, d));
        EXPECT_EQ(d.avisos.size(), 1u);
        EXPECT_TRUE(d.mensajes.empty());
    }
    EXPECT_TRUE(entradas(programa).empty());
    EXPECT_TRUE(estado.DirDatos.empty());

    struct Caso {
        const char* nombre;
        fs::path esperada;
    };
    // An existing folder whose name differs only in letter case, so CarpetaDentroDe must reuse its
    // spelling on disk.
    fs::create_directories(programa / "Datos 2025");
    // Both separators are accepted, and a trailing separator adds no empty component.
    for (const Caso& c : {Caso{"a/b", programa / "a" / "b"}, Caso{"a\\b\\", programa / "a" / "b"},
                          Caso{"datos 2025", programa / "Datos 2025"},
                          Caso{"DATOS 2025/nueva", programa / "Datos 2025" / "nueva"}}) {
        std::string motivo;
        auto r = vorazo::CarpetaDentroDe(programa, c.nombre, motivo);
        ASSERT_TRUE(r) << c.nombre;
        EXPECT_EQ(*r, c.esperada) << c.nombre;
    }
    std::string motivo;
    // A name made only of spaces and a separator gives no folder, but unlike the refused names it
    // leaves motivo empty.
    EXPECT_FALSE(vorazo::CarpetaDentroDe(programa, "  / ", motivo));
    EXPECT_TRUE(motivo.empty());
}

TEST_F(Importar, SinCarpetaDeIntercambioNoSeTocaNada) {
    // For this scope the exchange folder is one that does not exist, so the import throws before
    // creating anything under the program folder.
    IntercambioEn otro(raiz.ruta() / "no-existe");
    EXPECT_THROW(vorazo::ImportarDatos(estado, dialogos), dbase::Error);
    EXPECT_TRUE(entradas(programa).empty());
    EXPECT_TRUE(estado.DirDatos.empty());
}

}  // namespace

namespace {

using namespace prueba_intercambio;

// The demo school of the start script imports and exports as it is.
TEST(EscuelaDemo, SeImportaYSeExportaEntera) {
    CarpetaTemporal t;
    const fs::path vtemp = t.ruta() / "VTEMP", dir = t.ruta() / "datos";
    // The demo school used by the start script, much larger than the small school of the fixtures
    // above.
    const auto escuela = demo::escuelaDemo();
    demo::escribeIntercambio(escuela, vtemp);
    fs::create_directories(dir);
    vorazo::CreaTablas(dir);
    vorazo::ImportaTablas(vtemp, dir);

    EXPECT_EQ(filas(dir, "ALUM").size(), escuela.alumnos.size());
    // At least 140 students, so that the checks below run over a school of realistic size.
    EXPECT_GE(escuela.alumnos.size(), 140u);
    const auto cursos = columna(dir, "CURSOS", "TNC");
    EXPECT_EQ(cursos.size(), escuela.cursos.size());
    // Both shifts of 1º Bachillerato receive the hours of BACH 1.
    std::map<std::string, int> porCurso;
    // Counts the subject rows of each course by its TNC.
    for (const auto& tnc : columna(dir, "ASIGCUR", "TNC")) ++porCurso[tnc];
    EXPECT_GT(porCurso["MBACH1"], 0);
    // The morning and afternoon BACH 1 courses must receive the same number of subject rows.
    EXPECT_EQ(porCurso["MBACH1"], porCurso["TBACH1"]);
    for (const auto& tnc : cursos) EXPECT_GT(porCurso[tnc], 0) << tnc;
    // Every subject a student takes is a subject of the student's course.
    std::map<std::string, std::set<std::string>> asigsCurso;
    for (const auto& f : filas(dir, "ASIGCUR")) asigsCurso[f.at("TNC")].insert(f.at("ASIG"));
    // Every student's ASIG1 to ASIG20 are checked, with blank slots skipped.
    for (const auto& a : filas(dir, "ALUM"))
        for (int n = 1; n <= 20; ++n) {
            const std::string s = a.at("ASIG" + std::to_string(n));
            if (!s.empty()) {
                EXPECT_TRUE(asigsCurso[a.at("TNC")].count(s)) << a.at("EXPED") << " " << s;
            }
        }

    // Snapshot of the exchange students before the export, which must keep the row count and
    // TELEFONO, a field the data folder does not hold.
    const auto antes = filas(vtemp, "alumnost");
    vorazo::ExportaTablas(dir, vtemp);
    EXPECT_EQ(filas(vtemp, "alumnost").size(), antes.size());
    EXPECT_EQ(filas(vtemp, "alumnost")[0].at("TELEFONO"), antes[0].at("TELEFONO"));
}

}  // namespace
