#include "grupos/editors/ventanas_editores.h"

namespace vorazo {

QWidget* CreaVentanaPaso(int, TControlaForm*) { return nullptr; }

}  // namespace vorazo
