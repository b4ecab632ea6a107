// The moves and the editors from the types window, as a user reaches them:
// a line chosen in a view, the button, the dialog or editor answered.
#include "traslados_prueba.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/types/editipgrup2.h"
#include "grupos/types/editipos2.h"
#include "grupos/types/tipos.h"
#include "grupos/types/trasladar.h"
#include "comun/aplicacion_prueba.h"
#include "widgets/rejilla_datos.h"
#include "widgets/colocacion.h"
#include "widgets/vista_informe.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace prueba_traslados {
namespace {

// Each test starts from three students, three MESO1 subjects and two subtypes, with the types
// window shown and made the active window.
class VentanaTraslados : public CarpetaTraslados {
protected:
    void SetUp() override {
        prueba::aplicacion();
        CarpetaTraslados::SetUp();
        // Ana and Blas both hold ING and Cris holds FRA, so moving the ING subtype to a group
        // gives two students that group: "A:", "A:", ":".
        anade("alum", {alum("Ana", {"MAT", "ING"}), alum("Blas", {"MAT", "ING"}), alum("Cris", {"MAT", "FRA"})});
        auto asig = [](const char* a, int tipo) {
            return Fila{{"TNC", std::string("MESO1")}, {"ASIG", std::string(a)}, {"TIPO", tipo}, {"CUENTA", true}};
        };
        anade("asigcur", {asig("MAT", 2), asig("ING", 1), asig("FRA", 1)});
        anade("tipos", {subtipo(1, 2, {"MAT", "ING"}), subtipo(2, 1, {"MAT", "FRA"})});
        // The window is built with no parent, over the fixture's state and dialog runner. The
        // ASSERT stops the test in SetUp if the window never becomes active.
        w = std::make_unique<vorazo::TTiposForm>(nullptr, estado, dialogos);
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override {
        // The modal runner is emptied before the window is destroyed, so no installed lambda that
        // captures this fixture outlives it. The window goes before the folder it reads.
        vorazo::PonEjecutorModal({});
        w.reset();
        CarpetaTraslados::TearDown();
    }

    // The heading whose key ends with `fin`.
    static std::string clave(widgets::VistaInforme* v, const std::string& fin) {
        auto* m = v->modelo();
        for (int g = 0; g < m->numGrupos(); ++g)
            if (m->claveGrupo(g).size() >= fin.size() &&
                m->claveGrupo(g).compare(m->claveGrupo(g).size() - fin.size(), fin.size(), fin) == 0)
                return m->claveGrupo(g);
        return "?";
    }
    // Only top-level headings are checked. An empty view counts as folded.
    static bool todoPlegado(widgets::VistaInforme* v) {
        for (int g = 0; g < v->modelo()->numGrupos(); ++g)
            if (v->isExpanded(v->modelo()->index(g, 0))) return false;
        return true;
    }
    // Reads alum through a fresh read-only cursor, in file order, giving one "GROUP:DIV1" per
    // student. For example, "A:" is group A with an empty DIV1.
    std::vector<std::string> alumnos() {
        std::vector<std::string> r;
        dbase::Cursor c(dir, "alum", dbase::OpenMode::ReadOnly);
        for (c.first(); !c.eof(); c.next()) r.push_back(c.getString("GRUPO") + ":" + c.getString("DIV1"));
        return r;
    }
    // Answers the transfer dialog with a number and group; notes what it showed.
    void responde(const char* numero, const char* grupo) {
        // The next modal dialog goes through this lambda. numero and grupo are captured by copy as
        // pointers, so callers pass literals. It records what the dialog showed, types the
        // answers, clicks OK and returns the dialog's result.
        vorazo::PonEjecutorModal([=, this](QDialog& d) {
            auto& f = dynamic_cast<vorazo::TTrasladarForm&>(d);
            // The dialog is shown first, because isVisible() on EdGrupo is false for any child of
            // a hidden dialog.
            f.show();
            visto = {f.windowTitle().toStdString(), f.LabTipo->text().toStdString(),
                     f.SENumero->text().toStdString(), f.EdGrupo->isVisible() ? "grupo" : "sin grupo"};
            f.SENumero->ponTexto(QString::fromUtf8(numero));
            f.EdGrupo->setText(QString::fromUtf8(grupo));
            f.BOK->click();
            return f.result();
        });
    }

    std::unique_ptr<vorazo::TTiposForm> w;
    std::vector<std::string> visto;
};

// ING goes down to group A with number 2, then one student goes back up. Each view is checked to
// be folded after its move.
TEST_F(VentanaTraslados, TipoAlGrupoYGrupoDeVueltaDesdeLasVistas) {
    ASSERT_EQ(w->ODBRVTipos->modelo()->numGrupos(), 2);
    w->ODBRVTipos->setFocus();
    ASSERT_TRUE(w->ODBRVTipos->irAGrupo(clave(w->ODBRVTipos, "ING")));
    responde("2", "A");
    // click() on a disabled QPushButton does nothing, so the button's state is asserted first.
    ASSERT_TRUE(w->BTrasladarAbajo->isEnabled());
    w->BTrasladarAbajo->click();
    EXPECT_EQ(visto, V({"Trasladar Tipo a Grupo", "           --ING", "2", "grupo"}));
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM", "GRUPO"}), V({"1|2|A"}));
    EXPECT_EQ(alumnos(), V({"A:", "A:", ":"}));
    EXPECT_EQ(w->ODBRVTipGrup->modelo()->numGrupos(), 1);
    EXPECT_TRUE(todoPlegado(w->ODBRVTipos));
    EXPECT_TRUE(todoPlegado(w->ODBRVTipGrup));

    w->ODBRVTipGrup->setFocus();
    ASSERT_TRUE(w->ODBRVTipGrup->irAGrupo("A"));
    responde("1", "");
    ASSERT_TRUE(w->BTrasladarArriba->isEnabled());
    w->BTrasladarArriba->click();
    // Going up, the dialog names the group, shows its current count of 2 and hides the group
    // field.
    EXPECT_EQ(visto, V({"Trasladar Grupo a Tipos", "Grupo: A", "2", "sin grupo"}));
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM", "GRUPO"}), V({"1|1|A"}));
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"1|1", "2|1"}));
    EXPECT_EQ(alumnos(), V({"A:", ":", ":"}));
    EXPECT_TRUE(todoPlegado(w->ODBRVTipGrup));
}

TEST_F(VentanaTraslados, LosDosEditoresDesdeSusBotones) {
    // The extra group B row needs refresca() before irAGrupo can find it.
    anade("tipgrup2", {tipgrup(9, 2, "B", {"MAT", "ING"})});
    w->ODBRVTipGrup->refresca();
    ASSERT_TRUE(w->ODBRVTipGrup->irAGrupo("B"));
    std::string grupoMostrado;
    vorazo::PonEjecutorModal([&](QDialog& d) {
        auto& ed = dynamic_cast<vorazo::TEdiTipGrupForm2&>(d);
        ed.show();
        grupoMostrado = ed.CBGrupos->currentText().toStdString();
        auto* m = ed.wwDBGridTipGrup->modelo();
        // DIV1 of the first row is set to "x" through the model. Closing with BCerrar writes it to
        // both B students and to conex.
        m->setData(m->index(0, m->columnaDe("DIV1")), QStringLiteral("x"));
        ed.BCerrar->click();
        return ed.result();
    });
    w->BEditarTipGrup->click();
    EXPECT_EQ(grupoMostrado, "B");
    EXPECT_EQ(alumnos(), V({"B:x", "B:x", ":"}));
    EXPECT_EQ(columna("conex", "ASIGDIV", "TNCCON"), V({"MAT .x"}));

    // The subtype editor shows the current subtype's description.
    ASSERT_TRUE(w->ODBRVTipos->irAGrupo(clave(w->ODBRVTipos, "FRA")));
    std::string descripcion;
    vorazo::PonEjecutorModal([&](QDialog& d) {
        auto& ed = dynamic_cast<vorazo::TEdiTiposForm2&>(d);
        ed.show();
        descripcion = ed.CBBloques->currentText().toStdString();
        auto* m = ed.wwDBGridTipGrup->modelo();
        EXPECT_EQ(m->rowCount(), 1);
        // The only row's NALUM is set to 5, and the editor is closed with close() instead of a
        // button. The change still reaches tipos2 as "2|5".
        m->setData(m->index(0, m->columnaDe("NALUM")), QStringLiteral("5"));
        ed.close();
        return ed.result();
    });
    w->BEditarTipos->click();
    EXPECT_EQ(descripcion, "SubTp: Op:  Rep:NO--FRA");
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"1|2", "2|5"}));
    EXPECT_TRUE(todoPlegado(w->ODBRVTipGrup));
}

TEST_F(VentanaTraslados, LosEditoresSeColocanPorSuMarcoSobreLaVentana) {
    // The window manager frames a dialog only after it is shown: each editor's
    // whole frame, title bar included, still lands where it belongs.
    widgets::ColocaVentana(w.get(), QRect(0, 60, 1000, 650));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry().topLeft() == QPoint(0, 60); }, 3000));
    // marco is the title bar plus the borders, so it must be positive for the placement to mean
    // anything. With the frame at 60, a marco of 30 and a view of 200, arribaTipos is 290.
    const int marco = w->frameGeometry().height() - w->geometry().height();
    ASSERT_GT(marco, 0);
    const int arribaTipos = 60 + marco + w->ODBRVTipos->height();
    QRect grupos, tipos;
    vorazo::PonEjecutorModal([&](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        (void)QTest::qWaitFor([&] { return d.frameGeometry().top() == 60; }, 2000);  // checked below
        grupos = d.frameGeometry();
        d.close();
        return d.result();
    });
    w->BEditarTipGrup->click();
    // The groups editor's frame is expected at x 20, level with the window's frame top at 60.
    EXPECT_EQ(grupos.topLeft(), QPoint(20, 60));

    vorazo::PonEjecutorModal([&](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        (void)QTest::qWaitFor([&] { return d.frameGeometry().top() == arribaTipos; }, 2000);  // checked below
        tipos = d.frameGeometry();
        d.close();
        return d.result();
    });
    w->BEditarTipos->click();
    EXPECT_EQ(tipos.topLeft(), QPoint(20, arribaTipos));
}

}  // namespace
}  // namespace prueba_traslados
