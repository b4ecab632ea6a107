// The plain student listing: the course's students in name order.
#pragma once

#include "grupos/editors/listados.h"

namespace vorazo {

class TListadosForm : public editores::VentanaListado {
    Q_OBJECT
public:
    TListadosForm(QWidget* owner, const EstadoAsistente& estado);
    ~TListadosForm() override;

    std::string TAlumCalcFields(const AlumnoListado& a) const { return CalcFields(a); }
};

extern TListadosForm* ListadosForm;

}  // namespace vorazo
