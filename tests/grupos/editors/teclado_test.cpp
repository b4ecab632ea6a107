// Alt+letter in the students window: the first button carrying the letter,
// left to right, with disabled ones passed over; Enter on a focused button.
#include "comun/aplicacion_prueba.h"
#include "carpeta_prueba.h"

#include "grupos/editors/alumnos.h"
#include "widgets/teclado.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

using prueba::aplicacion;

// Fixture with two MESO1 students, Pérez and Abad, both created with ANULAR false.
class TecladoAlumnos : public prueba::CarpetaDatos {
protected:
    void SetUp() override {
        // The application object is made before the base SetUp and before any window is built.
        aplicacion();
        CarpetaDatos::SetUp();
        anade("alum", {alumno("Pérez", "MESO1", {"MAT"}), alumno("Abad", "MESO1", {"MAT"})});
        estado.TNCSel = "MESO1";
    }
    // Read in NOMBRE order, so the values come as Abad, then Pérez.
    std::vector<bool> anulados() { return columnaBool("alum", "ANULAR", "NOMBRE", {{"TNC", std::string("MESO1")}}); }
};

TEST_F(TecladoAlumnos, CadaLetraYSuBoton) {
    vorazo::TAlumForm w(nullptr, estado);
    struct Caso {
        QChar letra;
        QPushButton* esperado;
        const char* que;
    };
    const Caso casos[] = {
        {'l', w.BLimpiarGyD, "Limpiar grupos y divisiones"},
        {'i', w.BLimpiarAnular, "L&impiar anular before &Invertir anular"},
        {'a', w.BAnular, "Anular alumnos con asignatura"},
        {'x', nullptr, "nobody"},
    };
    // DestinoAcelerador gives the button that Alt plus the letter would press, or nullptr when no
    // button carries it.
    for (const auto& c : casos) EXPECT_EQ(widgets::DestinoAcelerador(&w, c.letra), c.esperado) << c.que;
    // A disabled button is passed over, so 'i' moves on to the next button carrying the letter.
    w.BLimpiarAnular->setEnabled(false);
    EXPECT_EQ(widgets::DestinoAcelerador(&w, 'i'), w.BInvertirAnular) << "Limpiar anular disabled";
}

TEST_F(TecladoAlumnos, AltIYEnterSobreInvertir) {
    vorazo::TAlumForm w(nullptr, estado);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(anulados(), (std::vector<bool>{false, false}));
    w.BInvertirAnular->setFocus();
    // Return on the focused Invertir button flips ANULAR in both rows.
    QTest::keyClick(w.BInvertirAnular, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(anulados(), (std::vector<bool>{true, true}));
    // Alt+I presses "L&impiar anular", every time.
    for (int vez = 0; vez < 2; ++vez) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(anulados(), (std::vector<bool>{false, false}));
    }
}

}  // namespace
