#include "widgets/cajas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace widgets {

void AnchoParaTitulo(QMessageBox& caja) {
    QFont letra = QApplication::font();
    letra.setBold(true);  // most title bars are drawn in bold
    // Room for the window's icon and its minimise, maximise and close buttons.
    constexpr int kBotonesTitulo = 120;
    const int ancho = QFontMetrics(letra).horizontalAdvance(caja.windowTitle()) + kBotonesTitulo;
    auto* rejilla = qobject_cast<QGridLayout*>(caja.layout());
    if (!rejilla) return;
    rejilla->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), rejilla->rowCount(), 0, 1,
                     rejilla->columnCount());
}

}  // namespace widgets
