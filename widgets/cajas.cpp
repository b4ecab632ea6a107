#include "widgets/cajas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace widgets {

void AnchoParaTitulo(QDialog& dialogo) {
    QFont letra = QApplication::font();
    letra.setBold(true);  // most title bars are drawn in bold
    // Room for the window's icon and its minimise, maximise and close buttons.
    constexpr int kBotonesTitulo = 120;
    const int ancho = QFontMetrics(letra).horizontalAdvance(dialogo.windowTitle()) + kBotonesTitulo;
    // A message box sizes itself from its layout when shown: a strut in it.
    if (auto* caja = qobject_cast<QMessageBox*>(&dialogo)) {
        if (auto* rejilla = qobject_cast<QGridLayout*>(caja->layout()))
            rejilla->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), rejilla->rowCount(),
                             0, 1, rejilla->columnCount());
        return;
    }
    dialogo.setMinimumWidth(std::max(dialogo.minimumWidth(), ancho));
}

}  // namespace widgets
