// Export to the exchange folder: the dialog "Exportar" of step 7.
#pragma once

#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

#include <QDialog>

#include <filesystem>
#include <string>

class QPushButton;
class QTextEdit;
class QWidget;

namespace widgets {
class PanelGradiente;
}

namespace vorazo {

// Shows the modal dialog; returns when it closes.
void MuestraExportar(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos);

// The work of "&Exportar" on the open data folder and the exchange folder,
// with the hourglass shown. Errors are thrown as dbase::Error. When some
// exchange table cannot hold a letter of the data, the user is asked first;
// false when he declines and nothing was written.
bool Exporta(const EstadoAsistente& estado, Dialogos& dialogos);

// Before an export: the exchange tables, fields and rows whose values hold
// letters the table's code page lacks (they would be stored as '?'), worded
// for the user with a count and a few examples per field; "" when every value
// fits. Reads only.
std::string LetrasQueNoCaben(const std::filesystem::path& dirDatos, const std::filesystem::path& intercambio);

// The same between two given folders: rebuilds GRUPOS, brings the exchange
// tables up to date (subject names, courses and hours, groups, teachers,
// rooms, students) and copies TIPGRUP and CONEX with their index files there.
// A missing exchange folder is an error, found before anything changes.
void ExportaTablas(const std::filesystem::path& dirDatos, const std::filesystem::path& intercambio);

class TExportarForm : public QDialog {
    Q_OBJECT
public:
    TExportarForm(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos);

    widgets::PanelGradiente* Draw3D1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancelar = nullptr;

public slots:
    void BOKClick();

private:
    EstadoAsistente& estado_;
    Dialogos& dialogos_;
};

}  // namespace vorazo
