/*
 * Builds the fixed 237 by 51 wait window: a gradient panel running from light blue to green fills
 * it, and on that panel sits a centred label with a transparent background, whose text the callers
 * set. The global EsperaForm pointer starts null, and this constructor does not set it.
 */
#include "grupos/servicios/espera.h"

#include "grupos/servicios/colores.h"
#include "widgets/colocacion.h"
#include "widgets/panel_gradiente.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace vorazo {

TEsperaForm* EsperaForm = nullptr;

TEsperaForm::TEsperaForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Un momento, por favor"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    setFixedSize(237, 51);
    PonLetraPequena(this);
    Draw3D1 = new widgets::PanelGradiente(this);
    Draw3D1->setColores(ColorWindows(kAzulFondo), ColorWindows(kVerdeDinero));
    Draw3D1->setGeometry(0, 0, 237, 51);
    Texto = new QLabel(QStringLiteral("Texto"), Draw3D1);
    Texto->setGeometry(8, 8, 217, 33);
    Texto->setAlignment(Qt::AlignCenter);
    Texto->setAttribute(Qt::WA_TranslucentBackground);
    // Centres the outer size rather than the client size, so the frame and title bar are counted
    // too.
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        // The whole window, title bar included, at the centre.
        const QSize exterior = size().grownBy(widgets::MarcoDe(this));
        widgets::ColocaVentana(this, pantalla->geometry().center() - QPoint(exterior.width() / 2, exterior.height() / 2));
    }
}

}  // namespace vorazo
