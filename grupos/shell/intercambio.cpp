/*
 * Picks the exchange folder: a fixed path on Windows; elsewhere a non-empty VORAZO_VTEMP, else
 * $HOME/VTEMP, else ./VTEMP.
 */
#include "grupos/shell/intercambio.h"

#include <cstdlib>

namespace vorazo {

std::filesystem::path carpetaIntercambio() {
#ifdef _WIN32
    return std::filesystem::path("C:\\VTEMP");
#else
    if (const char* v = std::getenv("VORAZO_VTEMP"); v && *v) return std::filesystem::path(v);
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / "VTEMP";
#endif
}

}  // namespace vorazo
