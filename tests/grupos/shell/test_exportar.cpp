// Export of the data folder to the exchange folder, and its dialog.
#include "escuela_prueba.h"

#include "comun/herramientas.h"
#include "test_shell_comun.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/capacidades.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/exportar.h"
#include "grupos/shell/importar.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace prueba_intercambio;
using Lista = std::vector<std::string>;

const char* const kTablasIntercambio[] = {"AsigNomt", "Cursost", "Asigcurt", "grupt",
                                          "grupost",  "proft",   "aulat",    "alumnost"};

// The rows of a table as Perl's XBase reads them ("dbf_dump"), text turned
// from the table's cp1252 into UTF-8 (Latin-1 letters only).
std::vector<std::vector<std::string>> leeConDbfDump(const fs::path& tabla) {
    std::vector<std::vector<std::string>> filasLeidas;
    const std::string orden = "dbf_dump --fs '|' '" + tabla.string() + "' 2>&1";
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return filasLeidas;
    std::string todo;
    char bufer[4096];
    for (std::size_t n; (n = std::fread(bufer, 1, sizeof bufer, p)) > 0;) todo.append(bufer, n);
    EXPECT_EQ(::pclose(p), 0) << todo;
    std::string utf8;
    for (unsigned char ch : todo) {
        if (ch < 0x80) {
            utf8.push_back(static_cast<char>(ch));
        } else if (ch >= 0xA0) {
            utf8.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        } else {
            utf8.push_back('?');
        }
    }
    std::vector<std::string> campos(1);
    for (char ch : utf8) {
        if (ch == '\n') {
            filasLeidas.push_back(campos);
            campos.assign(1, "");
        } else if (ch == '|') {
            campos.emplace_back();
        } else {
            campos.back().push_back(ch);
        }
    }
    return filasLeidas;
}

class Exportar : public ::testing::Test {
protected:
    void SetUp() override {
        vtemp = raiz.ruta() / "VTEMP";
        dir = raiz.ruta() / "programa" / "datos";
        demo::escribeIntercambio(escuelaPequena(), vtemp);
        fs::create_directories(dir);
        vorazo::CreaTablas(dir);
        vorazo::ImportaTablas(vtemp, dir);
        vorazo::CapacidadesIniciales(dir);
    }

    // Appends a row to a table and sets fields given as text (logicals as "T").
    void anade(const fs::path& d, const std::string& tabla, const Fila& valores) {
        dbase::Cursor c(d, tabla);
        c.append();
        pon(c, valores);
        c.post();
    }
    // Edits the first row whose field equals the value.
    void cambia(const fs::path& d, const std::string& tabla, const std::string& campo, const std::string& valor,
                const Fila& valores) {
        dbase::Cursor c(d, tabla);
        c.setFilter({{campo, valor}});
        ASSERT_FALSE(c.isEmpty()) << tabla << " " << valor;
        c.edit();
        pon(c, valores);
        c.post();
    }
    static void pon(dbase::Cursor& c, const Fila& valores) {
        for (const auto& [campo, valor] : valores) {
            const auto tipo = c.fields()[c.fieldIndex(campo)].type;
            if (tipo == dbase::FieldType::Logical)
                c.setBool(campo, valor == "T");
            else if (tipo == dbase::FieldType::Character)
                c.setString(campo, valor);
            else
                c.setDouble(campo, std::stod(valor));
        }
    }

    std::map<std::string, std::vector<Fila>> fotoIntercambio() const {
        std::map<std::string, std::vector<Fila>> f;
        for (const char* t : kTablasIntercambio)
            if (dbase::tableExists(vtemp, t)) f[t] = filas(vtemp, t);
        return f;
    }

    static const Fila* busca(const std::vector<Fila>& v, const std::string& campo, const std::string& valor) {
        for (const auto& f : v)
            if (f.at(campo) == valor) return &f;
        return nullptr;
    }

    CarpetaTemporal raiz;
    fs::path vtemp, dir;
};

TEST_F(Exportar, ActualizaAnadeYConservaLosCamposAjenos) {
    // Subject names: a changed name, and a second row with the same code whose values win.
    cambia(dir, "NOMASG", "ABREV", "LCL", {{"NOMBRE", "Lengua"}});
    anade(dir, "NOMASG", {{"N", "4"}, {"ABREV", "LCL"}, {"ABREV8", "LENG2"}, {"NOMBRE", "Lengua (bis)"}});
    // A code new to AsigNomt twice: the second finds the row the first appended.
    anade(dir, "NOMASG", {{"N", "5"}, {"ABREV", "MATE"}, {"ABREV8", "MATES2"}, {"NOMBRE", "Matemáticas (bis)"}});
    // Courses: a new one, and hours of ESO 1 in both shifts (the later course wins).
    anade(dir, "CURSOS", {{"N", "4"}, {"ABREV", "3ET"}, {"TURNO", "T"}, {"NIVEL", "ESO"}, {"CURSO", "3"},
                          {"TNC", "TESO3"}});
    cambia(dir, "ASIGCUR", "TNC", "MESO1", {{"HORAS", "5"}});
    cambia(dir, "ASIGCUR", "TNC", "TESO1", {{"HORAS", "6"}});
    anade(dir, "ASIGCUR", {{"N", "5"}, {"TNC", "TESO3"}, {"ASIG", "TEC"}, {"HORAS", "2"}, {"TIPO", "3"}});
    // Group subtypes: two groups of 1EM, one of 1ET, one of a course that is gone.
    for (const auto& [tnc, grupo] : std::vector<std::pair<std::string, std::string>>{
             {"MESO1", "B"}, {"MESO1", "A"}, {"TESO1", "A"}, {"XESO9", "A"}, {"MESO1", "A"}})
        anade(dir, "TIPGRUP", {{"TNC", tnc}, {"GRUPO", grupo}, {"TNCG", tnc + grupo}});
    anade(dir, "CONEX", {{"TNC", "MESO1"}, {"TNCCON", "MESO11"}, {"CON", "1"}, {"GRUPO", "A"}});
    // Teachers: a changed department and a new teacher; rooms: a new one.
    cambia(dir, "PROF", "ABREV", "MGR", {{"DEPART", "Lenguas"}});
    anade(dir, "PROF", {{"N", "3"}, {"ABREV", "NUE"}, {"NOMBRE", "Nuevo, Profesor"}, {"DEPART", "Música"}});
    anade(dir, "AULAS", {{"N", "2"}, {"ABREV", "LAB"}, {"NOMBRE", "Laboratorio"}, {"EDIFICIO", "B"}});
    // Students: groups and divisions, one moved to another course, two new ones.
    cambia(dir, "ALUM", "EXPED", "1001", {{"GRUPO", "A"}, {"DIV1", "A"}, {"DIV2", "B"}});
    cambia(dir, "ALUM", "EXPED", "1002", {{"TNC", "TESO1"}, {"GRUPO", "A"}, {"NOMBRE", "Peña Álvarez, Lucía M."}});
    anade(dir, "ALUM", {{"EXPED", "1004"}, {"NOMBRE", "Nuevo, Alumno"}, {"TNC", "TESO3"}, {"GRUPO", "A"},
                        {"ASIG1", "TEC"}, {"REPITE", "T"}});
    anade(dir, "ALUM", {{"EXPED", "1005"}, {"NOMBRE", "Sin, Curso"}, {"TNC", "ZZZ"}});

    // In the exchange folder: stale rows in grupost (one already deleted), a
    // deleted teacher row that must not be revived, a duplicate teacher code.
    anade(vtemp, "grupost", {{"ABREV", "VIEJO"}, {"GRUPO", "Z"}});
    anade(vtemp, "grupost", {{"ABREV", "BORRA"}, {"GRUPO", "Y"}});
    {
        dbase::Cursor g(vtemp, "grupost");
        g.setFilter({{"ABREV", std::string("BORRA")}});
        g.remove();
        dbase::Cursor p(vtemp, "proft");
        p.setFilter({{"ABREV", std::string("JLP")}});
        p.remove();
    }
    anade(vtemp, "proft", {{"ABREV", "MGR"}, {"NOMBRE", "Duplicado"}, {"EMAIL", "dup@ies.es"}});

    vorazo::ExportaTablas(dir, vtemp);

    // GRUPOS rebuilt in TNCG order, without the group of the missing course.
    EXPECT_EQ(columna(dir, "GRUPOS", "TNCG"), (Lista{"MESO1A", "MESO1B", "TESO1A"}));
    EXPECT_EQ(columna(dir, "GRUPOS", "ABREV"), (Lista{"1EMA", "1EMB", "1ETA"}));

    const auto asignomt = filas(vtemp, "AsigNomt");
    ASSERT_EQ(asignomt.size(), 4u);
    EXPECT_EQ(asignomt[0].at("NOMBRE"), "Lengua (bis)");
    EXPECT_EQ(asignomt[0].at("CODLARGO"), "LENG2");
    EXPECT_EQ(asignomt[0].at("DEPARTAM"), "Lengua");  // a field the organiser does not know stays
    EXPECT_EQ(asignomt[1].at("COD"), "MATEM");        // untouched: no subject has that code
    EXPECT_EQ(asignomt[1].at("NOMBRE"), "Matemáticas");
    EXPECT_EQ(asignomt[3].at("COD"), "MATE");  // the cut code finds no row: a new one
    EXPECT_EQ(asignomt[3].at("CODLARGO"), "MATES2");
    EXPECT_EQ(asignomt[3].at("NOMBRE"), "Matemáticas (bis)");
    EXPECT_EQ(asignomt[3].at("DEPARTAM"), "");

    const auto cursost = filas(vtemp, "Cursost");
    ASSERT_EQ(cursost.size(), 4u);
    EXPECT_EQ(cursost[0].at("NOMBRE"), "1º ESO mañana");
    EXPECT_EQ(cursost[3].at("ABREV"), "3ET");
    EXPECT_EQ(cursost[3].at("CURSO"), "3");
    EXPECT_EQ(cursost[3].at("NOMBRE"), "");

    const auto asigcurt = filas(vtemp, "Asigcurt");
    ASSERT_EQ(asigcurt.size(), 4u);
    EXPECT_EQ(std::stod(asigcurt[0].at("HORAS")), 6.0);  // ESO 1 LCL: the afternoon course came later
    EXPECT_EQ(asigcurt[0].at("OBSERV"), "LOMLOE");
    EXPECT_EQ(std::stod(asigcurt[1].at("HORAS")), 3.0);  // BACH 1: no course, untouched
    EXPECT_EQ(std::stod(asigcurt[2].at("HORAS")), 3.5);
    EXPECT_EQ(asigcurt[3].at("NIVEL"), "ESO");
    EXPECT_EQ(asigcurt[3].at("CURSO"), "3");
    EXPECT_EQ(asigcurt[3].at("ASIG"), "TEC");
    EXPECT_EQ(std::stod(asigcurt[3].at("HORAS")), 2.0);

    const auto grupost = filas(vtemp, "grupost");
    ASSERT_EQ(grupost.size(), 3u);
    EXPECT_EQ(columna(vtemp, "grupost", "ABREV"), (Lista{"1EMA", "1EMB", "1ETA"}));
    EXPECT_EQ(grupost[2].at("TURNO"), "T");
    EXPECT_EQ(grupost[2].at("NIVEL"), "ESO");
    EXPECT_EQ(grupost[2].at("CURSO"), "1");
    EXPECT_EQ(grupost[2].at("GRUPO"), "A");

    const auto proft = filas(vtemp, "proft");
    ASSERT_EQ(proft.size(), 4u);  // MGR, MGR (duplicate), JLP (new row), NUE
    EXPECT_EQ(proft[0].at("DEPART"), "Lenguas");
    EXPECT_EQ(proft[0].at("EMAIL"), "mgr@ies.es");
    EXPECT_EQ(proft[1].at("NOMBRE"), "Duplicado");  // only the first row of a code is found
    EXPECT_EQ(proft[2].at("ABREV"), "JLP");
    EXPECT_EQ(proft[2].at("EMAIL"), "");  // the deleted row stays deleted
    EXPECT_EQ(proft[3].at("ABREV"), "NUE");
    EXPECT_EQ(columna(vtemp, "aulat", "ABREV"), (Lista{"A11", "LAB"}));
    EXPECT_EQ(filas(vtemp, "aulat")[0].at("PLAZAS"), "30");

    const auto alumnost = filas(vtemp, "alumnost");
    ASSERT_EQ(alumnost.size(), 5u);
    EXPECT_EQ(alumnost[0].at("GRUPO"), "A");
    EXPECT_EQ(alumnost[0].at("DIV1"), "A");
    EXPECT_EQ(alumnost[0].at("DIV2"), "B");
    EXPECT_EQ(alumnost[0].at("TELEFONO"), "600000000");
    // Moved to 1ET in the data folder: the exchange row keeps its course.
    EXPECT_EQ(alumnost[1].at("TURNO"), "M");
    EXPECT_EQ(alumnost[1].at("NOMBRE"), "Peña Álvarez, Lucía M.");
    EXPECT_EQ(alumnost[1].at("GRUPO"), "A");
    EXPECT_EQ(alumnost[1].at("REPITE"), "T");
    EXPECT_EQ(alumnost[2].at("DIV1"), "");  // the divisions of the data folder, empty ones too
    EXPECT_EQ(alumnost[3].at("EXPED"), "1004");
    EXPECT_EQ(alumnost[3].at("TURNO"), "T");
    EXPECT_EQ(alumnost[3].at("NIVEL"), "ESO");
    EXPECT_EQ(alumnost[3].at("CURSO"), "3");
    EXPECT_EQ(alumnost[3].at("ASIG1"), "TEC");
    EXPECT_EQ(alumnost[3].at("REPITE"), "T");
    EXPECT_EQ(alumnost[3].at("TELEFONO"), "");
    EXPECT_EQ(alumnost[4].at("EXPED"), "1005");  // course unknown: no shift, level or year
    EXPECT_EQ(alumnost[4].at("TURNO"), "");
    EXPECT_EQ(alumnost[4].at("NIVEL"), "");

    // Byte copies of the group subtypes and connections with their indexes.
    for (const char* f : {"TIPGRUP.DBF", "TIPGRUP.MDX", "CONEX.DBF", "CONEX.MDX"}) {
        auto origen = dbase::findFile(dir, f);
        auto copia = dbase::findFile(vtemp, f);
        ASSERT_TRUE(origen && copia) << f;
        EXPECT_EQ(bytes(*copia), bytes(*origen)) << f;
    }
    EXPECT_EQ(filas(vtemp, "TIPGRUP").size(), 5u);

    // A second export without changes leaves the exchange tables as they are.
    const auto antes = fotoIntercambio();
    vorazo::ExportaTablas(dir, vtemp);
    EXPECT_EQ(fotoIntercambio(), antes);
}

// After an export every exchange table (and the copies) still reads in an
// independent reader, with every field, the foreign ones included.
TEST_F(Exportar, UnLectorIndependienteLeeLoExportado) {
    PRUEBA_NECESITA_PROGRAMA("dbf_dump", "libdbd-xbase-perl");
    anade(dir, "PROF", {{"N", "3"}, {"ABREV", "NUE"}, {"NOMBRE", "Núñez, Begoña"}, {"DEPART", "Música"}});
    anade(dir, "TIPGRUP", {{"TNC", "MESO1"}, {"GRUPO", "A"}, {"TNCG", "MESO1A"}});
    anade(vtemp, "grupost", {{"ABREV", "VIEJO"}});
    cambia(dir, "ALUM", "EXPED", "1001", {{"GRUPO", "A"}, {"DIV1", "A"}});
    vorazo::ExportaTablas(dir, vtemp);

    std::vector<std::string> tablas(std::begin(kTablasIntercambio), std::end(kTablasIntercambio));
    tablas.insert(tablas.end(), {"TIPGRUP", "CONEX"});
    for (const auto& t : tablas) {
        SCOPED_TRACE(t);
        const auto leidas = leeConDbfDump(*dbase::findFile(vtemp, t + ".dbf"));
        dbase::Cursor c(vtemp, t, dbase::OpenMode::ReadOnly);
        ASSERT_EQ(leidas.size(), c.recordCount());
        std::size_t r = 0;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next(), ++r) {
            ASSERT_EQ(leidas[r].size(), c.fields().size());
            for (std::size_t i = 0; i < c.fields().size(); ++i) {
                const auto& campo = c.fields()[i];
                const std::string& leido = leidas[r][i];
                if (campo.type == dbase::FieldType::Character)
                    EXPECT_EQ(leido, c.getString(campo.name)) << campo.name;
                else if (campo.type == dbase::FieldType::Logical)
                    EXPECT_EQ(leido == "1", c.getBool(campo.name)) << campo.name;
                else if (c.isBlank(campo.name))
                    EXPECT_EQ(leido, "") << campo.name;
                else
                    EXPECT_DOUBLE_EQ(std::stod(leido), c.getDouble(campo.name)) << campo.name;
            }
        }
    }
    EXPECT_EQ(leeConDbfDump(*dbase::findFile(vtemp, "proft.dbf"))[0][3], "mgr@ies.es");
    EXPECT_EQ(leeConDbfDump(*dbase::findFile(vtemp, "proft.dbf"))[2][1], "Núñez, Begoña");
}

TEST_F(Exportar, SoloCursostSinAsigcurtYTablasQueFaltan) {
    for (const char* t : {"Asigcurt", "AsigNomt", "grupost", "proft", "aulat"}) dbase::deleteTable(vtemp, t);
    anade(dir, "CURSOS", {{"N", "4"}, {"ABREV", "3ET"}, {"TURNO", "T"}, {"NIVEL", "ESO"}, {"CURSO", "3"},
                          {"TNC", "TESO3"}});
    cambia(dir, "ALUM", "EXPED", "1003", {{"GRUPO", "B"}});
    const auto cursost = filas(vtemp, "Cursost");

    vorazo::ExportaTablas(dir, vtemp);
    EXPECT_EQ(filas(vtemp, "Cursost"), cursost);
    EXPECT_EQ(filas(vtemp, "alumnost")[2].at("GRUPO"), "B");
    EXPECT_TRUE(dbase::findFile(vtemp, "CONEX.MDX"));
    for (const char* t : {"Asigcurt", "AsigNomt", "grupost", "proft", "aulat"})
        EXPECT_FALSE(dbase::tableExists(vtemp, t)) << t;
}

// An export (or a copy of it) cut off by a crash left temporary files of
// tables in the exchange folder; the next export removes them, and nothing else.
TEST_F(Exportar, QuitaLosTemporalesDeUnaExportacionCortada) {
    prueba::escribeFichero(vtemp / "TIPGRUP.DBF.tmp999999999", "a medias");
    prueba::escribeFichero(vtemp / "alumnost.mdx.tmp999999998", "a medias");
    prueba::escribeFichero(vtemp / "notas.txt.tmp999999999", "ajeno");
    vorazo::ExportaTablas(dir, vtemp);
    EXPECT_FALSE(fs::exists(vtemp / "TIPGRUP.DBF.tmp999999999"));
    EXPECT_FALSE(fs::exists(vtemp / "alumnost.mdx.tmp999999998"));
    EXPECT_TRUE(fs::exists(vtemp / "notas.txt.tmp999999999"));
    EXPECT_TRUE(dbase::findFile(vtemp, "TIPGRUP.DBF"));
}

TEST_F(Exportar, UnErrorParaDondeOcurreYLoHechoQueda) {
    // proft without DEPART: the steps before it are done, the later ones and the copies not.
    auto def = demo::defProft();
    std::erase_if(def.fields, [](const dbase::FieldDef& f) { return f.name == "DEPART"; });
    dbase::createTable(vtemp, "proft", def);
    cambia(dir, "NOMASG", "ABREV", "ING", {{"NOMBRE", "Inglés avanzado"}});
    cambia(dir, "ALUM", "EXPED", "1001", {{"GRUPO", "C"}});
    const auto alumnost = filas(vtemp, "alumnost");

    try {
        vorazo::ExportaTablas(dir, vtemp);
        FAIL() << "la exportación debía fallar";
    } catch (const dbase::Error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("proft"), std::string::npos) << m;
        EXPECT_NE(m.find("DEPART"), std::string::npos) << m;
    }
    EXPECT_EQ(filas(vtemp, "AsigNomt")[2].at("NOMBRE"), "Inglés avanzado");
    EXPECT_EQ(filas(vtemp, "alumnost"), alumnost);
    EXPECT_FALSE(dbase::findFile(vtemp, "TIPGRUP.DBF"));
}

TEST_F(Exportar, SinCarpetaDeIntercambioNoCambiaNada) {
    anade(dir, "GRUPOS", {{"N", "9"}, {"ABREV", "MANO"}, {"TNCG", "MESO1M"}});
    anade(dir, "TIPGRUP", {{"TNC", "MESO1"}, {"GRUPO", "A"}, {"TNCG", "MESO1A"}});
    const auto grupos = filas(dir, "GRUPOS");
    EXPECT_THROW(vorazo::ExportaTablas(dir, raiz.ruta() / "no-existe"), dbase::Error);
    EXPECT_EQ(filas(dir, "GRUPOS"), grupos);
    EXPECT_FALSE(fs::exists(raiz.ruta() / "no-existe"));
}

// The dialog: Cancel changes nothing; Export works and closes with OK, also
// after an error, which is shown.
TEST_F(Exportar, ElDialogoExportaOCancela) {
    prueba_shell::AseguraAplicacion();
    anade(dir, "GRUPOS", {{"N", "9"}, {"ABREV", "MANO"}, {"TNCG", "MESO1M"}});
    anade(dir, "TIPGRUP", {{"TNC", "MESO1"}, {"GRUPO", "A"}, {"TNCG", "MESO1A"}});
    const auto grupos = filas(dir, "GRUPOS");

    vorazo::EstadoAsistente estado;
    estado.DirDatos = dir;
    DialogosGuion dialogos;
    IntercambioEn en(vtemp);
    {
        vorazo::TExportarForm f(nullptr, estado, dialogos);
        EXPECT_EQ(f.windowTitle(), "Exportar");
        EXPECT_EQ(f.BOK->text(), "&Exportar");
        EXPECT_EQ(f.BCancelar->text(), "&Cancelar");
        EXPECT_TRUE(f.BOK->isDefault());
        EXPECT_TRUE(f.RichEdit1->isReadOnly());
        QTimer::singleShot(0, f.BCancelar, &QPushButton::click);
        EXPECT_EQ(f.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(filas(dir, "GRUPOS"), grupos);
    EXPECT_FALSE(dbase::findFile(vtemp, "TIPGRUP.DBF"));
    {
        vorazo::TExportarForm f(nullptr, estado, dialogos);
        QTimer::singleShot(0, f.BOK, &QPushButton::click);
        EXPECT_EQ(f.exec(), QDialog::Accepted);
    }
    EXPECT_EQ(columna(dir, "GRUPOS", "ABREV"), Lista{"1EMA"});
    EXPECT_EQ(columna(vtemp, "grupost", "ABREV"), Lista{"1EMA"});
    EXPECT_TRUE(dialogos.errores.empty());
    EXPECT_TRUE(dialogos.mensajes.empty());
    {
        IntercambioEn falta(raiz.ruta() / "no-existe");
        vorazo::TExportarForm f(nullptr, estado, dialogos);
        QTimer::singleShot(0, f.BOK, &QPushButton::click);
        EXPECT_EQ(f.exec(), QDialog::Accepted);
    }
    ASSERT_EQ(dialogos.errores.size(), 1u);
    EXPECT_NE(dialogos.errores[0].find("no-existe"), std::string::npos);
}

// A students' exchange table kept in code page 850 (language byte 0x37),
// which lacks Š, ’ and €: the user is told which table, field and rows
// before anything is written, and chooses.
TEST_F(Exportar, LetrasQueLaTablaNoTieneSePreguntanAntesDeEscribir) {
    dbase::deleteTable(vtemp, "alumnost");
    dbase::createTable(vtemp, "alumnost", demo::defAlumnost());
    {
        const auto p = *dbase::findFile(vtemp, "alumnost.dbf");
        std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(29);
        f.put(static_cast<char>(0x37));
    }
    cambia(dir, "ALUM", "EXPED", "1001", {{"NOMBRE", "Šimon O’Brien"}});
    cambia(dir, "ALUM", "EXPED", "1003", {{"NOMBRE", "Sánchez, €"}});
    const std::string esperado =
        "Algunas tablas de la carpeta de intercambio guardan sus textos en una página de códigos que no tiene "
        "todas las letras de estos datos; en ellas esas letras se escribirían como \"?\":\n"
        "\n- Tabla alumnost, campo NOMBRE: 2 filas (EXPED 1001: «Šimon O’Brien»; EXPED 1003: «Sánchez, €»)";
    EXPECT_EQ(vorazo::LetrasQueNoCaben(dir, vtemp), esperado);

    vorazo::EstadoAsistente estado;
    estado.DirDatos = dir;
    IntercambioEn en(vtemp);
    const std::string alumnost = bytes(*dbase::findFile(vtemp, "alumnost.dbf"));
    const auto grupos = filas(dir, "GRUPOS");
    DialogosGuion dialogos;
    dialogos.respuestas = {false, true};
    EXPECT_FALSE(vorazo::Exporta(estado, dialogos));
    ASSERT_EQ(dialogos.preguntas.size(), 1u);
    EXPECT_EQ(dialogos.preguntas[0].rfind(esperado, 0), 0u);
    EXPECT_NE(dialogos.preguntas[0].find("¿Exportar de todos modos"), std::string::npos);
    EXPECT_EQ(bytes(*dbase::findFile(vtemp, "alumnost.dbf")), alumnost);
    EXPECT_EQ(filas(dir, "GRUPOS"), grupos);
    EXPECT_FALSE(dbase::findFile(vtemp, "TIPGRUP.DBF"));

    EXPECT_TRUE(vorazo::Exporta(estado, dialogos));
    EXPECT_EQ(dialogos.preguntas.size(), 2u);
    EXPECT_EQ(columna(vtemp, "alumnost", "NOMBRE"),
              (Lista{"?imon O?Brien", "Peña Álvarez, Lucía", "Sánchez, ?"}));
    EXPECT_TRUE(dbase::findFile(vtemp, "TIPGRUP.DBF"));
}

}  // namespace

namespace {

using namespace prueba_intercambio;

// An exchange table in another code page (cp437, language byte 0x1B) and with
// an index of its own is read and written in that code page, its index kept.
TEST(ExportarCodigo, UnaTablaEnCp437SeLeeYSeEscribeEnSuCodigo) {
    CarpetaTemporal t;
    const fs::path vtemp = t.ruta() / "VTEMP", dir = t.ruta() / "datos";
    demo::escribeIntercambio(escuelaPequena(), vtemp);
    auto def = demo::defProft();
    def.tags = {{"ABREV", "ABREV", false}};  // an index of the other program, kept up to date
    dbase::createTable(vtemp, "proft", def);
    {
        const auto p = *dbase::findFile(vtemp, "proft.dbf");
        std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(29);
        f.put(static_cast<char>(0x1B));
    }
    {
        dbase::Cursor c(vtemp, "proft");
        c.append();
        c.setString("ABREV", "MGR");
        c.setString("NOMBRE", "Gómez Ruiz, María");
        c.setString("EMAIL", "mgr@ies.es");
        c.post();
    }
    fs::create_directories(dir);
    vorazo::CreaTablas(dir);
    vorazo::ImportaTablas(vtemp, dir);
    EXPECT_EQ(columna(dir, "PROF", "NOMBRE"), std::vector<std::string>{"Gómez Ruiz, María"});

    {
        dbase::Cursor p(dir, "PROF");
        p.append();
        p.setString("ABREV", "BNU");
        p.setString("NOMBRE", "Núñez, Begoña");
        p.post();
    }
    vorazo::ExportaTablas(dir, vtemp);
    EXPECT_EQ(columna(vtemp, "proft", "NOMBRE"), (std::vector<std::string>{"Gómez Ruiz, María", "Núñez, Begoña"}));
    EXPECT_EQ(columna(vtemp, "proft", "EMAIL"), (std::vector<std::string>{"mgr@ies.es", ""}));
    const std::string crudo = bytes(*dbase::findFile(vtemp, "proft.dbf"));
    EXPECT_NE(crudo.find("N\xA3\xA4" "ez, Bego\xA4" "a"), std::string::npos);  // ú ñ in cp437
    EXPECT_EQ(static_cast<unsigned char>(crudo[29]), 0x1B);
    dbase::Cursor c(vtemp, "proft", dbase::OpenMode::ReadOnly);
    c.setTag("ABREV");
    c.first();
    EXPECT_EQ(c.getString("ABREV"), "BNU");
    EXPECT_TRUE(c.findKey(std::string_view("MGR")));
}

}  // namespace
