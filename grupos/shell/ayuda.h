// "&Ayuda" and the message of an exhausted memory.
#pragma once

#include "grupos/servicios/dialogos.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vorazo {

inline constexpr const char* kFicheroAyuda = "vevivivor8.chm";

// Opens the program folder's help file with `abre` (the desktop's handler);
// tells the user when the file is missing or cannot be opened.
void MuestraAyuda(const std::filesystem::path& dirPrograma, Dialogos& dialogos,
                  const std::function<bool(const std::filesystem::path&)>& abre);

// "MEMORIA INSUFICIENTE " + the place, whole.
std::string TextoMemInsuf(const char* lugar);

}  // namespace vorazo
