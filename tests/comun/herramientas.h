// Checks that need an outside tool (another program's reader, a compiler):
// skipped in a developer's quick run, a failure naming the tool under the
// test command, which sets VORAZO_NO_SKIP.
#pragma once

#include "comun/programas.h"

#include <gtest/gtest.h>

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
