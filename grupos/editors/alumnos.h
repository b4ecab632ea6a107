// Steps 3 and 6: the students of the selected course, with the four bulk
// actions on their groups, divisions and excluded flags.
#pragma once

#include "grupos/editors/alumnos_logica.h"
#include "grupos/editors/ventana_lista.h"

#include <memory>
#include <string>

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace vorazo {

class TAlumForm : public editores::VentanaLista {
    Q_OBJECT
public:
    TAlumForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas = nullptr);
    ~TAlumForm() override;

    widgets::RejillaDatos* DBGridAlum = nullptr;
    QPushButton* BLimpiarGyD = nullptr;
    QPushButton* BLimpiarAnular = nullptr;
    QPushButton* BInvertirAnular = nullptr;
    QPushButton* BAnular = nullptr;
    QLineEdit* EdAsig = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    dbase::Cursor& TAlum() { return logica_->tabla(); }
    editores::LogicaAlumnos& logica() { return *logica_; }

    void BLimpiarGyDClick();
    void BLimpiarAnularClick();
    void BInvertirAnularClick();
    void BAnularClick();
    void DBGridAlumTitleButtonClick(const QString& campo);

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    // Runs a bulk action with the grid held still, then shows the first row.
    template <class F>
    void accionMasiva(F&& accion);
    std::unique_ptr<editores::LogicaAlumnos> logica_;
};

extern TAlumForm* AlumForm;

}  // namespace vorazo
