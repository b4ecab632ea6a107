// The two type editors driven offscreen as a user does, then the
// recomputation the types window runs after each closes.
#include "traslados_prueba.h"

#include "grupos/types/editipgrup2.h"
#include "grupos/types/editipos2.h"
#include "grupos/types/traslados.h"
#include "comun/aplicacion_prueba.h"
#include "widgets/rejilla_datos.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace prueba_traslados {
namespace {

// The fixture creates the Qt application before the folder setup, so one exists before any dialog
// is built.
class Editores : public CarpetaTraslados {
protected:
    void SetUp() override {
        prueba::aplicacion();
        CarpetaTraslados::SetUp();
    }

    // The dialog is waited on until it is active, so key clicks reach it; the ASSERT only returns
    // from this helper.
    static void muestra(QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // Types into the cell as a user does: the first key opens the editor.
    static void escribe(widgets::RejillaDatos* g, int fila, const std::string& campo, const char* texto) {
        g->setFocus();
        // processEvents lets the new current cell settle before any key is sent.
        g->setCurrentIndex(g->modelo()->index(fila, g->modelo()->columnaDe(campo)));
        QApplication::processEvents();
        // Keys go to whichever widget has focus, because the first key opens an editor that takes
        // the focus; Return then commits the text.
        for (const char* c = texto; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    static QStringList opciones(QComboBox* c) {
        QStringList r;
        for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
        return r;
    }
};

TEST_F(Editores, DivisionEnLaCasilla3LlegaALosAlumnosYAConex) {
    anade("alum", {alum("Ana", {"MAT", "ING", "FRA"}), alum("Blas", {"MAT"})});
    anade("tipgrup2", {tipgrup(5, 1, "A", {"MAT", "ING", "FRA"}), tipgrup(6, 1, "B", {"MAT"})});
    // The type strings are computed before the editor opens on them.
    logica->CalcularCadenasTipos();
    {
        vorazo::TEdiTipGrupForm2 ed(nullptr, dir, "A");
        muestra(ed);
        auto* g = ed.wwDBGridTipGrup;
        EXPECT_EQ(opciones(ed.CBGrupos), QStringList({"Todos", "A", "B"}));
        ASSERT_EQ(g->modelo()->rowCount(), 1);
        // Count, group, option, flag and subjects cannot be changed; divisions and connections can.
        for (const char* campo : {"NALUM", "GRUPO", "OPCION", "REPITE", "ASIG3"})
            EXPECT_FALSE(g->modelo()->index(0, g->modelo()->columnaDe(campo)).flags() &
                         (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))
                << campo;
        // The read-only subject cell is drawn grey.
        EXPECT_EQ(g->modelo()->index(0, g->modelo()->columnaDe("ASIG3")).data(Qt::BackgroundRole).value<QColor>(),
                  QColor(192, 192, 192));
        // Slot 3 of row 5 is FRA, so division "b" and connection "7" belong to FRA.
        escribe(g, 0, "DIV3", "b");
        escribe(g, 0, "CON3", "7");
        ed.CBGrupos->setCurrentIndex(0);  // "Todos": the row is written on leaving it
        EXPECT_EQ(g->modelo()->rowCount(), 2);
        ed.BCerrar->click();
        EXPECT_FALSE(ed.isVisible());
    }
    // Ana's subjects match row 5, so the recomputation places her in A with DIV3 "b", and CONEX
    // gets "FRA .b" in connection 7; Blas goes to B with no division.
    vorazo::tipos::RecalculaTrasEditarTipGrup(*logica, std::string("A"));
    EXPECT_EQ(columna("alum", "DIV3", "N"), V({"b", ""}));
    EXPECT_EQ(columna("alum", "GRUPO", "N"), V({"A", "B"}));
    EXPECT_EQ(columna("conex", "ASIGDIV", "TNCCON"), V({"FRA .b"}));
    EXPECT_EQ(columna("conex", "CON", "TNCCON"), V({"7"}));
}

TEST_F(Editores, FilaBorradaNoColocaANadie) {
    anade("alum", {alum("Ana", {"MAT"}), alum("Blas", {"MAT"})});
    anade("tipgrup2", {tipgrup(5, 1, "A", {"MAT"}), tipgrup(6, 1, "B", {"MAT"})});
    {
        vorazo::TEdiTipGrupForm2 ed(nullptr, dir, "B");
        muestra(ed);
        std::vector<QString> preguntas;
        // Every confirmation is answered yes, and its text is recorded.
        ed.wwDBGridTipGrup->setPregunta([&](const QString& t) {
            preguntas.push_back(t);
            return true;
        });
        ASSERT_EQ(ed.wwDBGridTipGrup->modelo()->rowCount(), 1);
        ed.wwDBGridTipGrup->setFocus();
        QTest::keyClick(ed.wwDBGridTipGrup, Qt::Key_Insert);  // no rows are added here
        EXPECT_EQ(ed.wwDBGridTipGrup->modelo()->rowCount(), 1);
        // Ctrl+Delete asks "Borrar registro?", and the yes answer removes row 6, group B's only
        // row.
        QTest::keyClick(ed.wwDBGridTipGrup, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(preguntas, std::vector<QString>({"Borrar registro?"}));
        ed.close();
    }
    EXPECT_EQ(filas("tipgrup2", {"N"}), V({"5"}));
    vorazo::tipos::RecalculaTrasEditarTipGrup(*logica, std::nullopt);
    // With row 6 gone, Blas matches no row and is left without a group.
    EXPECT_EQ(columna("alum", "GRUPO", "N"), V({"A", ""}));
}

TEST_F(Editores, SinFilasSeAbreVacioYCerrarNoAnadeNada) {
    {
        // An empty group name shows no rows, and closing writes none.
        vorazo::TEdiTipGrupForm2 ed(nullptr, dir, "");
        muestra(ed);
        EXPECT_EQ(ed.wwDBGridTipGrup->modelo()->rowCount(), 0);
        ed.close();
    }
    EXPECT_EQ(filas("tipgrup2", {"N"}), V{});
    anade("tipos2", {subtipo(1, 2, {"MAT"})});
    {
        // Block "Z" has no rows, so the grid is empty, but the stored row 1 must survive the
        // close.
        vorazo::TEdiTiposForm2 ed(nullptr, dir, "MESO1", "Z");
        muestra(ed);
        EXPECT_EQ(ed.wwDBGridTipGrup->modelo()->rowCount(), 0);
        ed.BCerrar->click();
    }
    EXPECT_EQ(filas("tipos2", {"N"}), V({"1"}));
}

TEST_F(Editores, SubtipoInsertadoTomaDescripcionCursoYNumeroNuevo) {
    anade("alum", {alum("Ana", {"MAT", "ING"}), alum("Blas", {"MAT", "FRA"})});
    anade("asigcur", {{{"TNC", std::string("MESO1")}, {"ASIG", std::string("MAT")}, {"TIPO", 2}},
                      {{"TNC", std::string("MESO2")}, {"ASIG", std::string("LAT")}, {"TIPO", 1}},
                      {{"TNC", std::string("MESO1")}, {"ASIG", std::string("ING")}, {"TIPO", 1}}});
    auto x = subtipo(1, 1, {"MAT", "ING"}), y = subtipo(2, 1, {"MAT", "FRA"});
    x["ASIGS"] = std::string("X");
    y["ASIGS"] = std::string("Y");
    anade("tipos2", {x, y});
    anade("tipos", {subtipo(6, 0, {"LAT"})});  // a master row holds 6
    // With the counter at 5 and a master row at 6, the inserted row is expected to get 7, and the
    // counter to follow (checked below).
    vorazo::tipos::UltimoNTipos = 5;
    {
        // The editor opens on block Y, so only row 2 shows before the insert.
        vorazo::TEdiTiposForm2 ed(nullptr, dir, "MESO1", "Y");
        muestra(ed);
        auto* g = ed.wwDBGridTipGrup;
        EXPECT_EQ(opciones(ed.CBBloques), QStringList({"Todos", "X", "Y"}));
        ASSERT_EQ(g->modelo()->rowCount(), 1);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        ASSERT_EQ(g->modelo()->rowCount(), 2);
        const int nueva = g->modelo()->filaInsercion();
        ASSERT_GE(nueva, 0);
        escribe(g, nueva, "NALUM", "3");
        // The subject from the course's list, by keyboard: F2 opens it.
        g->setCurrentIndex(g->modelo()->index(nueva, g->modelo()->columnaDe("ASIG2")));
        QTest::keyClick(g, Qt::Key_F2);
        auto* lista = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(lista, nullptr);
        // The list holds an empty entry, then MESO1's subjects; LAT is absent because it belongs
        // to MESO2, and index 2 picks ING.
        EXPECT_EQ(opciones(lista), QStringList({"", "MAT", "ING"}));
        lista->setCurrentIndex(2);
        QTest::keyClick(lista, Qt::Key_Return);
        ed.BCerrar->click();
    }
    // The new row takes its course MESO1 and block Y from the editor, and the NALUM of 3 that was
    // typed.
    EXPECT_EQ(filas("tipos2", {"N", "NALUM", "TNC", "ASIGS", "ASIG2"}), V({"1|1|MESO1|X|ING", "2|1|MESO1|Y|FRA", "7|3|MESO1|Y|ING"}));
    EXPECT_EQ(vorazo::tipos::UltimoNTipos, 7);
    // Placed by its subjects once the display keys are written again.
    vorazo::tipos::RecalculaTrasEditarTipos(*logica);
    // MAT is common to every student, so only ING or FRA shows.
    EXPECT_EQ(filas("tipos2", {"ASIGS"}),
              V({"SubTp: Op:  Rep:NO--ING", "SubTp: Op:  Rep:NO--FRA", "SubTp: Op:  Rep:NO--ING"}));

    // A subtype made next by a move back gets a number of its own.
    anade("tipgrup2", {tipgrup(20, 1, "A", {"FRA"})});
    // Moving group row 20 back into types creates a subtype numbered 8, one past the 7 given
    // above.
    vorazo::tipos::Traslados(*logica).FilaATipos(20, 1);
    EXPECT_EQ(filas("tipos2", {"N"}), V({"1", "2", "7", "8"}));
}

}  // namespace
}  // namespace prueba_traslados
