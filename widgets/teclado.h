// How every window and dialog of both programs answers the keyboard, as the
// users of the Windows programs expect it:
//
// - Alt+letter presses the first control of the window, in its tab order
//   (the order in which the controls were created, left to right in a row of
//   buttons), whose caption carries that letter after "&": a push button is
//   clicked, a check box or radio button takes the focus and is clicked, a
//   label leads to its buddy field. Hidden and disabled controls are passed
//   over. Pressing it again presses the same control again: the focus never
//   cycles among controls that share the letter (Qt alone cycles, and presses
//   nothing, when two controls of a window share a mnemonic). A letter that no
//   control of the window carries is left to Qt (menus, shortcuts, grids).
// - Enter presses the focused push button, in any window. In a dialog, with
//   the focus on something else, Qt already presses the default button.
// - A push button that has the focus shows it (foco_visible.h).
//
// Use: one call in the window's constructor (the controls are looked up at
// each key press, so they may be created, hidden or disabled later):
//
//   widgets::TecladoWindows(this);
#pragma once

#include <QChar>
#include <QString>

class QWidget;

namespace widgets {

// Makes `ventana` (a top-level window or dialog) answer Alt+letter and Enter
// as told above.
void TecladoWindows(QWidget* ventana);

// True once TecladoWindows has been called for the window of `w`.
bool UsaTecladoWindows(const QWidget* w);

// The control that Alt+`letra` reaches in `ventana` now, or nullptr: what the
// key would press, without pressing it.
QWidget* DestinoAcelerador(QWidget* ventana, QChar letra);

// The accelerator letter of a caption ("L&impiar" -> 'i', lower case), or a
// null QChar when it has none ("&&" is a plain ampersand).
QChar LetraAcelerador(const QString& texto);

}  // namespace widgets
