// Export to the exchange folder: the dialog "Exportar" of step 7.
#pragma once

#include "grupos/shell/dialogos.h"
#include "grupos/shell/estado.h"

class QWidget;

namespace vorazo {

// Shows the modal dialog; returns when it closes.
void MuestraExportar(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos);

}  // namespace vorazo
