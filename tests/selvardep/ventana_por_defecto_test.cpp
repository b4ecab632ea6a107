// The department window at its default size shows a typical department whole:
// every text, every subject and teacher, the subjects of the teacher with most
// of them, the totals, and the preference grid with all its hours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "comun/aplicacion_prueba.h"
#include "carpeta.h"
#include "comun/textos_caben.h"
#include "selvardep/grid_preferencias.h"
#include "selvardep/selvar_depart.h"
#include "widgets/teclado.h"

namespace {

using Lista = std::vector<std::string>;

using prueba::aplicacion;

// Every row and every column of the grid on show, without scrolling.
void compruebaEntera(widgets::RejillaDatos* r, int filas) {
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->modelo()->rowCount(), filas) << r->objectName().toStdString();
    EXPECT_FALSE(r->horizontalScrollBar()->isVisible()) << r->objectName().toStdString();
    EXPECT_FALSE(r->verticalScrollBar()->isVisible()) << r->objectName().toStdString();
    const int ultima = r->modelo()->rowCount() - 1;
    const QRect celda = r->visualRect(r->modelo()->index(ultima, r->modelo()->columnCount() - 1));
    EXPECT_TRUE(r->viewport()->rect().contains(celda)) << r->objectName().toStdString();
}

TEST(TextosCaben, UnDepartamentoTipicoSeVeEntero) {
    aplicacion();
    for (const int horas : {7, 24}) {
        prueba::Carpeta c;
        prueba::Departamento d;
        d.nHoras = horas;
        d.usarMH = 1;
        const std::string cuadro(static_cast<std::size_t>(5 * horas * 2), '.');
        d.profes = {{"ANA", "Alonso García, Lucía", cuadro.substr(0, 200), cuadro.size() > 200 ? cuadro.substr(200) : ""},
                    {"BEN", "Benítez Moreno, Ramón", cuadro.substr(0, 200), cuadro.size() > 200 ? cuadro.substr(200) : ""},
                    {"CAS", "Castro Peña, Elena", "", ""}};
        for (int i = 1; i <= 9; ++i) d.asignaturas.push_back({"Lengua castellana y literatura " + std::to_string(i) + "º", 4, 4});
        for (int i = 1; i <= 7; ++i) d.filas.push_back({"Lengua castellana y literatura " + std::to_string(i) + "º", 1, "ANA"});
        c.crea(d);
        auto w = selvardep::creaVentana(c.dir(), [](const QString& t) { ADD_FAILURE() << t.toStdString(); });
        ASSERT_TRUE(w);
        w->ponTamanoInicial(QSize(1366, 768 - 30 - 25));  // a common laptop screen, less a panel and a title bar
        EXPECT_EQ(prueba::TextosCortados(w.get()), Lista{}) << horas << " hours";
        compruebaEntera(w->findChild<widgets::RejillaDatos*>("wwDBGridAsigDepart"), 9);
        compruebaEntera(w->findChild<widgets::RejillaDatos*>("wwDBGridProfes"), 3);
        compruebaEntera(w->findChild<widgets::RejillaDatos*>("wwDBGridAsigdeProf"), 7);
        // The whole preference grid inside the window.
        auto* grid = w->gridPref();
        const QRect enVentana(grid->mapTo(w.get(), QPoint(0, 0)), grid->size());
        EXPECT_TRUE(w->rect().contains(enVentana)) << horas << " hours";
        EXPECT_GE(w->width(), 800);
        EXPECT_GE(w->height(), 580);
    }
}

}  // namespace

namespace {

TEST(Teclado, AltCCierraLaVentana) {
    aplicacion();
    prueba::Carpeta c;
    prueba::Departamento d;
    d.profes = {{"ANA", "Ana Alonso", std::string(70, '.'), ""}};
    c.crea(d);
    auto w = selvardep::creaVentana(c.dir(), [](const QString& t) { ADD_FAILURE() << t.toStdString(); });
    ASSERT_TRUE(w);
    auto* cerrar = w->findChild<QPushButton*>("BSalir");
    ASSERT_NE(cerrar, nullptr);
    EXPECT_EQ(widgets::DestinoAcelerador(w.get(), 'c'), cerrar);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
}

}  // namespace
