#include "grupos/shell/exportar.h"

namespace vorazo {

void MuestraExportar(QWidget*, EstadoAsistente&, Dialogos&) {}

}  // namespace vorazo
