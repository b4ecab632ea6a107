// The wait window shown around long recomputations ("Un momento, por favor").
#pragma once

#include <QDialog>

class QLabel;

namespace widgets {
class PanelGradiente;
}

namespace vorazo {

class TEsperaForm : public QDialog {
    Q_OBJECT
public:
    explicit TEsperaForm(QWidget* owner);
    widgets::PanelGradiente* Draw3D1 = nullptr;
    QLabel* Texto = nullptr;  // the caller sets its text before showing the window
};

extern TEsperaForm* EsperaForm;

}  // namespace vorazo
