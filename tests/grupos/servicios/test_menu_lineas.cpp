// The line menu against small list tables in a temporary data folder:
// inserting numbered lines, deleting into the deposit, recovering, and the
// cases where it must do nothing.
#include "grupos/shell/dialogos_prueba.h"
#include "grupos/shell/test_shell_comun.h"

#include "dbase/dbase.h"
#include "grupos/servicios/menu_lineas.h"
#include "widgets/eventos_tabla.h"
#include "widgets/rejilla_datos.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using vorazo::EstadoAsistente;
using vorazo::ResultadoSupresion;

// A list like the subject names: numbered lines shown by N.
void creaNombres(const fs::path& dir, const std::string& nombre, const std::vector<std::pair<std::string, std::string>>& filas) {
    // The five fields cover integer, text, logical and float types, so copies made through the
    // deposit can be checked on each kind of value. The table has one tag, on N.
    dbase::TableDef def;
    def.fields = {dbase::smallIntField("N"), dbase::charField("ABREV", 5), dbase::charField("NOMBRE", 39),
                  dbase::logicalField("MARCA"), dbase::floatField("HORAS")};
    def.tags = {{"N", "N"}};
    dbase::createTable(dir, nombre, def);
    dbase::Cursor c(dir, nombre);
    int n = 1;
    for (const auto& [abrev, nom] : filas) {
        c.append();
        c.setInt("N", n++);
        c.setString("ABREV", abrev);
        c.setString("NOMBRE", nom);
        c.setBool("MARCA", n % 2 == 0);
        c.setDouble("HORAS", 2.5 * n);
        c.post();
    }
}

// A list of another layout, like the courses.
void creaCursos(const fs::path& dir) {
    dbase::TableDef def;
    // This layout has three fields against the five of creaNombres, so the two layouts never
    // match.
    def.fields = {dbase::smallIntField("N"), dbase::charField("ABREV", 3), dbase::charField("TURNO", 1)};
    def.tags = {{"N", "N"}};
    dbase::createTable(dir, "cursos", def);
    dbase::Cursor c(dir, "cursos");
    c.append();
    c.setInt("N", 1);
    c.setString("ABREV", "1E");
    c.setString("TURNO", "M");
    c.post();
}

// Lists every line as "N:ABREV" in tag order, then returns the cursor to the record it was on, so
// tests can read the current row after calling it. An empty table has no position to return to.
std::vector<std::string> lineas(dbase::Cursor& t) {
    std::vector<std::string> r;
    const auto marca = t.isEmpty() ? 0 : t.bookmark();
    for (t.first(); !t.eof(); t.next()) r.push_back(std::to_string(t.getInt("N")) + ":" + t.getString("ABREV"));
    if (marca) t.gotoBookmark(marca);
    return r;
}

class MenuLineas : public ::testing::Test {
protected:
    // Each test gets a DATOS subfolder holding nomasg with seven lines, a cursor on it in N order,
    // and an EstadoAsistente whose current table is that cursor.
    void SetUp() override {
        dir = carpeta.ruta() / "DATOS";
        fs::create_directories(dir);
        creaNombres(dir, "nomasg", {{"MAT", "Matemáticas"}, {"LEN", "Lengua"}, {"ING", "Inglés"}, {"FIS", "Física"},
                                    {"QUI", "Química"}, {"HIS", "Historia"}, {"GEO", "Geografía"}});
        nomasg = abre("nomasg");
        // The list window's new-record handler: the number saved by the menu.
        eventos.nuevoRegistro = [this](dbase::Cursor& c) { c.setInt("N", estado.NGuardado); };
        enlace = std::make_unique<widgets::EnlaceEventos>(nomasg.get(), &eventos);
        estado.DirDatos = dir;
        estado.TablaActual = nomasg.get();
    }
    // Members are destroyed in reverse order, so nomasg goes before estado. Releasing the deposit
    // and dropping TablaActual here leaves estado holding nothing that points at it.
    void TearDown() override {
        estado.TablaDeposito.reset();
        estado.TablaActual = nullptr;
    }
    std::unique_ptr<dbase::Cursor> abre(const std::string& nombre) {
        auto c = std::make_unique<dbase::Cursor>(dir, nombre);
        c->setTag("N");
        c->first();
        return c;
    }
    // Walks from the first line to the one numbered n. The ASSERT fails the test if no line has
    // that number.
    void irALinea(dbase::Cursor& t, int n) {
        for (t.first(); !t.eof() && t.getInt("N") != n; t.next()) {
        }
        ASSERT_FALSE(t.eof());
    }

    prueba_shell::Carpeta carpeta;
    fs::path dir;
    EstadoAsistente estado;
    std::unique_ptr<dbase::Cursor> nomasg;
    widgets::EventosTabla eventos;
    std::unique_ptr<widgets::EnlaceEventos> enlace;
};

TEST_F(MenuLineas, SuprimirYRecuperarEnOtraLinea) {
    irALinea(*nomasg, 3);
    EXPECT_EQ(vorazo::SuprimirLinea(estado), ResultadoSupresion::Suprimida);
    EXPECT_EQ(lineas(*nomasg), (std::vector<std::string>{"1:MAT", "2:LEN", "4:FIS", "5:QUI", "6:HIS", "7:GEO"}));
    // The deposit holds the deleted line, whole, in a file of its own.
    ASSERT_TRUE(estado.TablaDeposito);
    EXPECT_TRUE(dbase::tableExists(dir, "Deposito.dbf"));
    EXPECT_EQ(estado.TablaDeposito->recordCount(), 1u);
    // The deposit has the same field layout as nomasg, so recovering into nomasg is allowed.
    EXPECT_FALSE(vorazo::DepositoDistinto(*nomasg, *estado.TablaDeposito));

    irALinea(*nomasg, 7);
    // NGuardado takes 7, the number of the line under the cursor. The recovered line is inserted
    // with that number and posted, which leaves the cursor in Browse.
    ASSERT_TRUE(vorazo::RecuperarLinea(estado));
    EXPECT_EQ(estado.NGuardado, 7);
    EXPECT_EQ(nomasg->state(), dbase::Cursor::State::Browse);
    // Before the line under the cursor, with its number; the cursor on it.
    EXPECT_EQ(lineas(*nomasg), (std::vector<std::string>{"1:MAT", "2:LEN", "4:FIS", "5:QUI", "6:HIS", "7:ING", "7:GEO"}));
    EXPECT_EQ(nomasg->getString("ABREV"), "ING");
    // A separate read-only cursor checks that every field of the recovered line came from the
    // deposit, using the values worked out in creaNombres.
    dbase::Cursor c(dir, "nomasg", dbase::OpenMode::ReadOnly);
    c.setFilter({{"ABREV", std::string("ING")}});
    ASSERT_EQ(c.recordCount(), 1u);
    EXPECT_EQ(c.getString("NOMBRE"), "Inglés");
    EXPECT_EQ(c.getInt("N"), 7);
    EXPECT_DOUBLE_EQ(c.getDouble("HORAS"), 10.0);
    EXPECT_TRUE(c.getBool("MARCA"));

    // Recovering again brings another copy: the deposit keeps its line.
    ASSERT_TRUE(vorazo::RecuperarLinea(estado));
    // Applying the filter again makes the second cursor count afresh, and it now finds two ING
    // rows.
    c.setFilter({{"ABREV", std::string("ING")}});
    EXPECT_EQ(c.recordCount(), 2u);
}

TEST_F(MenuLineas, CasosEnQueNoHaceNada) {
    // Before any deletion of the run, even with a deposit file left from an earlier one.
    creaNombres(dir, "Deposito", {{"OLD", "De otra vez"}});
    // TablaDeposito is still unset, so the old Deposito file in the folder is not used and nothing
    // is recovered.
    EXPECT_FALSE(vorazo::RecuperarLinea(estado));
    EXPECT_EQ(nomasg->recordCount(), 7u);

    // Without a table the three do nothing.
    estado.TablaActual = nullptr;
    vorazo::InsertarLinea(estado);
    EXPECT_EQ(vorazo::SuprimirLinea(estado), ResultadoSupresion::SinTabla);
    EXPECT_FALSE(vorazo::RecuperarLinea(estado));
    EXPECT_EQ(nomasg->recordCount(), 7u);

    // A line of the subject names does not go into the course list.
    estado.TablaActual = nomasg.get();
    // The cursor is still on the first line, so MAT goes into the deposit.
    ASSERT_EQ(vorazo::SuprimirLinea(estado), ResultadoSupresion::Suprimida);
    creaCursos(dir);
    auto cursos = abre("cursos");
    estado.TablaActual = cursos.get();
    // cursos has three fields against the deposit's five, so the layouts differ and the recovery
    // adds nothing.
    EXPECT_TRUE(vorazo::DepositoDistinto(*cursos, *estado.TablaDeposito));
    EXPECT_FALSE(vorazo::RecuperarLinea(estado));
    EXPECT_EQ(cursos->recordCount(), 1u);

    // An empty list: nothing is deleted and nothing is deposited.
    creaNombres(dir, "vacia", {});
    auto vacia = abre("vacia");
    estado.TablaActual = vacia.get();
    // An empty table gives TablaVacia and leaves the deposit as it was.
    EXPECT_EQ(vorazo::SuprimirLinea(estado), ResultadoSupresion::TablaVacia);
    estado.TablaActual = nomasg.get();
    EXPECT_EQ(estado.TablaDeposito->recordCount(), 1u);  // still the subject deleted above

    // A deposit made in another data folder is not brought into this one.
    const fs::path otra = carpeta.ruta() / "OTRA";
    fs::create_directories(otra);
    creaNombres(otra, "nomasg", {{"ART", "Arte"}});
    auto otraTabla = std::make_unique<dbase::Cursor>(otra, "nomasg");
    estado.TablaActual = otraTabla.get();
    // estado.DirDatos still names DATOS, so a table in OTRA is refused even though its layout
    // matches.
    EXPECT_FALSE(vorazo::RecuperarLinea(estado));
    EXPECT_EQ(otraTabla->recordCount(), 1u);
    estado.TablaActual = nomasg.get();
}

TEST_F(MenuLineas, DistintoComparaNumeroTipoYTamanoDeCampos) {
    struct Caso {
        const char* nombre;
        std::vector<dbase::FieldDef> campos;
        bool distinto;
    };
    const std::vector<Caso> casos = {
        {"igual", {dbase::smallIntField("N"), dbase::charField("ABREV", 5), dbase::charField("NOMBRE", 39),
                   dbase::logicalField("MARCA"), dbase::floatField("HORAS")}, false},
        {"otros nombres", {dbase::smallIntField("X"), dbase::charField("Y", 5), dbase::charField("Z", 39),
                           dbase::logicalField("W"), dbase::floatField("V")}, false},
        {"un campo menos", {dbase::smallIntField("N"), dbase::charField("ABREV", 5), dbase::charField("NOMBRE", 39),
                            dbase::logicalField("MARCA")}, true},
        {"otro ancho", {dbase::smallIntField("N"), dbase::charField("ABREV", 4), dbase::charField("NOMBRE", 39),
                        dbase::logicalField("MARCA"), dbase::floatField("HORAS")}, true},
        {"otro tipo", {dbase::smallIntField("N"), dbase::charField("ABREV", 5), dbase::charField("NOMBRE", 39),
                       dbase::charField("MARCA", 1), dbase::floatField("HORAS")}, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case recreates "otra" with its own fields and no tags. The cases show that field
        // names are ignored while count, width and type are compared.
        dbase::createTable(dir, "otra", {caso.campos, {}});
        dbase::Cursor otra(dir, "otra");
        EXPECT_EQ(vorazo::DepositoDistinto(*nomasg, otra), caso.distinto);
    }
}

TEST_F(MenuLineas, InsertarGuardaElNumeroYLaTablaLoPone) {
    irALinea(*nomasg, 5);
    // NGuardado takes 5 from the current line. The cursor then enters Insert, where the handler
    // has set N to 5.
    vorazo::InsertarLinea(estado);
    EXPECT_EQ(estado.NGuardado, 5);
    ASSERT_EQ(nomasg->state(), dbase::Cursor::State::Insert);
    EXPECT_EQ(nomasg->getInt("N"), 5);
    nomasg->setString("ABREV", "LAT");
    widgets::grabaFila(*nomasg);
    EXPECT_EQ(lineas(*nomasg), (std::vector<std::string>{"1:MAT", "2:LEN", "3:ING", "4:FIS", "5:QUI", "5:LAT", "6:HIS", "7:GEO"}));

    // On an empty list the new line takes 0.
    creaNombres(dir, "vacia", {});
    auto vacia = abre("vacia");
    widgets::EventosTabla ev;
    ev.nuevoRegistro = [this](dbase::Cursor& c) { c.setInt("N", estado.NGuardado); };
    widgets::EnlaceEventos e(vacia.get(), &ev);
    estado.TablaActual = vacia.get();
    // On an empty table there is no current line to read, so NGuardado becomes 0.
    vorazo::InsertarLinea(estado);
    EXPECT_EQ(estado.NGuardado, 0);
    EXPECT_EQ(vacia->state(), dbase::Cursor::State::Insert);
    // Cancelling drops the pending insert, so the empty table stays as it was created.
    vacia->cancel();
}

TEST_F(MenuLineas, RecuperarRechazadoPorLaTablaNoDejaFilaAMedias) {
    irALinea(*nomasg, 2);
    ASSERT_EQ(vorazo::SuprimirLinea(estado), ResultadoSupresion::Suprimida);
    // antesDeGrabar throws on every post, so the exception leaves RecuperarLinea. The cursor must
    // be back in Browse with six lines and no partial row.
    eventos.antesDeGrabar = [](dbase::Cursor&) { throw dbase::Error("Línea rechazada"); };
    EXPECT_THROW(vorazo::RecuperarLinea(estado), dbase::Error);
    EXPECT_EQ(nomasg->state(), dbase::Cursor::State::Browse);
    EXPECT_EQ(nomasg->recordCount(), 6u);
}

TEST_F(MenuLineas, RecuperarRechazadoEnSuSitioDejaLaLineaBajoElCursorComoEstaba) {
    irALinea(*nomasg, 2);
    ASSERT_EQ(vorazo::SuprimirLinea(estado), ResultadoSupresion::Suprimida);
    irALinea(*nomasg, 5);
    // The line under the cursor moves to a row of its own; the recovered one is refused.
    eventos.antesDeGrabar = [](dbase::Cursor& c) {
        // Only the recovered LEN line is refused. QUI, the line under the cursor, must keep its
        // row, number and name.
        if (c.getString("ABREV") == "LEN") throw dbase::Error("Línea rechazada");
    };
    EXPECT_THROW(vorazo::RecuperarLinea(estado), dbase::Error);
    EXPECT_EQ(nomasg->state(), dbase::Cursor::State::Browse);
    EXPECT_EQ(lineas(*nomasg), (std::vector<std::string>{"1:MAT", "3:ING", "4:FIS", "5:QUI", "6:HIS", "7:GEO"}));
    dbase::Cursor c(dir, "nomasg", dbase::OpenMode::ReadOnly);
    c.setFilter({{"ABREV", std::string("QUI")}});
    ASSERT_EQ(c.recordCount(), 1u);
    EXPECT_EQ(c.getString("NOMBRE"), "Química");
}

TEST_F(MenuLineas, ElDepositoSigueElOrdenDeCamposDeLaVentana) {
    // Like the students: the window lists MARCA last, the file does not.
    eventos.ordenCampos = {"N", "ABREV", "NOMBRE", "HORAS", "MARCA"};
    irALinea(*nomasg, 3);
    ASSERT_EQ(vorazo::SuprimirLinea(estado), ResultadoSupresion::Suprimida);
    ASSERT_TRUE(estado.TablaDeposito);
    std::vector<std::string> nombres;
    for (const auto& f : estado.TablaDeposito->fields()) nombres.push_back(f.name);
    EXPECT_EQ(nombres, (std::vector<std::string>{"N", "ABREV", "NOMBRE", "HORAS", "MARCA"}));
    // Values are matched by field name, not by position: ING's MARCA and HORAS arrive intact
    // although the orders differ.
    EXPECT_TRUE(estado.TablaDeposito->getBool("MARCA"));
    EXPECT_DOUBLE_EQ(estado.TablaDeposito->getDouble("HORAS"), 10.0);

    irALinea(*nomasg, 1);
    ASSERT_TRUE(vorazo::RecuperarLinea(estado));
    EXPECT_EQ(lineas(*nomasg), (std::vector<std::string>{"1:ING", "1:MAT", "2:LEN", "4:FIS", "5:QUI", "6:HIS", "7:GEO"}));
    dbase::Cursor c(dir, "nomasg", dbase::OpenMode::ReadOnly);
    c.setFilter({{"ABREV", std::string("ING")}});
    ASSERT_EQ(c.recordCount(), 1u);
    EXPECT_TRUE(c.getBool("MARCA"));
    EXPECT_DOUBLE_EQ(c.getDouble("HORAS"), 10.0);
    c.setFilter({{"ABREV", std::string("MAT")}});
    ASSERT_EQ(c.recordCount(), 1u);
    EXPECT_EQ(c.getString("NOMBRE"), "Matemáticas");
    EXPECT_TRUE(c.getBool("MARCA"));
    EXPECT_DOUBLE_EQ(c.getDouble("HORAS"), 5.0);
}

TEST_F(MenuLineas, MenuConSusTextosAtajosYRecuperarActivado) {
    prueba_shell::AseguraAplicacion();
    // DialogosPrueba collects errors in dialogos.errores instead of showing them, so the tests can
    // check that none occurred.
    prueba::DialogosPrueba dialogos;
    QWidget dueno;
    QMenu* menu = vorazo::CreaMenuLineas(&dueno, estado, dialogos);
    const auto acciones = menu->actions();
    ASSERT_EQ(acciones.size(), 3);
    EXPECT_EQ(acciones[0]->text(), QString::fromUtf8("&Insertar línea"));
    EXPECT_EQ(acciones[0]->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(acciones[1]->text(), QString::fromUtf8("&Suprimir línea"));
    EXPECT_EQ(acciones[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(acciones[2]->text(), QString::fromUtf8("&Recuperar línea"));
    EXPECT_EQ(acciones[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // Recuperar starts enabled, even before any deletion.
    EXPECT_TRUE(acciones[2]->isEnabled());

    creaNombres(dir, "vacia", {});
    auto vacia = abre("vacia");
    estado.TablaActual = vacia.get();
    // Deleting on an empty list disables Recuperar, and a deletion that succeeds enables it again.
    acciones[1]->trigger();
    EXPECT_FALSE(acciones[2]->isEnabled());
    estado.TablaActual = nomasg.get();
    acciones[1]->trigger();
    EXPECT_TRUE(acciones[2]->isEnabled());
    EXPECT_EQ(nomasg->recordCount(), 6u);
    // Triggering Recuperar brings the deleted line back, seven lines again, with no error
    // reported.
    acciones[2]->trigger();
    EXPECT_EQ(nomasg->recordCount(), 7u);
    EXPECT_TRUE(dialogos.errores.empty());
}

TEST_F(MenuLineas, LosAtajosActuanEnLaRejillaConElFoco) {
    prueba_shell::AseguraAplicacion();
    prueba::DialogosPrueba dialogos;
    QWidget dueno;
    QMenu* menu = vorazo::CreaMenuLineas(&dueno, estado, dialogos);
    // TablaActual and the fixture's handlers are dropped, so only the grid's focus sets the
    // current table and only the grid's handlers serve the cursor.
    estado.TablaActual = nullptr;
    enlace.reset();
    auto ventana = std::make_unique<QWidget>();
    auto* rejilla = new widgets::RejillaDatos(ventana.get());
    rejilla->setGeometry(0, 0, 300, 200);
    rejilla->setColumnas({{"N", 3, "Nº"}, {"ABREV", 5, "Abrev."}});
    rejilla->setNuevoRegistro([this](dbase::Cursor& c) { c.setInt("N", estado.NGuardado); });
    rejilla->setCursor(nomasg.get());
    // Linking ties the grid to estado and the menu. Focus or entry on the grid sets TablaActual,
    // and the next test shows that destroying it clears TablaActual.
    vorazo::EnlazaRejillaLista(rejilla, estado, menu);
    ventana->show();
    QApplication::setActiveWindow(ventana.get());
    // The window must be active for the grid to take focus and receive the key clicks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    rejilla->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(estado.TablaActual, nomasg.get());

    rejilla->setCurrentIndex(rejilla->modelo()->index(2, 1));  // line 3
    QTest::keyClick(rejilla, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(nomasg->recordCount(), 6u);
    rejilla->setCurrentIndex(rejilla->modelo()->index(4, 1));  // line 6
    QTest::keyClick(rejilla, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(lineas(*nomasg), (std::vector<std::string>{"1:MAT", "2:LEN", "4:FIS", "5:QUI", "6:ING", "6:HIS", "7:GEO"}));
    // Ins goes through the menu, which saves the line number first.
    QApplication::processEvents();
    rejilla->setCurrentIndex(rejilla->modelo()->index(1, 1));  // line 2
    QTest::keyClick(rejilla, Qt::Key_Insert);
    EXPECT_EQ(estado.NGuardado, 2);
    EXPECT_EQ(nomasg->state(), dbase::Cursor::State::Insert);
    EXPECT_TRUE(dialogos.errores.empty());
    // Detaches the grid from the cursor before the window is destroyed at the end of the test
    // body.
    rejilla->setCursor(nullptr);
}

TEST_F(MenuLineas, LaRejillaEnlazadaFijaYSueltaLaTablaActual) {
    prueba_shell::AseguraAplicacion();
    prueba::DialogosPrueba dialogos;
    QWidget dueno;
    QMenu* menu = vorazo::CreaMenuLineas(&dueno, estado, dialogos);
    estado.TablaActual = nullptr;
    enlace.reset();  // the grid brings its own handlers
    {
        auto ventana = std::make_unique<QWidget>();
        auto* rejilla = new widgets::RejillaDatos(ventana.get());
        rejilla->setColumnas({{"N", 3, "Nº"}, {"ABREV", 5, "Abrev."}});
        rejilla->setNuevoRegistro([this](dbase::Cursor& c) { c.setInt("N", estado.NGuardado); });
        rejilla->setCursor(nomasg.get());
        vorazo::EnlazaRejillaLista(rejilla, estado, menu);
        // Linking adds the menu's actions to the grid, which is how their shortcuts reach it.
        EXPECT_TRUE(rejilla->actions().contains(menu->actions()[0]));
        // Emitting entrada, the signal sent when the grid is entered, sets TablaActual to the
        // grid's cursor.
        emit rejilla->entrada();
        EXPECT_EQ(estado.TablaActual, nomasg.get());

        // Inserting through the menu starts the new row inside the grid.
        irALinea(*nomasg, 4);
        rejilla->refresca();
        menu->actions()[0]->trigger();
        EXPECT_EQ(nomasg->state(), dbase::Cursor::State::Insert);
        // Seven lines plus the pending new row give eight model rows, and the new row shows 4 from
        // NGuardado.
        EXPECT_EQ(rejilla->modelo()->rowCount(), 8);
        EXPECT_EQ(rejilla->modelo()->index(rejilla->modelo()->filaInsercion(), 0).data().toString(), "4");
        // Deleting through the menu on that new row drops it, and only it.
        menu->actions()[1]->trigger();
        EXPECT_EQ(nomasg->state(), dbase::Cursor::State::Browse);
        EXPECT_EQ(nomasg->recordCount(), 7u);
        EXPECT_EQ(rejilla->modelo()->rowCount(), 7);
        EXPECT_EQ(nomasg->getInt("N"), 4);
        // A line changed in the grid is posted before the menu deletes it.
        auto* m = rejilla->modelo();
        // setData changes ABREV of the current row in the grid. SuprimirLinea posts that change
        // before deleting, so the deposit holds "XX".
        ASSERT_TRUE(m->setData(m->index(m->filaCursor(), 1), "XX"));
        menu->actions()[1]->trigger();
        EXPECT_EQ(nomasg->recordCount(), 6u);
        EXPECT_EQ(estado.TablaDeposito->getString("ABREV"), "XX");
        rejilla->setCursor(nullptr);
    }
    // The window went, and with it TablaActual.
    EXPECT_EQ(estado.TablaActual, nullptr);

    // SueltaTablaActual clears TablaActual only when it is given that same cursor. Any other
    // pointer leaves TablaActual as it is.
    dbase::Cursor* otra = nomasg.get();
    estado.TablaActual = otra;
    // The cast only supplies an address that cannot be the current table.
    vorazo::SueltaTablaActual(estado, reinterpret_cast<dbase::Cursor*>(&estado));
    EXPECT_EQ(estado.TablaActual, otra);
    vorazo::SueltaTablaActual(estado, otra);
    EXPECT_EQ(estado.TablaActual, nullptr);
}

}  // namespace
