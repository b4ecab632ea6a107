// Message boxes whose window is wide enough for their caption: the window
// manager cuts a caption longer than the box ("Proceso terminado" under
// "Organizador de grupos").
#pragma once

class QMessageBox;

namespace widgets {

// Widens `caja` so that its caption shows whole beside the title bar's
// buttons. Call before exec().
void AnchoParaTitulo(QMessageBox& caja);

}  // namespace widgets
