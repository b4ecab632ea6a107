// Outside tools the checks need (another program's reader, a compiler):
// whether one is on the PATH, and whether the test command forbids passing
// over a check that cannot run (it sets VORAZO_NO_SKIP). Free of GoogleTest,
// for the checks that are programs of their own.
#pragma once

#include <cstdlib>
#include <string>

namespace prueba {

inline bool sinOmitir() {
    const char* v = std::getenv("VORAZO_NO_SKIP");
    return v && *v;
}

inline bool hayPrograma(const std::string& nombre) {
    return std::system(("command -v '" + nombre + "' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace prueba
