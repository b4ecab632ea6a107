/*
 * Draws its lines of bold text a quarter turn round, so they read upwards, and sizes itself to fit
 * them.
 */
#include "selvardep/etiqueta_girada.h"

#include <QPainter>

namespace selvardep {

EtiquetaGirada::EtiquetaGirada(QStringList lineas, QWidget* parent) : QWidget(parent), lineas_(std::move(lineas)) {
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

QSize EtiquetaGirada::sizeHint() const {
    const QFontMetrics fm(font());
    int largo = 0;
    for (const QString& l : lineas_) largo = std::max(largo, fm.horizontalAdvance(l));
    // Width and height swap because of the turn: the width is one line height per line plus 4, and
    // the height is the longest line plus 8. Two lines at a height of 16 give a width of 36.
    return {static_cast<int>(lineas_.size()) * fm.height() + 4, largo + 8};
}

void EtiquetaGirada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics fm(font());
    // The origin moves to the bottom-left corner before turning, so the turned text lands inside
    // the widget.
    p.translate(0, height());
    p.rotate(-90);
    // After the turn, x runs up the widget and y across it.
    for (int i = 0; i < lineas_.size(); ++i)
        p.drawText(QRect(0, 2 + i * fm.height(), height(), fm.height()), Qt::AlignCenter, lineas_[i]);
}

}  // namespace selvardep
