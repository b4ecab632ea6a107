// The line menu of the list grids ("&Insertar línea", "&Suprimir línea",
// "&Recuperar línea") and its deposit table.
#pragma once

#include "grupos/shell/dialogos.h"
#include "grupos/shell/estado.h"

class QMenu;
class QWidget;

namespace vorazo {

// Builds PopupMenu1, acting on estado.TablaActual.
QMenu* CreaMenuLineas(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos);

}  // namespace vorazo
