// Each window opens headless on a small folder and shows its rows; the
// closing handlers run once however often the window is closed.
#include "carpeta_prueba.h"
#include "comun/aplicacion_prueba.h"

#include "grupos/editors/alumnos.h"
#include "grupos/editors/asigcur.h"
#include "grupos/editors/cursos.h"
#include "grupos/editors/listas.h"
#include "grupos/servicios/menu_lineas.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using prueba::CarpetaDatos;

namespace {

// Text of column `campo` in every row the grid shows.
QStringList textos(widgets::RejillaDatos* r, const std::string& campo) {
    auto* m = r->modelo();
    // Finds the column from the field name, then reads the display text of every model row. The
    // result is in the grid's row order, not the file's.
    const int col = m->columnaDe(campo);
    QStringList t;
    for (int f = 0; f < m->rowCount(); ++f) t << m->data(m->index(f, col)).toString();
    return t;
}

}  // namespace

class EditorVentanas : public CarpetaDatos {
protected:
    void SetUp() override {
        prueba::aplicacion();
        CarpetaDatos::SetUp();
        // 2E is inserted before 1E, yet the grid lists 1E first, so the order shown does not
        // follow insertion.
        anade("cursos", {{{"ABREV", "2E"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "2"}, {"TNC", "MESO2"}, {"NGRUP", 2}},
                         {{"ABREV", "1E"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "1"}, {"TNC", "MESO1"}, {"NGRUP", 3}}});
        anade("alum", {alumno("Pérez", "MESO1", {"MAT", "FRA"}), alumno("Abad", "MESO1", {"MAT"}),
                       alumno("Otro", "MESO2", {"MAT"})});
        // REL is taken by no student, which puts it in the unused list. MAT, taken by both MESO1
        // students, is common; FRA, taken by Pérez only, is optional.
        anade("asigcur", {{{"TNC", "MESO1"}, {"ASIG", "REL"}, {"N", 4}, {"TIPO", 1}}});
    }
};

// A school with many course rows: the list opens with the selected course in
// view, far below the first rows.
TEST_F(EditorVentanas, CursosAbreConElCursoSeleccionadoALaVista) {
    std::vector<prueba::Fila> filas;
    // Forty FP rows, course 10 to 49, with no TNC given. The selection TFP45 must still find the
    // course 45 row, near the end of the 42 rows.
    for (int n = 10; n < 50; ++n)
        filas.push_back({{"ABREV", std::to_string(n)}, {"TURNO", "T"}, {"NIVEL", "FP"}, {"CURSO", std::to_string(n)}});
    anade("cursos", filas);
    estado.TNCSel = "TFP45";
    vorazo::TCursosForm w(nullptr, estado);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The window must be exposed and its events processed before visualRect is checked, so the
    // grid has been laid out and scrolled.
    QApplication::processEvents();
    const QModelIndex actual = w.DBGridCursos->currentIndex();
    ASSERT_TRUE(actual.isValid());
    EXPECT_EQ(w.DBGridCursos->modelo()->data(w.DBGridCursos->modelo()->index(actual.row(), 1)).toString(), "45");
    // The current row's rectangle lying inside the viewport means the grid scrolled it into view.
    EXPECT_TRUE(w.DBGridCursos->viewport()->rect().contains(w.DBGridCursos->visualRect(actual)));
}

TEST_F(EditorVentanas, CursosMuestraLaListaYSeleccionaAlCerrarUnaSolaVez) {
    // Made on the heap so the test can close it twice and then check, after delete, that the
    // global pointer is cleared.
    auto* w = new vorazo::TCursosForm(nullptr, estado);
    w->show();
    EXPECT_EQ(w->windowTitle().toStdString(), "Cursos [" + dir.string() + "] ");
    EXPECT_EQ(textos(w->DBGridCursos, "ABREV"), (QStringList{"1E", "2E"}));
    EXPECT_EQ(textos(w->DBGridCursos, "N"), (QStringList{"1", "2"}));
    EXPECT_EQ(w->pos(), QPoint(0, 60));
    w->DBGridCursos->setCurrentIndex(w->DBGridCursos->modelo()->index(1, 1));
    // Moving to row 1 (2E) shows its TNC, MESO2, at the end of the title.
    EXPECT_TRUE(w->windowTitle().endsWith("MESO2"));
    // The focus handler gives the line menu this table.
    emit w->DBGridCursos->entrada();
    EXPECT_EQ(estado.TablaActual, &w->TCursos());
    w->close();  // close box
    EXPECT_EQ(estado.TNCSel, "MESO2");
    // The cursor is moved to the first row before the second close. TNCSel staying MESO2 shows the
    // selecting handler ran only once.
    w->TCursos().first();
    w->close();  // then the step machine
    EXPECT_EQ(estado.TNCSel, "MESO2");
    // Closing does not destroy the window: CursosForm still points to it until delete, and the
    // destructor clears both CursosForm and TablaActual.
    EXPECT_EQ(vorazo::CursosForm, w);
    delete w;
    EXPECT_EQ(vorazo::CursosForm, nullptr);
    EXPECT_EQ(estado.TablaActual, nullptr);
}

TEST_F(EditorVentanas, CursosEscribirEnLaRejillaComponeElTNC) {
    vorazo::TCursosForm w(nullptr, estado);
    w.show();
    auto* r = w.DBGridCursos;
    auto* m = r->modelo();
    // Writing 9 into CURSO of the 1E row and ending the edit stores TNC MESO9 in the file. A
    // separate read-only cursor reads it back.
    ASSERT_TRUE(m->setData(m->index(0, m->columnaDe("CURSO")), "9", Qt::EditRole));
    r->terminaEdicion();
    dbase::Cursor c(dir, "cursos", dbase::OpenMode::ReadOnly);
    c.setFilter({{"ABREV", std::string("1E")}});
    EXPECT_EQ(c.getString("TNC"), "MESO9");
}

TEST_F(EditorVentanas, AlumnosDelCursoConAccionesYTitulos) {
    estado.TNCSel = "MESO1";
    vorazo::TAlumForm w(nullptr, estado);
    w.show();
    EXPECT_EQ(w.windowTitle().toStdString(), "Alumnos de [" + dir.string() + "] MESO1");
    // Only MESO1 students are listed, by name, so MESO2's Otro is absent.
    EXPECT_EQ(textos(w.DBGridAlum, "NOMBRE"), (QStringList{"Abad", "Pérez"}));
    EXPECT_EQ(w.pos().y(), 60);
    w.EdAsig->setText("FRA");
    // BAnular marks the students with the subject typed in EdAsig (here one of the two) and leaves
    // the table at position 0. BInvertirAnular then flips the mark of every MESO1 student.
    w.BAnular->click();
    EXPECT_EQ(w.TAlum().position(), 0u);
    EXPECT_EQ(columnaBool("alum", "ANULAR", "N", {{"TNC", std::string("MESO1")}}), (std::vector<bool>{false, true}));
    w.BInvertirAnular->click();
    EXPECT_EQ(columnaBool("alum", "ANULAR", "N", {{"TNC", std::string("MESO1")}}), (std::vector<bool>{true, false}));
    w.DBGridAlumTitleButtonClick("EXPED");
    EXPECT_TRUE(w.logica().tituloRojo("EXPED"));
}

TEST_F(EditorVentanas, AsignaturasDelCursoEnTresListasYDefectosAlCerrarUnaVez) {
    estado.TNCSel = "MESO1";
    auto* w = new vorazo::TAsigCurForm(nullptr, estado);
    w->show();
    EXPECT_EQ(w->windowTitle().toStdString(), "Asignaturas de [" + dir.string() + "] MESO1");
    EXPECT_EQ(textos(w->DBGridAsigCurOpt, "ASIG"), (QStringList{"FRA"}));
    EXPECT_EQ(textos(w->DBGridAsigCurCom, "ASIG"), (QStringList{"MAT"}));
    EXPECT_EQ(textos(w->DBGridAsigCurNoUs, "ASIG"), (QStringList{"REL"}));
    // Three groups: G1..G3 visible, G4.. hidden.
    auto* cab = w->DBGridAsigCurOpt->horizontalHeader();
    auto* m = w->DBGridAsigCurOpt->modelo();
    // MESO1 has NGRUP 3, so the per-group columns up to NMAXAL3 are shown, and NMAXAL4 onward are
    // hidden or zero wide.
    EXPECT_TRUE(cab->isSectionHidden(m->columnaDe("NMAXAL4")) || cab->sectionSize(m->columnaDe("NMAXAL4")) == 0);
    EXPECT_FALSE(cab->isSectionHidden(m->columnaDe("NMAXAL3")) || cab->sectionSize(m->columnaDe("NMAXAL3")) == 0);
    w->close();
    {
        dbase::Cursor c(dir, "asigcur");
        c.setFilter({{"ASIG", std::string("MAT")}});
        // The first close writes defaults for MAT: NDIV and NPROF both 3, the course's group
        // count.
        EXPECT_EQ(c.getInt("NDIV"), 3);
        EXPECT_EQ(c.getInt("NPROF"), 3);
        c.edit();
        c.setInt("NDIV", 7);
        c.post();
    }
    w->close();
    delete w;
    dbase::Cursor c(dir, "asigcur", dbase::OpenMode::ReadOnly);
    c.setFilter({{"ASIG", std::string("MAT")}});
    // The 7 written between the two closes survives the second close, so the defaults were written
    // only once.
    EXPECT_EQ(c.getInt("NDIV"), 7);
    EXPECT_EQ(vorazo::AsigCurForm, nullptr);
}

TEST_F(EditorVentanas, ListasSimples) {
    anade("nomasg", {{{"ABREV", "MAT"}, {"NOMBRE", "Matemáticas"}}, {{"ABREV", "FRA"}, {"NOMBRE", "Francés"}}});
    anade("prof", {{{"ABREV", "P1"}, {"NOMBRE", "Uno"}}});
    anade("aulas", {{{"ABREV", "A1"}}, {{"ABREV", "A0"}}});
    vorazo::TNomAsgForm n(nullptr, estado);
    // The subject names are sorted, so Francés comes before Matemáticas.
    EXPECT_EQ(textos(n.DBGridNomAsg, "NOMBRE"), (QStringList{"Francés", "Matemáticas"}));
    vorazo::TProfesForm p(nullptr, estado);
    EXPECT_EQ(textos(p.DBGridProfes, "ABREV"), (QStringList{"P1"}));
    vorazo::TAulasForm a(nullptr, estado);
    // The rooms grid is reached through the member DBGridNomAsg. Its N column numbers the two
    // rooms 1 and 2.
    EXPECT_EQ(textos(a.DBGridNomAsg, "N"), (QStringList{"1", "2"}));
    EXPECT_EQ(a.windowTitle(), "Aulas");
}

TEST_F(EditorVentanas, GruposSeReconstruyenAlAbrir) {
    anade("grupos", {{{"N", 1}, {"ABREV", "XX"}}});
    anade("tipgrup", {{{"TNC", "MESO1"}, {"TNCG", "MESO1A"}, {"GRUPO", "A"}},
                      {{"TNC", "MESO1"}, {"TNCG", "MESO1A"}, {"GRUPO", "A"}},
                      {{"TNC", "MESO1"}, {"TNCG", "MESO1B"}, {"GRUPO", "B"}},
                      {{"TNC", "BORRADO"}, {"TNCG", "BORRADOA"}, {"GRUPO", "A"}}});
    vorazo::TGrupForm g(nullptr, estado);
    // The stale XX row is replaced on opening. The duplicate MESO1A yields one row, BORRADO has no
    // course row, and each ABREV joins the course's 1E with the group letter.
    EXPECT_EQ(textos(g.DBGridGrupos, "ABREV"), (QStringList{"1EA", "1EB"}));
    EXPECT_EQ(g.windowTitle(), "Vorazo");
}

TEST_F(EditorVentanas, MarcarCuentaEnLaRejillaLaExtiendeAlBloque) {
    estado.TNCSel = "MESO3";
    auto fila = [](const std::string& a, int n, int blopt) {
        return prueba::Fila{{"TNC", "MESO3"}, {"ASIG", a}, {"N", n}, {"BLOPT", blopt}, {"CUENTA", false}};
    };
    anade("asigcur", {fila("A", 1, 2), fila("B", 2, 2), fila("C", 3, 0)});
    vorazo::TAsigCurForm w(nullptr, estado);  // no students: all optional
    w.show();
    auto* r = w.DBGridAsigCurOpt;
    auto* m = r->modelo();
    ASSERT_EQ(textos(r, "ASIG"), (QStringList{"A", "B", "C"}));
    // A and B share block 2 while C has none. Checking CUENTA on A marks B as well and leaves C
    // unmarked.
    ASSERT_TRUE(m->setData(m->index(0, m->columnaDe("CUENTA")), Qt::Checked, Qt::CheckStateRole));
    QCoreApplication::processEvents();
    // All at once, without leaving the row: the edited row posted too, the
    // grid on it and showing the whole block.
    EXPECT_EQ(w.TAsigCurOpt().state(), dbase::Cursor::State::Browse);
    EXPECT_EQ(columnaBool("asigcur", "CUENTA", "N", {{"TNC", std::string("MESO3")}}),
              (std::vector<bool>{true, true, false}));
    EXPECT_EQ(r->currentIndex().row(), 0);
    EXPECT_EQ(w.TAsigCurOpt().getString("ASIG"), "A");
    EXPECT_EQ(m->data(m->index(1, m->columnaDe("CUENTA")), Qt::CheckStateRole).toInt(), Qt::Checked);
    // Nothing left to discard: Escape asks nothing and the block stays whole.
    QStringList preguntas;
    r->setPregunta([&](const QString& t) {
        preguntas << t;
        return true;
    });
    // With nothing pending, Escape asks no question and undoes nothing; the captured preguntas
    // list stays empty.
    QTest::keyClick(r, Qt::Key_Escape);
    EXPECT_TRUE(preguntas.isEmpty());
    EXPECT_EQ(columnaBool("asigcur", "CUENTA", "N", {{"TNC", std::string("MESO3")}}),
              (std::vector<bool>{true, true, false}));
}

TEST_F(EditorVentanas, UnNumeroDeAsignaturasEscritoYLaFlechaAbajoLlegaAlBloque) {
    // NASALUM of A (block 2) typed, then Down: on to B of the same block, or
    // to C of no block. The block takes the number typed, whatever row the
    // grid has gone on to.
    estado.TNCSel = "MESO3";
    auto fila = [](const std::string& a, int n, int blopt) {
        return prueba::Fila{{"TNC", "MESO3"}, {"ASIG", a}, {"N", n}, {"BLOPT", blopt}, {"NASALUM", 5}};
    };
    anade("asigcur", {fila("A", 1, 2), fila("B", 2, 2), fila("C", 3, 0)});
    struct Caso {
        int numero, destino;
    };
    // The case destination 1 is B, in A's block; destination 2 is C, in no block. In both, B takes
    // the typed number and C keeps its 5.
    for (const Caso caso : {Caso{3, 1}, Caso{4, 2}}) {
        vorazo::TAsigCurForm w(nullptr, estado);  // no students: all optional
        w.show();
        auto* r = w.DBGridAsigCurOpt;
        auto* m = r->modelo();
        ASSERT_EQ(textos(r, "ASIG"), (QStringList{"A", "B", "C"}));
        const int col = m->columnaDe("NASALUM");
        r->setCurrentIndex(m->index(0, col));
        ASSERT_TRUE(m->setData(m->index(0, col), caso.numero, Qt::EditRole));
        // Moving the current index stands in for pressing Down.
        r->setCurrentIndex(m->index(caso.destino, col));  // what Down does
        QCoreApplication::processEvents();
        const std::string n = std::to_string(caso.numero);
        EXPECT_EQ(columna("asigcur", "NASALUM", "N", {{"TNC", std::string("MESO3")}}), (std::vector<std::string>{n, n, "5"}))
            << "Down to row " << caso.destino;
        EXPECT_EQ(r->currentIndex().row(), caso.destino);
    }
}

TEST_F(EditorVentanas, LineaInsertadaPorElMenuEnLosAlumnos) {
    estado.TNCSel = "MESO1";
    vorazo::TAlumForm w(nullptr, estado);
    w.show();
    auto* r = w.DBGridAlum;
    // The entry signal makes this grid's table estado.TablaActual, which InsertarLinea acts on.
    emit r->entrada();
    ASSERT_EQ(estado.TablaActual, &w.TAlum());
    r->setCurrentIndex(r->modelo()->index(1, 3));  // on line 2
    vorazo::InsertarLinea(estado);
    auto* m = r->modelo();
    ASSERT_TRUE(m->setData(m->index(m->filaInsercion(), m->columnaDe("NOMBRE")), "Nueva", Qt::EditRole));
    ASSERT_TRUE(r->terminaEdicion());
    dbase::Cursor c(dir, "alum", dbase::OpenMode::ReadOnly);
    c.setFilter({{"NOMBRE", std::string("Nueva")}});
    ASSERT_EQ(c.recordCount(), 1u);
    EXPECT_EQ(c.getString("TNC"), "MESO1");
    // The new row takes the course MESO1 and N 2, the position of the line the grid was on.
    EXPECT_EQ(c.getInt("N"), 2);
}
