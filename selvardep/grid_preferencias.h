// The preference grid: hour rows under day columns, two half-hour cells per
// day. It draws the cells of a Preferencias and reports the keys pressed on
// the active cell; the rules and the saving live in Preferencias.
#pragma once

#include <QWidget>

#include "selvardep/preferencias.h"

namespace selvardep {

class GridPreferencias : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnchoCabecera = 20;  // column 0, the hour numbers
    static constexpr int kAnchoCelda = 15;
    static constexpr int kAltoFila = 17;

    explicit GridPreferencias(QWidget* parent = nullptr);

    // The grid shows these cells; call prepara() again after their size changed.
    void setPreferencias(const Preferencias* p);
    // Columns, rows and size from the department (PreparaGridPref).
    void prepara();

    Celda activa() const { return activa_; }
    void setActiva(Celda c);
    bool columnaVisible(int columna) const;

    // Column (1..14) at an x position, -1 outside the cells; row likewise.
    int columnaEn(int x) const;
    int filaEn(int y) const;
    // Left edge of a shown column.
    int xColumna(int columna) const;

    static QColor colorWindows(int valor);  // 0x00BBGGRR

signals:
    // Space, Enter or any other character typed on the active cell.
    void teclaPulsada(selvardep::Preferencias::Tecla tecla);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void mueve(int dFila, int dColumna);
    void extremo(bool columna, bool ultimo);

    const Preferencias* pref_ = nullptr;
    Celda activa_;
};

}  // namespace selvardep
