// Checks that need an outside tool (another program's reader, a compiler):
// skipped in a developer's quick run, a failure naming the tool under the
// test command, which sets VORAZO_NO_SKIP.
#pragma once

#include <gtest/gtest.h>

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

// Ends the test when `programa` is not on the PATH: skipped, or failed under
// VORAZO_NO_SKIP. `paquete` says where the program comes from.
#define PRUEBA_NECESITA_PROGRAMA(programa, paquete)                                              \
    do {                                                                                         \
        if (!prueba::hayPrograma(programa)) {                                                    \
            if (prueba::sinOmitir())                                                             \
                FAIL() << "falta " << (programa) << " (" << (paquete) << "); VORAZO_NO_SKIP: "   \
                       << "toda comprobación debe hacerse";                                      \
            GTEST_SKIP() << "falta " << (programa) << " (" << (paquete) << ")";                  \
        }                                                                                        \
    } while (0)
