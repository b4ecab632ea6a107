// Colours of the windows, given as Windows colour values 0x00BBGGRR.
#pragma once

#include <QColor>

namespace vorazo {

inline QColor ColorWindows(unsigned valor) {
    return QColor(static_cast<int>(valor & 0xFFu), static_cast<int>((valor >> 8) & 0xFFu),
                  static_cast<int>((valor >> 16) & 0xFFu));
}

inline constexpr unsigned kAzulFondo = 16744576;     // light blue, start of every gradient
inline constexpr unsigned kVerdeDinero = 12639424;   // RGB(192, 220, 192), end of every gradient
inline constexpr unsigned kAmarilloTexto = 8454143;  // light yellow of the help texts

}  // namespace vorazo
