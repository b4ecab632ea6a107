// Import of the exchange folder into a new data folder ("&Importar datos").
#pragma once

#include "grupos/shell/dialogos.h"
#include "grupos/shell/estado.h"

namespace vorazo {

// Asks for the new folder's name, creates and fills it, and leaves it open in
// the assistant state. False when the user cancelled before anything changed.
bool ImportarDatos(EstadoAsistente& estado, Dialogos& dialogos);

}  // namespace vorazo
