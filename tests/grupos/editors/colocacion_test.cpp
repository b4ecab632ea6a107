// A step window opens below the main window's toolbar: at top 60, or lower
// when the toolbar is taller than its 61 pixels (a tall title bar).
#include "comun/aplicacion_prueba.h"
#include "carpeta_prueba.h"

#include "grupos/editors/cursos.h"
#include "widgets/colocacion.h"

#include <QApplication>
#include <QTest>

namespace {

using prueba::aplicacion;

class ColocacionPasos : public prueba::CarpetaDatos {
protected:
    void SetUp() override {
        aplicacion();
        CarpetaDatos::SetUp();
    }
};

TEST_F(ColocacionPasos, DebajoDeLaBarraSeaCualSeaSuAltura) {
    // The toolbar's whole height; the offscreen platform frames windows too.
    for (const auto& [alto, arriba] : {std::pair{61, 60}, std::pair{90, 89}}) {
        QWidget barra(nullptr, Qt::Window);
        widgets::ColocaVentana(&barra, QRect(0, 0, 480, alto));
        barra.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&barra));
        ASSERT_TRUE(QTest::qWaitFor([&] { return barra.frameGeometry() == QRect(0, 0, 480, alto); }, 3000));
        auto* w = new vorazo::TCursosForm(&barra, estado);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry().topLeft() == QPoint(0, arriba); }, 3000))
            << "toolbar " << alto << ": " << w->frameGeometry().y();
        EXPECT_EQ(w->size(), QSize(587, 429));  // the course list keeps its design size
        delete w;
    }
}

}  // namespace
