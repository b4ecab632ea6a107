// Step 24: the student listings. The options dialog, then the plain listing
// or the one split by groups, shown in the print preview.
#pragma once

#include "grupos/editors/informe.h"
#include "grupos/editors/listados_logica.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

#include <QWidget>

namespace vorazo {

// Shows "Configurar listado"; on OK builds the chosen listing for the
// selected course and opens its print preview, or tells the user when there
// are no students to list. Cancelled: nothing. Everything it creates is
// freed before it returns. Errors of the data layer are thrown.
void MuestraListados(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos);

namespace editores {

// What the two listing windows share. They are never shown: each holds its
// report `QR`, built when the window is created from the options of the
// dialog `SelecListadosForm`, which must exist by then.
class VentanaListado : public QWidget {
    Q_OBJECT
public:
    const OpcionesListado& opciones() const { return opciones_; }
    const DatosListado& datos() const { return datos_; }
    const std::string& LabelTitulo() const { return datos_.titulo; }

    // The subjects column of a row, and whether the row prints.
    std::string CalcFields(const AlumnoListado& a) const { return TextoAsigs(a, opciones_.mostrarAsig); }
    bool QRBand2BeforePrint(const AlumnoListado& a) const { return FilaSeImprime(opciones_, a); }

    informe::Informe QR;

protected:
    VentanaListado(QWidget* owner, const EstadoAsistente& estado, bool porGrupos);

private:
    OpcionesListado opciones_;
    DatosListado datos_;
};

}  // namespace editores

}  // namespace vorazo
