// Data folders: names typed or chosen by the user, always inside the program folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorazo {

inline constexpr const char* kAvisoCarpetaFuera =
    "La carpeta debe estar dentro de la carpeta del programa: escriba su nombre sin unidad, "
    "sin barra al principio y sin \"..\".";

struct CarpetaResuelta {
    enum class Estado { Valida, Vacia, Fuera };
    Estado estado = Estado::Vacia;
    std::filesystem::path ruta;  // the folder, when valid
};

// The folder `nombre` inside `dirPrograma`. Slashes and backslashes name
// sub-folders; a name with a drive, a leading slash or a ".." component would
// reach outside the program folder and is refused. Blank names are empty.
CarpetaResuelta ResuelveCarpeta(const std::filesystem::path& dirPrograma, std::string_view nombre);

// The sub-folders of the program folder that the chooser offers: plain
// folders, neither hidden nor links, by name. An interrupted import is
// finished or undone first (RecuperaCarpetas).
std::vector<std::string> ListaCarpetasDatos(const std::filesystem::path& dirPrograma);

// The folder as shown in captions: its path with a separator at the end.
std::string RutaDe(const std::filesystem::path& carpeta);

}  // namespace vorazo
