// The departments window, headless: it opens on the first teacher, follows the
// teachers grid, saves the preference grid on every key, recounts after an
// edit, and is never created when a table is missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "carpeta.h"
#include "comun/aplicacion_prueba.h"
#include "selvardep/grid_preferencias.h"
#include "selvardep/selvar_depart.h"
#include "widgets/rejilla_datos.h"

using namespace selvardep;
using prueba::Carpeta;
using prueba::Departamento;

namespace {

Departamento demo() {
    Departamento d;
    d.usarMH = 1;
    std::string ana(70, '.');
    ana[31] = 'x';
    d.profes = {{"ANA", "Ana Alonso", ana, ""}, {"BEA", "Bea Blanco", std::string(70, 'z'), ""}};
    d.asignaturas = {{"Lengua 1", 6, 4}, {"Literatura", 2, 3}};
    d.filas = {{"Lengua 1", 2, "ANA"}, {"Lengua 1", 1, "BEA"}, {"Literatura", 2, "BEA"}};
    return d;
}

std::unique_ptr<TFormSelvarDep> abre(const std::filesystem::path& dir, QStringList* errores = nullptr) {
    prueba::aplicacion();
    auto w = creaVentana(dir, [&](const QString& t) {
        if (errores) errores->append(t);
    });
    if (w) {
        w->setMuestraError([errores](const QString& t) {
            if (errores) errores->append(t);
        });
    }
    return w;
}

// The demo department's window, open and shown; the errors it reports are
// collected in `errores`.
class VentanaDemo : public ::testing::Test {
protected:
    void SetUp() override {
        c.crea(demo());
        w = abre(c.dir(), &errores);
        ASSERT_TRUE(w);
        w->show();
    }
    Carpeta c;
    QStringList errores;
    std::unique_ptr<TFormSelvarDep> w;
};

}  // namespace

TEST(Ventana, AbreEnElPrimerProfesor) {
    Carpeta c;
    c.crea(demo());
    auto w = abre(c.dir());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Veltrana Departamentos");
    EXPECT_EQ(w->findChild<QLabel*>("LDepartSelvarDep")->text(), "Departamento: Lengua");
    EXPECT_EQ(w->findChild<QLabel*>("LabNombreProfesor")->text(), "Ana Alonso");
    EXPECT_EQ(w->preferencias().celda(2, 6), 'x');  // the first teacher's cells are loaded
    EXPECT_EQ(w->TablaAsigdeProf().recordCount(), 1u);
    EXPECT_EQ(w->IndiceCelda(1, 5), 31);
    // Ten cell columns of 15 pixels, the hour column and the margin.
    EXPECT_EQ(w->gridPref()->width(), 20 + 10 * 15 + 5);
    EXPECT_TRUE(w->avisoPreferencias().isEmpty());
}

TEST_F(VentanaDemo, OtroProfesorCambiaFiltroYCuadro) {
    widgets::RejillaDatos* profes = w->wwDBGridProfes();
    profes->setCurrentIndex(profes->model()->index(1, 0));
    QApplication::processEvents();
    EXPECT_EQ(w->TablaProfes().getString("ABREV"), "BEA");
    EXPECT_EQ(w->TablaAsigdeProf().recordCount(), 2u);
    EXPECT_EQ(w->preferencias().celda(1, 1), 'z');
    EXPECT_EQ(w->findChild<QLabel*>("LabNombreProfesor")->text(), "Bea Blanco");
}

TEST_F(VentanaDemo, EspacioEIntroEnLaCuadricula) {
    GridPreferencias* g = w->gridPref();
    g->setFocus();
    g->setActiva({2, 6});
    QTest::keyClick(g, Qt::Key_Space);  // "x" -> "z"
    EXPECT_EQ(w->preferencias().celda(2, 6), 'z');
    EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD1")[31], 'z');
    g->setActiva({2, 10});
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->activa(), (Celda{3, 1}));
    // A click picks the cell under the mouse.
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(g->xColumna(4) + 3, 4 * GridPreferencias::kAltoFila + 3));
    EXPECT_EQ(g->activa(), (Celda{4, 4}));
}

TEST_F(VentanaDemo, EditarGruposRecalculaLosTotales) {
    widgets::RejillaDatos* g = w->wwDBGridAsigdeProf();
    const int col = g->modelo()->columnaDe(kNGruposProf);
    ASSERT_GE(col, 0);
    ASSERT_TRUE(g->model()->setData(g->model()->index(0, col), 3, Qt::EditRole));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    EXPECT_EQ(prueba::entero(c.dir(), "AsigDeProf", "PROF", "ANA", "THORASPROF"), 12);
    EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 12);
    EXPECT_EQ(prueba::entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 4);
}

TEST_F(VentanaDemo, CerrarConUnCambioSinContarLoGrabaYCuenta) {
    widgets::RejillaDatos* g = w->wwDBGridAsigdeProf();
    ASSERT_TRUE(g->model()->setData(g->model()->index(0, g->modelo()->columnaDe(kNGruposProf)), 5, Qt::EditRole));
    w->close();  // before the event loop gets to the recount
    EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 20);
    EXPECT_EQ(prueba::entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 6);
}

TEST(Ventana, FaltaUnaTablaNoCreaLaVentana) {
    Carpeta c;
    c.crea(demo());
    dbase::deleteTable(c.dir(), "Profe");
    QStringList errores;
    auto w = abre(c.dir(), &errores);
    EXPECT_FALSE(w);
    ASSERT_EQ(errores.size(), 1);
    EXPECT_TRUE(errores[0].contains("\"Profe.DBF\"")) << errores[0].toStdString();
    EXPECT_EQ(FormSelvarDep, nullptr);
    for (QWidget* v : QApplication::topLevelWidgets()) EXPECT_FALSE(v->isVisible());
}

TEST(Ventana, DepartamentoFueraDeLimites) {
    Carpeta c;
    Departamento d = demo();
    d.nDias = 8;
    c.crea(d);
    auto w = abre(c.dir());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->avisoPreferencias().contains("más de 7 días"));
    EXPECT_FALSE(w->gridPref()->isVisibleTo(w.get()));
    EXPECT_TRUE(w->findChild<QLabel*>("LabAvisoPref")->isVisibleTo(w.get()));
}

TEST_F(VentanaDemo, FilasBorradasOInsertadasEnLasAsignaturasDelProfesor) {
    dbase::Cursor& filas = w->TablaAsigdeProf();

    // A row added from the keyboard belongs to the teacher on show, so it
    // stays in sight once written; with no subject it adds nothing.
    widgets::nuevaFila(filas);
    EXPECT_EQ(filas.getString("PROF"), "ANA");
    filas.post();
    QApplication::processEvents();
    EXPECT_EQ(filas.recordCount(), 2u);
    EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 8);

    // Deleting Ana's subject takes her hours and the subject's groups with it.
    filas.first();
    while (!filas.eof() && filas.getString("ASIGTEXT") != "Lengua 1") filas.next();
    ASSERT_EQ(filas.getString("ASIGTEXT"), "Lengua 1");
    filas.remove();
    QApplication::processEvents();
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 0);
    EXPECT_EQ(prueba::entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 1);
    EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "BEA", "THORAS"), 4 + 6);
}

// A number of groups whose hours do not fit is refused once, with the reason;
// nothing of it reaches the tables, and the window does not close over it.
TEST(Ventana, GruposQueNoCabenNoSeGraban) {
    Carpeta c;
    c.crea(demo());
    QStringList errores;
    auto w = abre(c.dir(), &errores);
    ASSERT_TRUE(w);
    widgets::RejillaDatos* g = w->wwDBGridAsigdeProf();
    g->setAvisoError([&](const QString& t) { errores.append(t); });
    w->show();
    const int col = g->modelo()->columnaDe(kNGruposProf);
    ASSERT_GE(col, 0);
    ASSERT_TRUE(g->model()->setData(g->model()->index(0, col), 3, Qt::EditRole));
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    ASSERT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 12);

    ASSERT_TRUE(g->model()->setData(g->model()->index(0, col), 300000, Qt::EditRole));  // 1200000 hours
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(errores.size(), 1);
    EXPECT_TRUE(errores[0].contains("THORASPROF")) << errores[0].toStdString();
    EXPECT_EQ(prueba::entero(c.dir(), "AsigDeProf", "PROF", "ANA", kNGruposProf), 3);
    EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 12);
    EXPECT_EQ(prueba::entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 4);

    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(errores.size(), 2);
    widgets::cancelaEdicion(w->TablaAsigdeProf());
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(prueba::entero(c.dir(), "AsigDeProf", "PROF", "ANA", kNGruposProf), 3);
}

// The keyboard starts in the first grid and reaches every control: Tab leaves
// the two read-only grids for the next control; the teacher-subject grid and
// the preference grid keep Tab for their cells, and Ctrl+Tab and
// Ctrl+Shift+Tab leave them.
TEST_F(VentanaDemo, ElTecladoLlegaATodosLosControles) {
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QWidget* cerrar = w->findChild<QWidget*>("BSalir");
    ASSERT_TRUE(cerrar);
    // The window opens with the keyboard in its first grid.
    EXPECT_EQ(QApplication::focusWidget(), w->wwDBGridAsigDepart());
    // "&Cerrar", drawn in its own colours, still shows that it has the focus.
    cerrar->setFocus(Qt::OtherFocusReason);
    const QImage conFoco = cerrar->grab().toImage();
    w->wwDBGridAsigDepart()->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(cerrar->grab().toImage(), conFoco);
    struct Caso {
        QWidget* desde;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        QWidget* hacia;
    };
    const Caso casos[] = {
        {w->wwDBGridAsigDepart(), Qt::Key_Tab, Qt::NoModifier, w->wwDBGridProfes()},
        {w->wwDBGridProfes(), Qt::Key_Tab, Qt::NoModifier, w->wwDBGridAsigdeProf()},
        {w->wwDBGridAsigdeProf(), Qt::Key_Tab, Qt::NoModifier, w->wwDBGridAsigdeProf()},
        {w->wwDBGridAsigdeProf(), Qt::Key_Tab, Qt::ControlModifier, cerrar},
        {w->gridPref(), Qt::Key_Tab, Qt::NoModifier, w->gridPref()},
        {w->gridPref(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, cerrar},
        {w->gridPref(), Qt::Key_Tab, Qt::ControlModifier, w->wwDBGridAsigDepart()},
    };
    for (const Caso& k : casos) {
        k.desde->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), k.desde) << k.desde->objectName().toStdString();
        QTest::keyClick(k.desde, k.tecla, k.mods);
        QApplication::processEvents();
        QWidget* foco = QApplication::focusWidget();
        EXPECT_EQ(foco, k.hacia) << k.desde->objectName().toStdString() << " -> "
                                 << (foco ? foco->objectName().toStdString() : std::string("nada"));
    }
    // Tab still moves within the preference grid.
    w->gridPref()->setActiva({1, 1});
    w->gridPref()->setFocus();
    QTest::keyClick(w->gridPref(), Qt::Key_Tab);
    EXPECT_EQ(w->gridPref()->activa(), (Celda{1, 2}));
}

// Digits typed as soon as the teacher-subject grid has the focus land in the
// column the user writes in, for the first teacher and after a change of
// teacher; on the subject's name, which cannot be edited, they were lost.
TEST_F(VentanaDemo, LoEscritoAlEntrarEnLaRejillaVaALaColumnaVorazo) {
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    widgets::RejillaDatos* g = w->wwDBGridAsigdeProf();
    widgets::RejillaDatos* profes = w->wwDBGridProfes();
    struct Caso {
        int profesor;  // row of the teachers grid
        const char* tecleado;
        const char* abrev;
        const char* asignatura;  // the teacher's first subject
        long long grupos;
    };
    const Caso casos[] = {{0, "5", "ANA", "Lengua 1", 5}, {1, "7", "BEA", "Lengua 1", 7}};
    for (const Caso& k : casos) {
        profes->setFocus();
        profes->setCurrentIndex(profes->model()->index(k.profesor, 0));
        QApplication::processEvents();
        ASSERT_EQ(w->TablaProfes().getString("ABREV"), k.abrev);
        g->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), k.tecleado);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
        dbase::Cursor f(c.dir(), "AsigDeProf");
        long long grupos = -1;
        for (f.first(); !f.eof() && !f.isEmpty(); f.next())
            if (f.getString("PROF") == k.abrev && f.getString("ASIGTEXT") == k.asignatura) grupos = f.getInt(kNGruposProf);
        EXPECT_EQ(grupos, k.grupos) << k.abrev;
    }
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

// With no teacher at all, the grid shows the rows that name no teacher, so a
// row added there from the keyboard stays in sight instead of being stored
// where no window shows it.
TEST(Ventana, SinProfesoresLasFilasSinProfesorSeVen) {
    Carpeta c;
    Departamento d = demo();
    d.profes.clear();
    d.filas = {{"Lengua 1", 2, ""}, {"Lengua 1", 1, "ANA"}};
    c.crea(d);
    QStringList errores;
    auto w = abre(c.dir(), &errores);
    ASSERT_TRUE(w);
    w->show();
    dbase::Cursor& filas = w->TablaAsigdeProf();
    EXPECT_EQ(filas.recordCount(), 1u);
    widgets::nuevaFila(filas);
    filas.setInt(kNGruposProf, 3);
    filas.post();
    QApplication::processEvents();
    EXPECT_EQ(filas.recordCount(), 2u);
    EXPECT_EQ(w->wwDBGridAsigdeProf()->model()->rowCount(), 2);
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

// A number typed in the groups column and followed by each way of leaving the
// cell: stored and counted, but for Escape, which drops it.
TEST(Ventana, NumeroTecleadoYSalidaDeLaCelda) {
    struct Caso {
        const char* que;
        Qt::Key tecla;  // Qt::Key_unknown: the window is closed instead
        long long grupos, horas;
    };
    const Caso casos[] = {
        {"Intro", Qt::Key_Return, 6, 24},
        {"Abajo", Qt::Key_Down, 6, 24},
        {"Tab", Qt::Key_Tab, 6, 24},
        {"cerrar la ventana", Qt::Key_unknown, 6, 24},
        {"Escape", Qt::Key_Escape, 2, 0},  // the totals were never counted: 0 as created
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        Carpeta c;
        c.crea(demo());
        QStringList errores;
        auto w = abre(c.dir(), &errores);
        ASSERT_TRUE(w);
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        widgets::RejillaDatos* g = w->wwDBGridAsigdeProf();
        g->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), "6");
        ASSERT_NE(QApplication::focusWidget(), g);  // the cell's editor is open
        if (k.tecla == Qt::Key_unknown) {
            w->close();
            EXPECT_FALSE(w->isVisible());
        } else {
            QTest::keyClick(QApplication::focusWidget(), k.tecla);
        }
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(prueba::entero(c.dir(), "AsigDeProf", "PROF", "ANA", kNGruposProf), k.grupos);
        EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), k.horas);
        EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    }
}

// Down from the last row just after typing a number: the number is stored and
// counted, and the new row Down opened stays for the user (the recount took
// it away, so what was typed next went to the row above).
TEST_F(VentanaDemo, AbajoTrasUnNumeroEnLaUltimaFilaDejaLaFilaNueva) {
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    widgets::RejillaDatos* g = w->wwDBGridAsigdeProf();
    ASSERT_EQ(g->model()->rowCount(), 1);  // Ana's one subject
    g->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), "3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 12);
    EXPECT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(w->TablaAsigdeProf().state(), dbase::Cursor::State::Insert);
    EXPECT_EQ(g->currentIndex().row(), 1);
    // Closing drops the untouched new row and closes.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(prueba::entero(c.dir(), "AsigDeProf", "PROF", "ANA", kNGruposProf), 3);
    dbase::Cursor f(c.dir(), "AsigDeProf");
    EXPECT_EQ(f.recordCount(), 3u);
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

// Ctrl+Del in the groups column deletes the teacher's row after asking, also
// while the cell is being edited; there it emptied the cell instead.
TEST(Ventana, ControlSuprDesdeLaCeldaBorraLaFila) {
    Carpeta c;
    c.crea(demo());
    QStringList errores, preguntas;
    auto w = abre(c.dir(), &errores);
    ASSERT_TRUE(w);
    widgets::RejillaDatos* g = w->wwDBGridAsigdeProf();
    g->setPregunta([&](const QString& t) {
        preguntas.append(t);
        return true;
    });
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    g->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(g, Qt::Key_F2);  // the cell's editor
    ASSERT_NE(QApplication::focusWidget(), g);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(preguntas.size(), 1);
    EXPECT_EQ(w->TablaAsigdeProf().recordCount(), 0u);
    EXPECT_EQ(prueba::entero(c.dir(), "AsigDeProf", "PROF", "ANA", kNGruposProf), -999);  // no row left
    EXPECT_EQ(prueba::entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 0);
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

// Home, End, Page Up and Page Down in the preference grid, with the second
// half hours hidden (columns 1, 3, 5, 7, 9 shown) and 7 hours.
TEST(Ventana, InicioFinYPaginasEnLaCuadricula) {
    Carpeta c;
    Departamento d = demo();
    d.usarMH = 0;
    c.crea(d);
    auto w = abre(c.dir());
    ASSERT_TRUE(w);
    w->show();
    GridPreferencias* g = w->gridPref();
    g->setFocus();
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        Celda desde, hacia;
    };
    const Caso casos[] = {
        {Qt::Key_End, Qt::NoModifier, {3, 3}, {3, 9}},
        {Qt::Key_Home, Qt::NoModifier, {3, 7}, {3, 1}},
        {Qt::Key_PageDown, Qt::NoModifier, {2, 5}, {7, 5}},
        {Qt::Key_PageUp, Qt::NoModifier, {6, 5}, {1, 5}},
        {Qt::Key_End, Qt::ControlModifier, {2, 3}, {7, 9}},
        {Qt::Key_Home, Qt::ControlModifier, {6, 7}, {1, 1}},
    };
    for (const Caso& k : casos) {
        g->setActiva(k.desde);
        ASSERT_EQ(g->activa(), k.desde);
        QTest::keyClick(g, k.tecla, k.mods);
        EXPECT_EQ(g->activa(), k.hacia) << QTest::toString(k.tecla);
    }
}

// The three grids have no fixed columns: the arrows, Home and End reach every
// column from the first keystroke, and only the teacher's "Vorazo" column
// takes what is typed.
TEST_F(VentanaDemo, LasFlechasLleganATodasLasColumnasYSoloSeEscribeEnVorazo) {
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    using Rejilla = widgets::RejillaDatos* (TFormSelvarDep::*)() const;
    const struct {
        Rejilla rejilla;
        std::vector<Qt::Key> teclas;
        const char* celda;  // field of the cell reached in the first row
        const char* escrito;
        const char *tabla, *clave, *valor, *campo;
        long long guardado;
    } casos[] = {
        {&TFormSelvarDep::wwDBGridAsigdeProf, {Qt::Key_Home}, "ASIGTEXT", "9", "AsigDeProf", "PROF", "ANA", kNGruposProf, 2},
        {&TFormSelvarDep::wwDBGridAsigdeProf, {Qt::Key_Left, Qt::Key_Right}, kNGruposProf, "3", "AsigDeProf", "PROF", "ANA", kNGruposProf, 3},
        {&TFormSelvarDep::wwDBGridAsigdeProf, {Qt::Key_End}, "THORASPROF", "1", "AsigDeProf", "PROF", "ANA", kNGruposProf, 3},
        {&TFormSelvarDep::wwDBGridAsigDepart, {Qt::Key_End, Qt::Key_Home, Qt::Key_Right}, "NGRUPOS", "9", "asigdepart", "ASIGTEXT", "Lengua 1", "NGRUPOS", 6},
        {&TFormSelvarDep::wwDBGridProfes, {Qt::Key_End}, "THORAS", "9", "Profe", "ABREV", "ANA", "THORAS", 12},  // 3 groups of 4 hours
    };
    for (const auto& k : casos) {
        widgets::RejillaDatos* g = (w.get()->*k.rejilla)();
        g->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        for (Qt::Key t : k.teclas) QTest::keyClick(QApplication::focusWidget(), t);
        EXPECT_EQ(g->currentIndex(), g->modelo()->index(0, g->modelo()->columnaDe(k.celda))) << g->objectName().toStdString() << " " << k.celda;
        QTest::keyClicks(QApplication::focusWidget(), k.escrito);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        g->terminaEdicion();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(prueba::entero(c.dir(), k.tabla, k.clave, k.valor, k.campo), k.guardado) << g->objectName().toStdString() << " " << k.celda;
    }
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}
