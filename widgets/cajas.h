// Message boxes and small dialogs whose window is wide enough for their
// caption: the window manager cuts a caption longer than the window
// ("Proceso terminado" under "Organizador de grupos").
#pragma once

class QDialog;

namespace widgets {

// Widens `dialogo` (a message box, an input box...) so that its caption shows
// whole beside the title bar's buttons. Call before exec().
void AnchoParaTitulo(QDialog& dialogo);

}  // namespace widgets
