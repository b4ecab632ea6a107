// Byte-for-byte copy of one file, used by "Salvar datos como" and by the export.
#pragma once

#include <filesystem>

namespace vorazo {

// Copies `origen` to `destino`, replacing a file of that name. The bytes go to
// a temporary file beside `destino` that is renamed over it only when the copy
// is whole, so a full disk never leaves a half-copied table behind. When the
// source cannot be read nothing is created. False when anything failed.
bool CopiaFichero(const std::filesystem::path& destino, const std::filesystem::path& origen);

}  // namespace vorazo
