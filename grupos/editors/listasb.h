// The student listing split by groups: by group and then name, one group
// per page with its header on every page of the group.
#pragma once

#include "grupos/editors/listados.h"

namespace vorazo {

class TListadosbForm : public editores::VentanaListado {
    Q_OBJECT
public:
    TListadosbForm(QWidget* owner, const EstadoAsistente& estado);
    ~TListadosbForm() override;

    std::string QueryAlumCalcFields(const AlumnoListado& a) const { return CalcFields(a); }
    void QRGroup1AfterPrint() {}
};

extern TListadosbForm* ListadosbForm;

}  // namespace vorazo
