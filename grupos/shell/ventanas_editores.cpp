/*
 * Creates the modeless editor window of a step. Each step maps to a list form built on the main
 * window, the assistant state and the line menu. A form whose table is read-only gets a warning
 * before it is returned.
 */
#include "grupos/shell/ventanas_editores.h"

#include "grupos/editors/alumnos.h"
#include "grupos/editors/asigcur.h"
#include "grupos/editors/cursos.h"
#include "grupos/editors/listas.h"
#include "grupos/shell/controla.h"

#include <string>

namespace vorazo {

namespace {

// A window opened on a damaged table tells the user why its rows cannot be
// changed: the engine's reason, then what is shown ("Los cursos", masculine;
// "Las aulas", feminine).
QWidget* avisaSiSoloLectura(TControlaForm* owner, editores::VentanaLista* v, const std::string& queSeMuestra,
                            bool femenino) {
    // With reason "R", "Las aulas" and femenino, the text is "R.\n\nLas aulas se muestran sin
    // poder modificarlas. Repare la tabla o abra otra carpeta de datos para trabajar con ellas."
    if (!v->soloLectura().empty())
        owner->dialogos().atencion(v->soloLectura() + ".\n\n" + queSeMuestra + " se muestran sin poder modificar" +
                                   (femenino ? "las" : "los") +
                                   ". Repare la tabla o abra otra carpeta de datos para trabajar con " +
                                   (femenino ? "ellas." : "ellos."));
    return v;
}

}  // namespace

QWidget* CreaVentanaPaso(int paso, TControlaForm* owner) {
    EstadoAsistente& e = owner->estado();
    QMenu* menu = owner->PopupMenu1;
    switch (paso) {
        case 2: return avisaSiSoloLectura(owner, new TCursosForm(owner, e, menu), "Los cursos", false);
        case 3:
        // Steps 3 and 6 open the same pupils form.
        case 6: return avisaSiSoloLectura(owner, new TAlumForm(owner, e, menu), "Los alumnos", false);
        case 4: return avisaSiSoloLectura(owner, new TAsigCurForm(owner, e, menu), "Las asignaturas del curso", true);
        case 20: return avisaSiSoloLectura(owner, new TNomAsgForm(owner, e, menu), "Los nombres de asignaturas", false);
        case 21: return avisaSiSoloLectura(owner, new TProfesForm(owner, e, menu), "Los profesores", false);
        case 22: return avisaSiSoloLectura(owner, new TGrupForm(owner, e, menu), "Los grupos", false);
        case 23: return avisaSiSoloLectura(owner, new TAulasForm(owner, e, menu), "Las aulas", true);
        // Any other step, including 5, has no editor and gives nullptr.
        default: return nullptr;
    }
}

}  // namespace vorazo
