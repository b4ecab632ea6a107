// The windows of the course data editors, created by the step machine.
#pragma once

class QWidget;

namespace vorazo {

class TControlaForm;

// The modeless window of step `paso` (2, 3, 4, 6 and 20 to 23), owned by the
// main window; nullptr for a step whose window is not an editor's.
QWidget* CreaVentanaPaso(int paso, TControlaForm* owner);

}  // namespace vorazo
