// The step table and the guards, as a table of moves.
#include "grupos/shell/maquina_pasos.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorazo;

namespace {

using T = Movimiento::Tipo;

struct Caso {
    T tipo;
    int menu;     // the step of a menu item
    int actual;   // current step
    bool datos;   // a data folder is open
    bool curso;   // a course is selected
    int final;    // step entered
    const char* aviso;
};

// Resolves one move the way the main window does.
DecisionGuardas resuelve(const Caso& c) {
    const Movimiento m{c.tipo, c.menu};
    const int destino = MaquinaPasos::destino(m, c.actual);
    return MaquinaPasos::aplicaGuardas(destino, MaquinaPasos::guardasDe(m), c.datos, c.curso);
}

const char* const SD = kAvisoSinDatos;
const char* const SC = kAvisoSinCurso;

const Caso kCasos[] = {
    // From the welcome.
    {T::Siguiente, 0, 0, false, false, 1, nullptr},
    {T::Anterior, 0, 0, false, false, 1, SD},
    {T::Anterior, 0, 0, true, false, 2, SC},
    {T::Anterior, 0, 0, true, true, 5, nullptr},
    // Out of the data step: only with a folder, also backwards.
    {T::Siguiente, 0, 1, false, false, 1, SD},
    {T::Siguiente, 0, 1, true, false, 2, nullptr},
    {T::Anterior, 0, 1, false, false, 1, SD},
    {T::Anterior, 0, 1, true, false, 0, nullptr},
    // The course guard applies beyond step 2.
    {T::Siguiente, 0, 2, true, false, 2, SC},
    {T::Siguiente, 0, 2, true, true, 3, nullptr},
    {T::Anterior, 0, 3, true, false, 2, nullptr},
    {T::Siguiente, 0, 5, true, true, 6, nullptr},
    // Step 6 leads to the export, which is course-guarded by the buttons.
    {T::Siguiente, 0, 6, true, false, 2, SC},
    {T::Siguiente, 0, 6, true, true, 7, nullptr},
    {T::Anterior, 0, 7, true, true, 6, nullptr},
    {T::Anterior, 0, 7, true, false, 2, SC},
    {T::Siguiente, 0, 7, true, true, 5, nullptr},
    // The side windows lead back to step 5 with either button.
    {T::Siguiente, 0, 20, true, true, 5, nullptr},
    {T::Anterior, 0, 24, true, true, 5, nullptr},
    {T::Anterior, 0, 22, true, false, 2, SC},
    {T::Siguiente, 0, 21, false, false, 1, SD},
    // The step menu: data step without guard, folder first, then course.
    {T::Menu, 1, 5, false, false, 1, nullptr},
    {T::Menu, 1, 3, true, true, 1, nullptr},
    {T::Menu, 2, 0, false, false, 1, SD},
    {T::Menu, 2, 0, true, false, 2, nullptr},
    {T::Menu, 3, 2, true, false, 2, SC},
    {T::Menu, 4, 2, false, false, 1, SD},
    {T::Menu, 5, 2, true, false, 2, SC},
    {T::Menu, 5, 2, true, true, 5, nullptr},
    // The export and the side windows need only a folder from the menu.
    {T::Menu, 7, 2, true, false, 7, nullptr},
    {T::Menu, 7, 2, false, false, 1, SD},
    {T::Menu, 20, 0, true, false, 20, nullptr},
    {T::Menu, 21, 0, true, false, 21, nullptr},
    {T::Menu, 22, 0, true, false, 22, nullptr},
    {T::Menu, 23, 0, true, false, 23, nullptr},
    {T::Menu, 24, 0, true, false, 24, nullptr},
    {T::Menu, 24, 0, false, true, 1, SD},
};

}  // namespace

TEST(MaquinaPasos, TablaDeMovimientosYGuardas) {
    for (const Caso& c : kCasos) {
        const DecisionGuardas d = resuelve(c);
        const std::string donde = "tipo " + std::to_string(static_cast<int>(c.tipo)) + " menu " +
                                  std::to_string(c.menu) + " desde " + std::to_string(c.actual) + " datos " +
                                  std::to_string(c.datos) + " curso " + std::to_string(c.curso);
        EXPECT_EQ(d.paso, c.final) << donde;
        EXPECT_STREQ(d.aviso ? d.aviso : "", c.aviso ? c.aviso : "") << donde;
    }
}

TEST(MaquinaPasos, ClasesDePasoYTextosDeLasGuardas) {
    EXPECT_EQ(MaquinaPasos::clase(0), ClasePaso::Bienvenida);
    EXPECT_EQ(MaquinaPasos::clase(1), ClasePaso::Datos);
    EXPECT_EQ(MaquinaPasos::clase(7), ClasePaso::Exportar);
    EXPECT_EQ(MaquinaPasos::clase(24), ClasePaso::Listados);
    for (int p : {2, 3, 4, 5, 6, 20, 21, 22, 23}) EXPECT_EQ(MaquinaPasos::clase(p), ClasePaso::Ventana) << p;
    for (int p : {-1, 8, 19, 25}) EXPECT_EQ(MaquinaPasos::clase(p), ClasePaso::Ninguna) << p;
    EXPECT_STREQ(kAvisoSinDatos, "Antes de continuar debe importar o seleccionar una carpeta de datos");
    EXPECT_STREQ(kAvisoSinCurso, "Antes de continuar debe seleccionar un Curso");
}
