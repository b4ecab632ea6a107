// Colours of the windows, given as Windows colour values 0x00BBGGRR.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace vorazo {

inline QColor ColorWindows(unsigned valor) {
    return QColor(static_cast<int>(valor & 0xFFu), static_cast<int>((valor >> 8) & 0xFFu),
                  static_cast<int>((valor >> 16) & 0xFFu));
}

// The small letter of the original windows (8 points at 96 dots per inch),
// in which their texts fit the sizes of their controls.
inline void PonLetraPequena(QWidget* w) {
    QFont f = w->font();
    f.setPixelSize(11);
    w->setFont(f);
}

inline constexpr unsigned kAzulFondo = 16744576;     // light blue, start of every gradient
inline constexpr unsigned kVerdeDinero = 12639424;   // RGB(192, 220, 192), end of every gradient
inline constexpr unsigned kAmarilloTexto = 8454143;  // light yellow of the help texts

}  // namespace vorazo
