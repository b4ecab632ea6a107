// Step 1: the data dialog "Datos" and the folder chooser "Seleccionar datos".
#pragma once

#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

#include <QDialog>

#include <filesystem>

class QListWidget;
class QPushButton;
class QTextEdit;

namespace widgets {
class PanelGradiente;
}

namespace vorazo {

class TSelecDatosForm : public QDialog {
    Q_OBJECT
public:
    // Lists the data folders of the program folder, with `abierta` (the open
    // data folder) highlighted when it is listed, else the first line: the
    // line that carries the focus frame is the one OK takes.
    TSelecDatosForm(QWidget* owner, const std::filesystem::path& dirPrograma,
                    const std::filesystem::path& abierta = {});
    void BOKClick();

    widgets::PanelGradiente* Draw3D1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
};

class TDatosForm : public QDialog {
    Q_OBJECT
public:
    TDatosForm(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos);

    // Both buttons close the dialog with OK once their work is done, also
    // when it ended in an error.
    void BSelecClick();
    void BImportarClick();
    void FormActivate();

    widgets::PanelGradiente* Draw3D1 = nullptr;
    QPushButton* BSelec = nullptr;
    QPushButton* BImportar = nullptr;
    QPushButton* BSalir = nullptr;
    QTextEdit* RichEdit1 = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    EstadoAsistente& estado_;
    Dialogos& dialogos_;
};

extern TDatosForm* DatosForm;
extern TSelecDatosForm* SelecDatosForm;

}  // namespace vorazo
