// Windows placed by their whole frame (offscreen there is no decoration, so
// the frame is the window itself).
#include "comun/aplicacion_prueba.h"

#include "widgets/colocacion.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The offscreen platform gives its windows a frame of a few pixels: the
// placement has to allow for it once the window is shown.
TEST(Colocacion, ElMarcoOcupaLoPedidoYLaEsquinaSolaGuardaElTamano) {
    prueba::aplicacion();
    QWidget w;
    const QRect pedido(0, 60, 300, 200);
    widgets::ColocaVentana(&w, pedido);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_NE(widgets::MarcoDe(&w), QMargins());  // decorations, as under a window manager
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() == pedido; }, 3000)) << w.frameGeometry().y();
    EXPECT_LT(w.height(), 200);  // the client area is what the frame leaves
    widgets::ColocaVentana(&w, QPoint(50, 100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() == QRect(50, 100, 300, 200); }, 3000));
    // Moved away by the user, it comes back when placed again.
    w.move(400, 400);
    widgets::ColocaVentana(&w, QPoint(50, 100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == QPoint(50, 100); }, 3000));
}
