/*
 * Draws a Preferencias as a grid of hour rows and half-hour day columns. Keys and clicks either
 * move the active cell or become a teclaPulsada signal; the widget never changes the cells itself.
 * prepara() sizes the widget from the shown columns and rows and resets the active cell, so it
 * must run again whenever the Preferencias or its dimensions change. Pixel positions are worked
 * out on each call by walking the shown columns, so xColumna, columnaEn and the painting agree on
 * which columns are hidden. Each method that reads the cells first checks that a Preferencias is
 * set and in use.
 */
#include "selvardep/grid_preferencias.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace selvardep {

namespace {

// Column k shows entry k-1, so the two half-hour columns of a day spell its two letters between
// them; when second halves are hidden, only the first letter shows.
const char* const kCabeceras[2 * kMaxDias] = {"L", "u", "M", "a", "M", "i", "J", "u", "V", "i", "S", "a", "D", "o"};
constexpr int kColorTabla = 8840957;
constexpr int kColorCabecera = 15788221;

}  // namespace

GridPreferencias::GridPreferencias(QWidget* parent) : QWidget(parent) {
    setObjectName("gridPref");
    setFocusPolicy(Qt::StrongFocus);
    prepara();
}

// Splits a 0x00BBGGRR value into its bytes with red in the lowest byte, so 255 gives pure red.
QColor GridPreferencias::colorWindows(int valor) {
    return QColor(valor & 0xFF, (valor >> 8) & 0xFF, (valor >> 16) & 0xFF);
}

void GridPreferencias::setPreferencias(const Preferencias* p) {
    pref_ = p;
    prepara();
}

bool GridPreferencias::columnaVisible(int columna) const {
    return pref_ && pref_->enUso() && pref_->dimensiones().columnaVisible(columna);
}

// The width is the hour column plus 15 per shown column, and the height is one row per hour plus
// the heading row, each plus 5. Five days without half hours show columns 1, 3, 5, 7 and 9, giving
// 20 + 75 + 5 = 100 wide; seven hours give 8 × 17 + 5 = 141 high. A grid out of use keeps only the
// heading row. The active cell goes back to row 1, column 1.
void GridPreferencias::prepara() {
    int ancho = kAnchoCabecera;
    for (int k = 1; k <= 2 * kMaxDias; ++k)
        if (columnaVisible(k)) ancho += kAnchoCelda;
    const int filas = pref_ && pref_->enUso() ? pref_->dimensiones().nHoras : 0;
    setFixedSize(ancho + 5, (filas + 1) * kAltoFila + 5);
    activa_ = Celda{};
    update();
}

void GridPreferencias::setActiva(Celda c) {
    if (!pref_ || !pref_->enUso()) return;
    const Dimensiones& d = pref_->dimensiones();
    // Rows outside 1..nHoras and hidden columns are refused, so a click or a move can only land on
    // a shown cell.
    if (c.fila < 1 || c.fila > d.nHoras || !columnaVisible(c.columna)) return;
    activa_ = c;
    update();
}

// Sums the widths of the shown columns to its left; with second halves hidden, column 5 starts at
// 20 + 15 + 15 = 50.
int GridPreferencias::xColumna(int columna) const {
    int x = kAnchoCabecera;
    for (int k = 1; k < columna; ++k)
        if (columnaVisible(k)) x += kAnchoCelda;
    return x;
}

int GridPreferencias::columnaEn(int x) const {
    for (int k = 1; k <= 2 * kMaxDias; ++k)
        if (columnaVisible(k) && x >= xColumna(k) && x < xColumna(k) + kAnchoCelda) return k;
    return -1;
}

// Row 0 is the heading, so any y below 17 gives -1; y = 40 gives row 2.
int GridPreferencias::filaEn(int y) const {
    if (!pref_ || !pref_->enUso() || y < kAltoFila) return -1;
    const int fila = y / kAltoFila;
    return fila <= pref_->dimensiones().nHoras ? fila : -1;
}

void GridPreferencias::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colorWindows(kColorTabla));
    if (!pref_ || !pref_->enUso()) return;
    const Dimensiones& d = pref_->dimensiones();
    const QColor rejilla(128, 128, 128);

    auto celdaRect = [&](int fila, int columna) {
        const int x = columna == 0 ? 0 : xColumna(columna);
        const int ancho = columna == 0 ? kAnchoCabecera : kAnchoCelda;
        return QRect(x, fila * kAltoFila, ancho, kAltoFila);
    };

    // Headings: the hour numbers and two letters of each day's name.
    p.setPen(Qt::black);
    p.fillRect(celdaRect(0, 0), colorWindows(kColorCabecera));
    p.drawRect(celdaRect(0, 0).adjusted(0, 0, -1, -1));
    for (int k = 1; k <= 2 * kMaxDias; ++k) {
        if (!columnaVisible(k)) continue;
        const QRect r = celdaRect(0, k);
        p.fillRect(r, colorWindows(kColorCabecera));
        p.setPen(rejilla);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QString::fromLatin1(kCabeceras[k - 1]));
    }
    for (int fila = 1; fila <= d.nHoras; ++fila) {
        const QRect r = celdaRect(fila, 0);
        p.fillRect(r, colorWindows(kColorCabecera));
        p.setPen(rejilla);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QString::number(fila));
    }

    // Cells: a state's cell and its text take the state's colour, so only the
    // colour shows; a cell without a state keeps the table's colours.
    for (int fila = 1; fila <= d.nHoras; ++fila) {
        for (int k = 1; k <= 2 * kMaxDias; ++k) {
            if (!columnaVisible(k)) continue;
            const QRect r = celdaRect(fila, k);
            const char c = pref_->celda(fila, k);
            const int color = colorEstado(c);
            const bool esActiva = activa_ == Celda{fila, k};
            QColor fondo = color >= 0 ? colorWindows(color) : colorWindows(kColorTabla);
            QColor texto = color >= 0 ? fondo : QColor(Qt::black);
            // The yellow focus mark replaces only the table colour; a cell with a state keeps its
            // colour and shows just the active frame.
            if (esActiva && color < 0 && hasFocus()) {
                fondo = Qt::yellow;
                texto = QColor(128, 0, 0);
            }
            p.fillRect(r, fondo);
            p.setPen(rejilla);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // NUL, blanks and kOtraLetra cells draw no text.
            if (c > ' ' && c < 0x7f) {
                p.setPen(texto);
                p.drawText(r, Qt::AlignCenter, QString(QChar::fromLatin1(c)));
            }
            if (esActiva) {
                p.setPen(QPen(hasFocus() ? QColor(128, 0, 0) : QColor(Qt::black), 2));
                p.drawRect(r.adjusted(1, 1, -1, -1));
            }
        }
    }
}

// Rows stop at the first and last hour. Columns step over hidden ones in the direction of the move
// and stay put when no shown column is left, so with five days and no half hours a move right from
// column 9 stays on 9.
void GridPreferencias::mueve(int dFila, int dColumna) {
    if (!pref_ || !pref_->enUso()) return;
    const Dimensiones& d = pref_->dimensiones();
    Celda c = activa_;
    if (dFila != 0) {
        c.fila = std::clamp(c.fila + dFila, 1, d.nHoras);
    } else {
        int k = c.columna + dColumna;
        while (k >= 1 && k <= 2 * d.nDias && !columnaVisible(k)) k += dColumna;
        if (k >= 1 && k <= 2 * d.nDias) c.columna = k;
    }
    setActiva(c);
}

// Home, End, Page Up and Page Down: to the first or last shown column, or
// the first or last hour (the whole grid is one page); with Ctrl, Home and
// End go to the first and the last cell.
void GridPreferencias::extremo(bool columna, bool ultimo) {
    if (!pref_ || !pref_->enUso()) return;
    const Dimensiones& d = pref_->dimensiones();
    Celda c = activa_;
    if (columna) {
        // The search starts at the outer edge and moves inward to the first shown column.
        int k = ultimo ? 2 * d.nDias : 1;
        while (k >= 1 && k <= 2 * d.nDias && !columnaVisible(k)) k += ultimo ? -1 : 1;
        if (k >= 1 && k <= 2 * d.nDias) c.columna = k;
    } else {
        c.fila = ultimo ? d.nHoras : 1;
    }
    setActiva(c);
}

bool GridPreferencias::focusNextPrevChild(bool) {
    return false;  // Tab moves between cells, like the arrow keys
}

void GridPreferencias::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up: mueve(-1, 0); return;
        case Qt::Key_Down: mueve(1, 0); return;
        case Qt::Key_Left:
        case Qt::Key_Backtab: mueve(0, -1); return;
        case Qt::Key_Right:
        case Qt::Key_Tab: mueve(0, 1); return;
        case Qt::Key_Home:
        case Qt::Key_End: {
            const bool ultimo = event->key() == Qt::Key_End;
            // With Ctrl the row goes to its end first and then the column, which gives the first
            // or the last cell.
            if (event->modifiers() & Qt::ControlModifier) extremo(false, ultimo);
            extremo(true, ultimo);
            return;
        }
        case Qt::Key_PageUp: extremo(false, false); return;
        case Qt::Key_PageDown: extremo(false, true); return;
        case Qt::Key_Space: emit teclaPulsada(Preferencias::Tecla::Espacio); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: emit teclaPulsada(Preferencias::Tecla::Intro); return;
        default:
            // Any other printable character counts as a key on the cell; keys without text go on
            // to QWidget.
            if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
                emit teclaPulsada(Preferencias::Tecla::Otra);
                return;
            }
            QWidget::keyPressEvent(event);
    }
}

void GridPreferencias::mousePressEvent(QMouseEvent* event) {
    // Focus is taken before the cell changes, so the repaint shows the focused colours. A click on
    // a heading or outside the cells only takes focus.
    setFocus(Qt::MouseFocusReason);
    const int fila = filaEn(event->position().toPoint().y());
    const int columna = columnaEn(event->position().toPoint().x());
    if (fila >= 1 && columna >= 1) setActiva({fila, columna});
}

}  // namespace selvardep
