// The grouped report view over a small table: the model under Qt's model
// tester, the headings with their totals, a heading's selection carrying its
// rows, the enumeration of the selected rows, the sort directions of the
// column titles, collapsing, the layouts' combo box and the view's signals.
#include "aplicacion_prueba.h"
#include "comun/carpeta_temporal.h"
#include "widgets/vista_informe.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using widgets::ColumnaInforme;
using widgets::ComboVistas;
using widgets::OrdenColumna;
using widgets::VistaDefinida;
using widgets::VistaInforme;

namespace {

// N, GRUPO, NALUM, TXT. Stored in this order; the cursor reads them by N.
const std::vector<std::tuple<int, std::string, int, std::string>> kFilas = {
    {3, "B", 4, "b"}, {1, "B", 3, "c"}, {2, "A", 5, "a"}, {4, "A", 1, "d"}, {5, "C", 2, "e"},
};

// Writes the five kFilas rows in their listed order, each by append, set and post, into a new
// "filas" table with an index tag on N. SELEC is left unset until the enumeration test writes it.
void creaTabla(const fs::path& dir) {
    dbase::TableDef def;
    def.fields = {dbase::smallIntField("N"), dbase::charField("GRUPO", 2), dbase::smallIntField("NALUM"),
                  dbase::charField("TXT", 10), dbase::logicalField("SELEC")};
    def.tags = {{"N", "N"}};
    dbase::createTable(dir, "filas", def);
    dbase::Cursor c(dir, "filas");
    for (const auto& [n, g, nalum, txt] : kFilas) {
        c.append();
        c.setInt("N", n);
        c.setString("GRUPO", g);
        c.setInt("NALUM", nalum);
        c.setString("TXT", txt);
        c.post();
    }
}

// Each layout names its grouping field third and its per-heading total field last; an empty last
// field means no totals. porGrupo's columns cover every OrdenColumna kind. DOBLE is no table field
// but a calculated one.
std::vector<VistaDefinida> vistas() {
    return {
        {"porGrupo", "Por grupo", "GRUPO",
         {{"TXT", 80, "Texto", OrdenColumna::SoloDescendente},
          {"NALUM", 40, "Alum", OrdenColumna::SoloAscendente},
          {"DOBLE", 60, "Doble", OrdenColumna::Ambos},
          {"N", 30, "N", OrdenColumna::Ninguno}},
         "NALUM"},
        {"porTexto", "Por texto", "TXT", {{"N", 30, "N"}, {"GRUPO", 30, "G"}}, ""},
        {"tres", "Tres", "GRUPO", {{"NALUM", 40, "Alum"}, {"N", 30, "N"}}, "NALUM"},
        {"cuatro", "Cuatro", "GRUPO", {{"N", 30, "N"}}, "NALUM"},
    };
}

class Informe : public ::testing::Test {
protected:
    // The cursor is placed on tag N at its first row before the view receives it. The calculation
    // hook is installed before setCursor; DOBLE is TXT twice, so "c" gives "cc".
    void SetUp() override {
        prueba::aplicacion();
        creaTabla(dir.ruta());
        tabla = std::make_unique<dbase::Cursor>(dir.ruta(), "filas");
        tabla->setTag("N");
        tabla->first();
        ventana = std::make_unique<QWidget>();
        ventana->resize(400, 300);
        vista = new VistaInforme(ventana.get());
        vista->setGeometry(0, 0, 400, 300);
        vista->setVistas(vistas());
        vista->setCalculaCampos([](const dbase::Cursor& c, widgets::CamposCalculados& v) {
            v["DOBLE"] = c.getString("TXT") + c.getString("TXT");
        });
        vista->setCursor(tabla.get());
    }
    // The view lets go of the cursor first, then the window that owns the view goes, and the table
    // last.
    void TearDown() override {
        vista->setCursor(nullptr);
        ventana.reset();
        tabla.reset();
    }

    // The view as text: "clave=total:N,N|..." with the rows in the order shown.
    std::string comoTexto() const {
        // Under porGrupo this yields "A=6:2,4|B=7:1,3|C=2:5": each heading key, its NALUM sum (A
        // is 5+1) and the N values of its rows. Layouts without a total field omit the "=total".
        auto* m = vista->modelo();
        std::string r;
        for (int g = 0; g < m->rowCount(); ++g) {
            const QModelIndex enc = m->index(g, 0);
            if (!r.empty()) r += "|";
            r += m->claveGrupo(g);
            if (!m->vista().campoTotal.empty()) r += "=" + std::to_string(static_cast<int>(m->totalGrupo(g)));
            r += ":";
            for (int f = 0; f < m->rowCount(enc); ++f) r += (f ? "," : "") + m->valor(m->index(f, 0, enc), "N");
        }
        return r;
    }
    // Lists the N values under one heading, found by its key, in the order shown; used by the
    // sorting checks.
    std::string ordenN(const std::string& grupo) const {
        auto* m = vista->modelo();
        const QModelIndex enc = m->indiceDeGrupo(grupo);
        std::string r;
        for (int f = 0; f < m->rowCount(enc); ++f) r += (f ? "," : "") + m->valor(m->index(f, 0, enc), "N");
        return r;
    }
    // Scans a separate read-only cursor for N and maps that row's bookmark to a model index.
    // Returns an invalid index when no row has that N.
    QModelIndex fila(int n) const {
        for (dbase::Cursor c(dir.ruta(), "filas", dbase::OpenMode::ReadOnly); !c.eof(); c.next())
            if (c.getInt("N") == n) return vista->modelo()->indiceDeMarca(c.bookmark());
        return {};
    }
    // Resolves the view's selected bookmarks through its own read-only cursor, keeping the order
    // in which marcasSeleccionadas returns them.
    std::string seleccionadasN() const {
        std::string r;
        dbase::Cursor c(dir.ruta(), "filas", dbase::OpenMode::ReadOnly);
        for (auto m : vista->marcasSeleccionadas()) {
            c.gotoBookmark(m);
            r += (r.empty() ? "" : ",") + std::to_string(c.getInt("N"));
        }
        return r;
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the cursor and
    // window that use files inside it.
    prueba::CarpetaTemporal dir;
    std::unique_ptr<dbase::Cursor> tabla;
    std::unique_ptr<QWidget> ventana;
    VistaInforme* vista = nullptr;
};

TEST_F(Informe, ModeloPasaElProbadorDeQtEnCadaCambio) {
    // Fatal mode aborts as soon as any change below breaks a model invariant: sorting, switching
    // layouts, rows added and removed by another cursor, and dropping the cursor.
    QAbstractItemModelTester probador(vista->modelo(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(vista->modelo()->rowCount(), 3);
    EXPECT_EQ(vista->modelo()->columnCount(), 4);
    vista->pulsaTitulo(1);
    ASSERT_TRUE(vista->setVistaActiva("porTexto"));
    EXPECT_EQ(vista->modelo()->rowCount(), 5);
    ASSERT_TRUE(vista->setVistaActiva("porGrupo"));
    {
        // A second cursor adds N=6 in a new group D with NALUM unset. It then removes the first
        // stored row, N=3 in group B. So B keeps only N=1, with total 3, and D appears with total
        // 0.
        dbase::Cursor otro(dir.ruta(), "filas");
        otro.append();
        otro.setInt("N", 6);
        otro.setString("GRUPO", "D");
        otro.post();
        otro.first();
        otro.remove();
    }
    QApplication::processEvents();  // the view follows the table once the event is over
    EXPECT_EQ(comoTexto(), "A=6:2,4|B=3:1|C=2:5|D=0:6");
    vista->pulsaTitulo(2);
    vista->pulsaTitulo(2);
    // Without a cursor the model has no headings.
    vista->setCursor(nullptr);
    EXPECT_EQ(vista->modelo()->rowCount(), 0);
}

TEST_F(Informe, AgrupaConTotalesYCamposCalculadosEnCadaVista) {
    struct Caso {
        const char* vista;
        const char* esperado;
    };
    // porTexto groups by TXT, so each heading holds one row. "tres" matches porGrupo because it
    // groups and totals on the same fields and only its columns differ.
    for (const Caso& c : {Caso{"porGrupo", "A=6:2,4|B=7:1,3|C=2:5"},
                          Caso{"porTexto", "a:2|b:3|c:1|d:4|e:5"},
                          Caso{"tres", "A=6:2,4|B=7:1,3|C=2:5"}}) {
        SCOPED_TRACE(c.vista);
        ASSERT_TRUE(vista->setVistaActiva(c.vista));
        EXPECT_EQ(comoTexto(), c.esperado);
    }
    ASSERT_TRUE(vista->setVistaActiva("porGrupo"));
    auto* m = vista->modelo();
    // The heading shows its value in the first column that is not the total's.
    EXPECT_EQ(m->index(1, 0).data().toString(), "B");
    // Column 1 is NALUM, the total field, so B's heading shows 3+4=7 there while column 0 shows
    // the key.
    EXPECT_EQ(m->index(1, 1).data().toString(), "7");
    // The first row under B is N=1, whose TXT is "c".
    EXPECT_EQ(m->index(0, 2, m->index(1, 0)).data().toString(), "cc");  // calculated
    // An unknown layout name returns false and leaves the active layout as it was.
    EXPECT_FALSE(vista->setVistaActiva("ninguna"));
    EXPECT_EQ(vista->vistaActiva(), "porGrupo");
}

TEST_F(Informe, SeleccionarEncabezadoSeleccionaSusFilasYLaEnumeracionLasRecorre) {
    auto* m = vista->modelo();
    auto* sel = vista->selectionModel();
    // Selecting heading B selects its rows N=1 and N=3; adding row N=5 on its own makes 1,3,5.
    sel->select(m->indiceDeGrupo("B"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(fila(5), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(sel->isRowSelected(0, m->indiceDeGrupo("B")));
    EXPECT_TRUE(sel->isRowSelected(1, m->indiceDeGrupo("B")));
    EXPECT_EQ(seleccionadasN(), "1,3,5");

    // Each selected row is made current and may be written.
    std::vector<long long> vistos;
    // Returns the number of rows visited and hands over the cursor positioned on each one, so the
    // handler can edit and post through it.
    const int n = vista->enumeraSeleccionadas([&](dbase::Cursor& c) {
        vistos.push_back(c.getInt("N"));
        c.edit();
        c.setBool("SELEC", true);
        c.post();
    });
    EXPECT_EQ(n, 3);
    EXPECT_EQ(vistos, (std::vector<long long>{1, 3, 5}));
    std::string marcadas;
    for (dbase::Cursor c(dir.ruta(), "filas", dbase::OpenMode::ReadOnly); !c.eof(); c.next())
        if (c.getBool("SELEC")) marcadas += std::to_string(c.getInt("N"));
    EXPECT_EQ(marcadas, "315");  // stored order

    // A heading taken out of the selection takes its rows with it.
    sel->select(m->indiceDeGrupo("A"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(seleccionadasN(), "2,4");  // the rebuild after the enumeration dropped the old selection
    // Deselecting heading A deselects its rows too.
    sel->select(m->indiceDeGrupo("A"), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_EQ(seleccionadasN(), "");
    EXPECT_EQ(vista->enumeraSeleccionadas(), 0);  // no handler, nothing selected
}

TEST_F(Informe, ElTituloOrdenaSoloEnLosSentidosPermitidos) {
    struct Caso {
        int columna;
        int pulsaciones;
        const char* enA;
        const char* enB;
    };
    // Table order (by N) is A: 2,4 and B: 1,3. TXT: 1=c 2=a 3=b 4=d; NALUM: 1=3 2=5 3=4 4=1.
    for (const Caso& c : {Caso{0, 1, "4,2", "1,3"},    // TXT, descending only
                          Caso{0, 2, "4,2", "1,3"},
                          Caso{1, 1, "4,2", "1,3"},    // NALUM, ascending only
                          Caso{1, 2, "4,2", "1,3"},
                          Caso{2, 1, "2,4", "3,1"},    // DOBLE, both: ascending first
                          Caso{2, 2, "4,2", "1,3"},
                          Caso{2, 3, "2,4", "3,1"},
                          Caso{3, 1, "2,4", "1,3"}}) { // N, no sorting
        // Worked through for DOBLE: in A, "aa" (N=2) sorts before "dd" (N=4), so the first click
        // gives 2,4. The second click reverses that and the third restores it. TXT descending puts
        // d before a (4,2) and c before b (1,3). NALUM ascending puts 1 before 5 (4,2) and 3
        // before 4 (1,3). Column N never reorders.
        SCOPED_TRACE(testing::Message() << "columna " << c.columna << " x" << c.pulsaciones);
        ASSERT_TRUE(vista->setVistaActiva("porTexto"));
        ASSERT_TRUE(vista->setVistaActiva("porGrupo"));  // a layout starts in the table's order
        ASSERT_EQ(ordenN("A"), "2,4");
        for (int k = 0; k < c.pulsaciones; ++k) vista->pulsaTitulo(c.columna);
        EXPECT_EQ(ordenN("A"), c.enA);
        EXPECT_EQ(ordenN("B"), c.enB);
    }
    // The order survives a rebuild.
    vista->pulsaTitulo(0);
    // The rebuild keeps TXT descending, so A stays 4,2.
    vista->refresca();
    EXPECT_EQ(ordenN("A"), "4,2");
}

TEST_F(Informe, PlegarDesplegarYFilaActualQueSigueElCursor) {
    auto* m = vista->modelo();
    // expandeTodo opens or closes all three headings at once.
    vista->expandeTodo(true);
    for (int g = 0; g < 3; ++g) EXPECT_TRUE(vista->isExpanded(m->index(g, 0)));
    vista->expandeTodo(false);
    for (int g = 0; g < 3; ++g) EXPECT_FALSE(vista->isExpanded(m->index(g, 0)));

    // A row made current puts the cursor on it; a heading on its first row.
    vista->setExpanded(m->indiceDeGrupo("B"), true);
    // Making row N=3 current moves the shared table cursor to it, and the current group becomes B.
    // irAGrupo then makes heading A current and moves the cursor to A's first row, N=2.
    vista->setCurrentIndex(fila(3));
    EXPECT_TRUE(vista->hayFilaActual());
    EXPECT_EQ(tabla->getInt("N"), 3);
    EXPECT_EQ(vista->grupoActual().value_or("?"), "B");
    ASSERT_TRUE(vista->irAGrupo("A"));
    EXPECT_TRUE(vista->hayEncabezadoActual());
    EXPECT_FALSE(vista->hayFilaActual());
    EXPECT_EQ(tabla->getInt("N"), 2);
    EXPECT_EQ(vista->grupoActual().value_or("?"), "A");

    // A rebuild keeps the open headings and the current item.
    vista->comienzaActualizacion();
    {
        dbase::Cursor otro(dir.ruta(), "filas");
        otro.append();
        otro.setInt("N", 7);
        otro.setString("GRUPO", "A");
        otro.setInt("NALUM", 10);
        otro.post();
    }
    QApplication::processEvents();
    EXPECT_EQ(comoTexto(), "A=6:2,4|B=7:1,3|C=2:5");  // held still during the update
    vista->terminaActualizacion();
    EXPECT_EQ(comoTexto(), "A=16:2,4,7|B=7:1,3|C=2:5");
    EXPECT_TRUE(vista->isExpanded(m->indiceDeGrupo("B")));
    EXPECT_FALSE(vista->isExpanded(m->indiceDeGrupo("A")));
    EXPECT_EQ(vista->grupoActual().value_or("?"), "A");

    // A table given during an update is read at its end.
    vista->comienzaActualizacion();
    vista->setCursor(nullptr);
    vista->setCursor(tabla.get());
    // The cursor set during the update is not read yet; terminaActualizacion rebuilds the three
    // headings.
    EXPECT_EQ(m->rowCount(), 0);
    vista->terminaActualizacion();
    EXPECT_EQ(m->rowCount(), 3);
}

TEST_F(Informe, ElComboCambiaLaVistaYGuardaLasUltimasArriba) {
    // Both combos drive the same view. combo keeps the recently chosen layouts at the top after
    // setRecientes(4); simple keeps definition order. Both show the view's active layout.
    ComboVistas combo(ventana.get());
    combo.setVista(vista);
    ComboVistas simple(ventana.get());
    simple.setVista(vista);
    combo.setRecientes(4);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.currentText(), "Por grupo");

    struct Caso {
        const char* elegida;
        std::vector<std::string> orden;
    };
    for (const Caso& c : {Caso{"Tres", {"tres", "porGrupo", "porTexto", "cuatro"}},
                          Caso{"Cuatro", {"cuatro", "tres", "porGrupo", "porTexto"}},
                          Caso{"Por grupo", {"porGrupo", "cuatro", "tres", "porTexto"}}}) {
        SCOPED_TRACE(c.elegida);
        const int i = combo.findText(c.elegida);
        ASSERT_GE(i, 0);
        combo.setCurrentIndex(i);
        // Qt emits activated only on user interaction, not on setCurrentIndex, so the test emits
        // it to stand for a user's choice.
        emit combo.activated(i);
        EXPECT_EQ(vista->vistaActiva(), c.orden.front());
        EXPECT_EQ(combo.orden(), c.orden);
        EXPECT_EQ(combo.currentText(), c.elegida);
        // A combo without recent views keeps the layouts' own order.
        EXPECT_EQ(simple.orden(), (std::vector<std::string>{"porGrupo", "porTexto", "tres", "cuatro"}));
        EXPECT_EQ(simple.currentText(), c.elegida);
    }
    // With only two recent slots, porGrupo and cuatro stay on top and the rest fall back to
    // definition order: porTexto, then tres.
    combo.setRecientes(2);
    EXPECT_EQ(combo.orden(), (std::vector<std::string>{"porGrupo", "cuatro", "porTexto", "tres"}));
}

TEST_F(Informe, SenalesDeFocoRatonTeclaYDobleClic) {
    QSignalSpy entrada(vista, &VistaInforme::entrada), raton(vista, &VistaInforme::ratonSoltado),
        tecla(vista, &VistaInforme::teclaSoltada), doble(vista, &VistaInforme::dobleClic);
    ventana->show();
    QApplication::setActiveWindow(ventana.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    // Giving the view focus emits entrada once.
    vista->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(entrada.count(), 1);

    // Clicking heading C emits ratonSoltado, makes C current and moves the cursor to C's only row,
    // N=5. Key Up then moves to B and emits teclaSoltada.
    const QRect r = vista->visualRect(vista->modelo()->index(2, 0));  // heading C
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(raton.count(), 1);
    EXPECT_EQ(vista->grupoActual().value_or("?"), "C");
    EXPECT_EQ(tabla->getInt("N"), 5);
    QTest::keyClick(vista, Qt::Key_Up);
    EXPECT_EQ(tecla.count(), 1);
    EXPECT_EQ(vista->grupoActual().value_or("?"), "B");
    QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(doble.count(), 1);

    // A wide column made current does not push the others out of sight.
    vista->setColumnWidth(2, 2000);
    QApplication::processEvents();
    ASSERT_GT(vista->horizontalScrollBar()->maximum(), 0);
    // Index (0,2) is heading A's cell in the widened DOBLE column; making it current must leave
    // the horizontal scroll bar at 0.
    vista->setCurrentIndex(vista->modelo()->index(0, 2));
    EXPECT_EQ(vista->horizontalScrollBar()->value(), 0);
}

}  // namespace
