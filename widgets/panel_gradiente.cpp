/*
 * Paints the whole widget with a vertical linear gradient, start colour at the top and end colour
 * at the bottom; setColores stores both colours and schedules a repaint.
 */
#include "widgets/panel_gradiente.h"

#include <QLinearGradient>
#include <QPainter>

namespace widgets {

PanelGradiente::PanelGradiente(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

void PanelGradiente::setColores(const QColor& inicio, const QColor& fin) {
    inicio_ = inicio;
    fin_ = fin;
    update();
}

void PanelGradiente::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, inicio_);
    g.setColorAt(1, fin_);
    p.fillRect(rect(), g);
}

}  // namespace widgets
