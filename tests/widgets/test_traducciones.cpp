// Qt's own dialogs speak Spanish once the translations are loaded.
#include "comun/aplicacion_prueba.h"

#include "widgets/traducciones.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

// CargaTraduccionesQt reports whether Qt's catalogue loaded, and the assertion stops the test when
// it did not. Ampersands are stripped because translated standard buttons may carry accelerator
// markers.
TEST(Traducciones, LosBotonesDeQtEnEspanol) {
    auto& app = prueba::aplicacion();
    ASSERT_TRUE(widgets::CargaTraduccionesQt(app));  // the system's Spanish catalogue is installed
    QMessageBox caja(QMessageBox::NoIcon, QStringLiteral("Atención"), QStringLiteral("¿Continuar?"),
                     QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(caja.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("Aceptar"));
    EXPECT_EQ(caja.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
    EXPECT_EQ(caja.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sí"));
    EXPECT_EQ(caja.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("No"));
}
