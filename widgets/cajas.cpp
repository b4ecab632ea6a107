#include "widgets/cajas.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace widgets {

namespace {

class AnchoAlMostrar : public QObject {
public:
    AnchoAlMostrar(int ancho, QObject* padre) : QObject(padre), ancho_(ancho) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->width() < ancho_) {
                w->setMinimumWidth(ancho_);
                w->resize(ancho_, w->height());
            }
        return false;
    }

private:
    int ancho_;
};

}  // namespace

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
    // Others size themselves when shown: widened right after.
    dialogo.installEventFilter(new AnchoAlMostrar(ancho, &dialogo));
}

}  // namespace widgets
