/*
 * Step arithmetic of the assistant, with no windows involved. destino picks the step a move leads
 * to, and guardasDe or guardasMenu say which checks apply to it. aplicaGuardas may send the user
 * to step 1 or 2 with a warning. clase and nombre tell how the resulting step is shown and
 * captioned.
 */
#include "grupos/shell/maquina_pasos.h"

namespace vorazo {

// Steps 7 and above, meaning export and the side windows 20..24, go to 5. Otherwise the next step
// is one higher, e.g. 0 goes to 1.
int MaquinaPasos::pasoSiguiente(int paso) { return paso >= 7 ? 5 : paso + 1; }

// Step 0, negative steps and the side windows go to 5. Any other step goes one lower, e.g. 3 goes
// to 2.
int MaquinaPasos::pasoAnterior(int paso) { return (paso <= 0 || paso >= 20) ? 5 : paso - 1; }

int MaquinaPasos::destino(const Movimiento& m, int pasoActual) {
    switch (m.tipo) {
        case Movimiento::Tipo::Siguiente: return pasoSiguiente(pasoActual);
        case Movimiento::Tipo::Anterior: return pasoAnterior(pasoActual);
        case Movimiento::Tipo::Menu: return m.paso;
    }
    // Reached only when tipo holds a value outside the enumeration.
    return pasoActual;
}

Guardas MaquinaPasos::guardasDe(const Movimiento& m) {
    return m.tipo == Movimiento::Tipo::Menu ? guardasMenu(m.paso) : Guardas::Botones;
}

Guardas MaquinaPasos::guardasMenu(int paso) {
    switch (paso) {
        case 1: return Guardas::Ninguna;
        case 3:
        case 4:
        case 5: return Guardas::CarpetaYCurso;
        default: return Guardas::Carpeta;  // 2, 7 and the side windows 20..24
    }
}

// The data check runs first, so with neither data nor a course the result is step 1 with the data
// warning. Step 1 itself passes that check. Botones asks for a course only beyond step 2: moving
// from 2 to 3 without a course gives {2, kAvisoSinCurso}, while 2 from the menu needs only the
// folder.
DecisionGuardas MaquinaPasos::aplicaGuardas(int paso, Guardas g, bool hayDatos, bool hayCurso) {
    if (g == Guardas::Ninguna) return {paso, nullptr};
    if (paso != 1 && !hayDatos) return {1, kAvisoSinDatos};
    const bool pideCurso = g == Guardas::CarpetaYCurso || (g == Guardas::Botones && paso > 2);
    if (pideCurso && !hayCurso) return {2, kAvisoSinCurso};
    return {paso, nullptr};
}

// Step 6 and the side windows 20..23 are modeless windows, and 24 is the listing view.
ClasePaso MaquinaPasos::clase(int paso) {
    switch (paso) {
        case 0: return ClasePaso::Bienvenida;
        case 1: return ClasePaso::Datos;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 20:
        case 21:
        case 22:
        case 23: return ClasePaso::Ventana;
        case 7: return ClasePaso::Exportar;
        case 24: return ClasePaso::Listados;
        default: return ClasePaso::Ninguna;
    }
}

std::string MaquinaPasos::nombre(int paso) {
    switch (paso) {
        case 0: return "Bienvenida";
        case 1: return "Abrir o importar datos";
        case 2: return "Seleccionar curso";
        case 3: return "Alumnos";
        case 4: return "Asignaturas del curso";
        case 5: return "Organizar los grupos";
        case 6: return "Alumnos con sus grupos";
        case 7: return "Exportar";
        case 20: return "Nombres de las asignaturas";
        case 21: return "Profesores";
        case 22: return "Grupos";
        case 23: return "Aulas";
        case 24: return "Listados de alumnos";
        // Any unnamed step is captioned "Paso N".
        default: return "Paso " + std::to_string(paso);
    }
}

}  // namespace vorazo
