// The data grid's lookup columns and per-cell colours.
#include "comun/aplicacion_prueba.h"
#include "comun/carpeta_temporal.h"
#include "widgets/rejilla_datos.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using widgets::ColumnaRejilla;
using widgets::RejillaDatos;

// Fixture for the lookup and colour tests: a table with rows N=1 "mat" and N=2 "ING", and a grid
// showing only ASIG and NOTA.
class RejillaBusqueda : public ::testing::Test {
protected:
    void SetUp() override {
        prueba::aplicacion();
        dbase::TableDef def;
        def.fields = {dbase::smallIntField("N"), dbase::charField("ASIG", 4), dbase::charField("NOTA", 10)};
        def.tags = {{"N", "N"}};
        dbase::createTable(dir.ruta(), "lista", def);
        dbase::Cursor c(dir.ruta(), "lista");
        // Row 1 is stored in lower case on purpose, so the first test can check that the lookup
        // list matches it whatever its letter case.
        for (auto [n, asig] : std::vector<std::pair<int, const char*>>{{1, "mat"}, {2, "ING"}}) {
            c.append();
            c.setInt("N", n);
            c.setString("ASIG", asig);
            c.post();
        }
        // The grid gets a cursor of its own, ordered by the N tag, so its rows come in N order.
        tabla = std::make_unique<dbase::Cursor>(dir.ruta(), "lista");
        tabla->setTag("N");
        tabla->first();
        ventana = std::make_unique<QWidget>();
        rejilla = new RejillaDatos(ventana.get());
        rejilla->setGeometry(0, 0, 400, 200);
        ColumnaRejilla asig{"ASIG", 6, "Asig"};
        asig.valores = [] { return QStringList{"ING", "LEN", "MAT"}; };
        ColumnaRejilla nota{"NOTA", 10, "Nota"};
        nota.fondo = QColor(Qt::blue);
        rejilla->setColumnas({asig, nota});
        rejilla->setCursor(tabla.get());
        ventana->show();
        // The window must be active and the grid focused before any key can reach it.
        QApplication::setActiveWindow(ventana.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        rejilla->setFocus();
    }
    void TearDown() override {
        // The cursor is detached first, then the window is reset, which also deletes the grid it
        // parents, and only then the cursor. This way the grid never holds a cursor that is
        // already gone.
        rejilla->setCursor(nullptr);
        ventana.reset();
        tabla.reset();
    }
    QModelIndex celda(int fila, int col) const { return rejilla->modelo()->index(fila, col); }
    // Reads through a separate read-only cursor, so it sees only what was actually posted. It
    // returns "?" when no row has key N.
    std::string asigEnTabla(int n) {
        dbase::Cursor c(dir.ruta(), "lista", dbase::OpenMode::ReadOnly);
        c.setTag("N");
        return c.findKey(static_cast<double>(n)) ? c.getString("ASIG") : "?";
    }

    prueba::CarpetaTemporal dir;
    std::unique_ptr<dbase::Cursor> tabla;
    std::unique_ptr<QWidget> ventana;
    RejillaDatos* rejilla = nullptr;
};

TEST_F(RejillaBusqueda, LaCeldaSeEligeDeLaListaOSeVacia) {
    rejilla->setCurrentIndex(celda(0, 0));
    QTest::keyClick(rejilla, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    // The lookup column has three values, but the test expects four items, with an empty one
    // first.
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QString());
    // The stored "mat" is the list's "MAT", whatever its letter case.
    EXPECT_EQ(combo->currentText(), QStringLiteral("MAT"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("LEN")));
    QTest::keyClick(combo, Qt::Key_Return);
    // Leaving the row with Down is what posts it. Return alone only ends the cell's edit.
    QTest::keyClick(rejilla, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(asigEnTabla(1), "LEN");

    rejilla->setCurrentIndex(celda(1, 0));
    QTest::keyClick(rejilla, Qt::Key_F2);
    combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    // Index 0 is the empty item, so row 2's ASIG should be stored empty.
    combo->setCurrentIndex(0);
    QTest::keyClick(combo, Qt::Key_Return);
    QTest::keyClick(rejilla, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(asigEnTabla(2), "");
}

TEST_F(RejillaBusqueda, ColorPorCeldaAntesQueElDeLaColumna) {
    // An invalid QColor means "no colour of its own for this cell". In that case the column's
    // fondo applies, which is why (0,1) is expected blue and ASIG, which has no fondo, has no
    // background.
    rejilla->setCalculaColorCelda([](const std::string& campo, int fila) {
        return campo == "NOTA" && fila == 1 ? QColor(Qt::red) : QColor();
    });
    EXPECT_EQ(celda(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(celda(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_FALSE(celda(1, 0).data(Qt::BackgroundRole).isValid());
}

}  // namespace
