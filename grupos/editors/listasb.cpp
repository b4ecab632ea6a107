/*
 * Builds the group-split listing window and points ListadosbForm at it; the destructor clears that
 * pointer only while it still names this window.
 */
#include "grupos/editors/listasb.h"

namespace vorazo {

TListadosbForm* ListadosbForm = nullptr;

TListadosbForm::TListadosbForm(QWidget* owner, const EstadoAsistente& estado)
    : editores::VentanaListado(owner, estado, true) {
    ListadosbForm = this;
}

TListadosbForm::~TListadosbForm() {
    if (ListadosbForm == this) ListadosbForm = nullptr;
}

}  // namespace vorazo
