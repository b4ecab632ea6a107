#include "grupos/editors/ventanas_editores.h"

#include "grupos/editors/alumnos.h"
#include "grupos/editors/asigcur.h"
#include "grupos/editors/cursos.h"
#include "grupos/editors/listas.h"
#include "grupos/shell/controla.h"

namespace vorazo {

QWidget* CreaVentanaPaso(int paso, TControlaForm* owner) {
    EstadoAsistente& e = owner->estado();
    QMenu* menu = owner->PopupMenu1;
    switch (paso) {
        case 2: return new TCursosForm(owner, e, menu);
        case 3:
        case 6: {
            auto* alum = new TAlumForm(owner, e, menu);
            if (!alum->soloLectura().empty())
                owner->dialogos().atencion(alum->soloLectura() +
                                           ".\n\nLos alumnos se muestran sin poder modificarlos. Repare la tabla "
                                           "o abra otra carpeta de datos para trabajar con ellos.");
            return alum;
        }
        case 4: return new TAsigCurForm(owner, e, menu);
        case 20: return new TNomAsgForm(owner, e, menu);
        case 21: return new TProfesForm(owner, e, menu);
        case 22: return new TGrupForm(owner, e, menu);
        case 23: return new TAulasForm(owner, e, menu);
        default: return nullptr;
    }
}

}  // namespace vorazo
