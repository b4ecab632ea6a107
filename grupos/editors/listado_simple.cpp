/*
 * Publishes the plain listing window in ListadosForm while it lives. The destructor clears the
 * global only if it still points to this window.
 */
#include "grupos/editors/listado_simple.h"

namespace vorazo {

TListadosForm* ListadosForm = nullptr;

TListadosForm::TListadosForm(QWidget* owner, const EstadoAsistente& estado)
    : editores::VentanaListado(owner, estado, false) {
    ListadosForm = this;
}

TListadosForm::~TListadosForm() {
    if (ListadosForm == this) ListadosForm = nullptr;
}

}  // namespace vorazo
