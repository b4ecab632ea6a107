// Placing top-level windows by their whole frame, title bar and borders
// included, as the positions and sizes of the windows are given.
//
// Qt places a window's client area, and the window manager adds its
// decorations around it, whose size is known only once the window is shown
// (and differs from one window manager to another; some also ignore the
// request to place the frame rather than the client area). So the placement
// is requested with the best guess of the decorations and checked again once
// the window manager has framed the window, and corrected when the frame is
// not where it was asked to be.
//
//   widgets::ColocaVentana(this, QRect(0, 60, ancho, alto));   // frame rect
//   widgets::ColocaVentana(this, QPoint(50, 100));             // frame corner only
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace widgets {

// Places the frame of `ventana` on `marco` (screen coordinates).
void ColocaVentana(QWidget* ventana, const QRect& marco);
// Moves the frame's top left corner to `esquina`, keeping the size.
void ColocaVentana(QWidget* ventana, const QPoint& esquina);

// The decorations of `ventana` (frame minus client area) when it is framed,
// otherwise the last ones seen on any window (zero before any).
QMargins MarcoDe(const QWidget* ventana);

}  // namespace widgets
