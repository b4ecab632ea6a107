/*
 * Maps a step number of the main window's assistant to the editor window for that step, each built
 * on the owner's EstadoAsistente and its line menu. Every window passes through
 * avisaSiSoloLectura, which shows an attention dialog when the window reports read-only rows,
 * giving the engine's reason and what is shown, and then returns the window in either case.
 */
#include "grupos/editors/ventanas_editores.h"

#include "grupos/editors/alumnos.h"
#include "grupos/editors/asigcur.h"
#include "grupos/editors/cursos.h"
#include "grupos/editors/listas.h"
#include "grupos/shell/controla.h"

namespace vorazo {

namespace {

// A window opened on a damaged table tells the user why its rows cannot be
// changed: the engine's reason, then what is shown.
QWidget* avisaSiSoloLectura(TControlaForm* owner, editores::VentanaLista* v, const char* queSeMuestra) {
    // soloLectura() is empty when the rows can be changed; otherwise the reason is joined to the
    // explanation with a full stop and a blank line.
    if (!v->soloLectura().empty())
        owner->dialogos().atencion(v->soloLectura() + ".\n\n" + queSeMuestra);
    // The window is returned whether or not the notice was shown, so the caller opens it in both
    // cases.
    return v;
}

}  // namespace

QWidget* CreaVentanaPaso(int paso, TControlaForm* owner) {
    EstadoAsistente& e = owner->estado();
    QMenu* menu = owner->PopupMenu1;
    switch (paso) {
        case 2:
            return avisaSiSoloLectura(owner, new TCursosForm(owner, e, menu),
                                      "Los cursos se muestran sin poder modificarlos. Repare la tabla o abra otra "
                                      "carpeta de datos para trabajar con ellos.");
        // Steps 3 and 6 both open the student editor.
        case 3:
        case 6:
            return avisaSiSoloLectura(owner, new TAlumForm(owner, e, menu),
                                      "Los alumnos se muestran sin poder modificarlos. Repare la tabla o abra otra "
                                      "carpeta de datos para trabajar con ellos.");
        case 4:
            return avisaSiSoloLectura(owner, new TAsigCurForm(owner, e, menu),
                                      "Las asignaturas del curso se muestran sin poder modificarlas. Repare la tabla "
                                      "o abra otra carpeta de datos para trabajar con ellas.");
        case 20:
            return avisaSiSoloLectura(owner, new TNomAsgForm(owner, e, menu),
                                      "Los nombres de asignaturas se muestran sin poder modificarlos. Repare la tabla "
                                      "o abra otra carpeta de datos para trabajar con ellos.");
        case 21:
            return avisaSiSoloLectura(owner, new TProfesForm(owner, e, menu),
                                      "Los profesores se muestran sin poder modificarlos. Repare la tabla o abra otra "
                                      "carpeta de datos para trabajar con ellos.");
        case 22:
            return avisaSiSoloLectura(owner, new TGrupForm(owner, e, menu),
                                      "Los grupos se muestran sin poder modificarlos. Repare la tabla o abra otra "
                                      "carpeta de datos para trabajar con ellos.");
        case 23:
            return avisaSiSoloLectura(owner, new TAulasForm(owner, e, menu),
                                      "Las aulas se muestran sin poder modificarlas. Repare la tabla o abra otra "
                                      "carpeta de datos para trabajar con ellas.");
        // Any other step has no editor window here, and the caller gets nullptr.
        default: return nullptr;
    }
}

}  // namespace vorazo
