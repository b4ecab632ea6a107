#include "grupos/shell/capacidades.h"

namespace vorazo {

void CapacidadesIniciales(const std::filesystem::path&) {}

}  // namespace vorazo
