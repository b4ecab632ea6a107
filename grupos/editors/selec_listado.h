// The options dialog "Configurar listado" of the student listings.
#pragma once

#include "grupos/editors/listados_logica.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace widgets {
class PanelGradiente;
}

namespace vorazo {

// Fresh at every use: empty texts, both boxes ticked. There is no cancel
// button; the close box closes it with a result other than OK.
class TSelecListadosForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelecListadosForm(QWidget* owner);
    ~TSelecListadosForm() override;

    // The options as the user left them, texts exactly as typed.
    OpcionesListado opciones() const;

    widgets::PanelGradiente* Draw3D1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditGrup = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditAsig = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EditDiv = nullptr;
    QCheckBox* CBMostrarAsig = nullptr;
    QCheckBox* CBSepararGrupos = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

extern TSelecListadosForm* SelecListadosForm;

}  // namespace vorazo
