/*
 * Turns a folder name typed by the user into a path under the program folder, lists that folder's
 * sub-folders for the chooser and formats a folder for captions. ResuelveCarpeta checks the name's
 * start, then walks it part by part, so a refused name never yields a path. ListaCarpetasDatos
 * calls RecuperaCarpetas first, then reads the directory with error codes, so an unreadable folder
 * gives a shorter or empty list instead of throwing.
 */
#include "grupos/shell/carpetas.h"

#include "grupos/servicios/reemplazo.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace vorazo {

CarpetaResuelta ResuelveCarpeta(const std::filesystem::path& dirPrograma, std::string_view nombre) {
    // An empty name also counts as blank, so front() below always has a character to read.
    const bool blanco = std::all_of(nombre.begin(), nombre.end(),
                                    [](unsigned char c) { return std::isspace(c) != 0; });
    if (blanco) return {CarpetaResuelta::Estado::Vacia, {}};
    if (nombre.front() == '/' || nombre.front() == '\\') return {CarpetaResuelta::Estado::Fuera, {}};
    if (nombre.size() >= 2 && nombre[1] == ':') return {CarpetaResuelta::Estado::Fuera, {}};

    std::filesystem::path ruta = dirPrograma;
    bool alguno = false;
    std::size_t inicio = 0;
    // The loop also runs with inicio equal to the size, so a trailing separator yields one empty
    // last part; "a//b/" gives a, empty, b, empty and so dirPrograma/a/b.
    while (inicio <= nombre.size()) {
        std::size_t fin = nombre.find_first_of("/\\", inicio);
        if (fin == std::string_view::npos) fin = nombre.size();
        const std::string_view parte = nombre.substr(inicio, fin - inicio);
        // A ".." anywhere, even after a valid part as in "a/..", refuses the whole name.
        if (parte == "..") return {CarpetaResuelta::Estado::Fuera, {}};
        if (!parte.empty() && parte != ".") {
            ruta /= std::string(parte);
            alguno = true;
        }
        inicio = fin + 1;
    }
    // Names made only of separators and dots, such as "./.", name no sub-folder and count as
    // empty.
    if (!alguno) return {CarpetaResuelta::Estado::Vacia, {}};
    return {CarpetaResuelta::Estado::Valida, ruta};
}

std::vector<std::string> ListaCarpetasDatos(const std::filesystem::path& dirPrograma) {
    // A folder whose import was interrupted while it was being swapped is put
    // back in place first, so that it is offered.
    RecuperaCarpetas(dirPrograma);
    std::vector<std::string> nombres;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dirPrograma, ec), fin; !ec && it != fin; it.increment(ec)) {
        const auto& entrada = *it;
        const std::string nombre = entrada.path().filename().string();
        if (nombre.empty() || nombre.front() == '.') continue;
        std::error_code e2;
        // Either test failing with an error skips the entry rather than aborting the listing.
        if (entrada.is_symlink(e2) || !entrada.is_directory(e2)) continue;
        nombres.push_back(nombre);
    }
    std::sort(nombres.begin(), nombres.end());
    return nombres;
}

std::string RutaDe(const std::filesystem::path& carpeta) {
    std::string r = carpeta.string();
    // The native separator is added only when the path ends without one, so "datos" becomes
    // "datos/" on POSIX.
    if (!r.empty() && r.back() != '/' && r.back() != '\\')
        r += static_cast<char>(std::filesystem::path::preferred_separator);
    return r;
}

}  // namespace vorazo
