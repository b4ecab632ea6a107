// Placing top-level windows by their whole frame, title bar and borders
// included, as the positions and sizes of the windows are given.
//
// Qt places a window's client area, and the window manager adds its
// decorations around it, whose size is known only once the window is framed
// (and differs from one window manager to another; some also ignore the
// request to place the frame rather than the client area). So a window not
// framed yet asks the window manager to put its frame's corner at the point
// as it maps it, with the best guess of the decorations for the size; once
// the window is framed (however long that takes) it is checked again, and
// corrected when the frame is not where it was asked to be.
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

// A step window: its frame at the left of the screen, from top 60 (or below
// its owner, the toolbar, when the window manager made that taller), `ancho`
// by `alto` whole-window pixels; an `alto` of 0 or less means the screen's
// height less 85.
void ColocaBajoBarra(QWidget* ventana, int ancho, int alto = 0);

// The decorations of `ventana` (frame minus client area) when it is framed,
// otherwise the last ones seen on any window (zero before any).
QMargins MarcoDe(const QWidget* ventana);

}  // namespace widgets
