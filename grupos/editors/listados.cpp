/*
 * Builds the listing windows and runs the listing step. The options dialog comes first, and its
 * split checkbox chooses the window. Creating the window copies the dialog's options, reads the
 * course's students and builds the report. The report then opens in the print preview.
 */
#include "grupos/editors/listados.h"

#include "grupos/editors/informe_listados.h"
#include "grupos/editors/listado_simple.h"
#include "grupos/editors/listasb.h"
#include "grupos/editors/selec_listado.h"
#include "grupos/servicios/aplicacion.h"

#include <QCheckBox>

#include <memory>
#include <stdexcept>

namespace vorazo {

namespace editores {

VentanaListado::VentanaListado(QWidget* owner, const EstadoAsistente& estado, bool porGrupos)
    : QWidget(owner, Qt::Window) {
    // The options are read from the dialog's global, so a listing window cannot be built without
    // the dialog in place.
    if (!SelecListadosForm) throw std::logic_error("El listado necesita el diálogo de opciones abierto");
    opciones_ = SelecListadosForm->opciones();
    // The mode comes from the subclass that builds the window, overriding whatever the dialog's
    // options held.
    opciones_.separarGrupos = porGrupos;
    datos_ = ConstruyeListado(estado.TNCSel, opciones_, LeeAlumnosListado(estado.DirDatos, estado.TNCSel, opciones_));
    QR = InformeListado(datos_);
}

}  // namespace editores

void MuestraListados(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos) {
    // Both window globals are cleared before either window can be built.
    ListadosForm = nullptr;
    ListadosbForm = nullptr;
    // Freed in reverse order: the listing window, then the dialog.
    std::unique_ptr<TSelecListadosForm> opciones(new TSelecListadosForm(owner));
    if (EjecutaModal(*opciones) != QDialog::Accepted) return;

    std::unique_ptr<editores::VentanaListado> listado;
    {
        // The wait cursor covers only reading the table and building the report.
        CursorEspera espera;
        if (opciones->CBSepararGrupos->isChecked())
            listado.reset(new TListadosbForm(owner, estado));
        else
            listado.reset(new TListadosForm(owner, estado));
    }
    // sinDatos is set only when the read gave no row. If every row is filtered out, the preview
    // still opens, with nothing under the title.
    if (listado->datos().sinDatos) {
        dialogos.atencion(AvisoListadoVacio(estado.TNCSel, listado->opciones()));
        return;
    }
    listado->QR.previsualiza(owner);
}

}  // namespace vorazo
