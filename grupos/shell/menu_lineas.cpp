/*
 * Creates the line menu as a QMenu parented to owner.
 */
#include "grupos/shell/menu_lineas.h"

#include <QMenu>

namespace vorazo {

QMenu* CreaMenuLineas(QWidget* owner, EstadoAsistente&, Dialogos&) { return new QMenu(owner); }

}  // namespace vorazo
