// The table of steps of the assistant and the rules of its moves, without
// windows: which step "&Siguiente", "&Anterior" and the step menu lead to, and
// the two guards that send the user back to the data or the course step.
#pragma once

#include <optional>
#include <string>

namespace vorazo {

// The texts of the two guards.
inline constexpr const char* kAvisoSinDatos = "Antes de continuar debe importar o seleccionar una carpeta de datos";
inline constexpr const char* kAvisoSinCurso = "Antes de continuar debe seleccionar un Curso";

// How a step is shown.
enum class ClasePaso {
    Bienvenida,  // step 0: the main window's own welcome layout
    Datos,       // step 1: the modal data dialog
    Ventana,     // a modeless window beside the main window
    Exportar,    // step 7: the modal export dialog
    Listados,    // step 24: the listing options and preview
    Ninguna,     // any other number
};

struct Movimiento {
    enum class Tipo { Siguiente, Anterior, Menu };
    Tipo tipo = Tipo::Siguiente;
    int paso = 0;  // the step of a menu item
};

// Which guards a move applies to the step it chose.
enum class Guardas {
    Ninguna,        // the data step from the menu
    Carpeta,        // a data folder must be open
    CarpetaYCurso,  // and then a course must be selected
    Botones,        // "&Siguiente"/"&Anterior": the folder, then the course beyond step 2
};

struct DecisionGuardas {
    int paso = 0;
    const char* aviso = nullptr;  // the guard's message to show, or none
};

class MaquinaPasos {
public:
    static int pasoSiguiente(int paso);
    static int pasoAnterior(int paso);
    // The step a move chooses from the current one, before the guards.
    static int destino(const Movimiento& m, int pasoActual);
    static Guardas guardasDe(const Movimiento& m);
    static Guardas guardasMenu(int paso);

    // CompruebaDatos passes on step 1 or with a data folder open; CompruebaCurso
    // with a course selected. A failed guard gives its step and its message.
    static DecisionGuardas aplicaGuardas(int paso, Guardas g, bool hayDatos, bool hayCurso);

    static ClasePaso clase(int paso);
    // The step's name, the caption of its stand-in window.
    static std::string nombre(int paso);
};

}  // namespace vorazo
