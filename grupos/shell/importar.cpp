#include "grupos/shell/importar.h"

namespace vorazo {

bool ImportarDatos(EstadoAsistente&, Dialogos&) { return false; }

}  // namespace vorazo
