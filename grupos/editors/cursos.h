// Step 2: the course list. Closing it makes the row under the cursor the
// selected course.
#pragma once

#include "grupos/editors/cursos_logica.h"
#include "grupos/editors/ventana_lista.h"

#include <memory>

class QTextEdit;

namespace vorazo {

class TCursosForm : public editores::VentanaLista {
    Q_OBJECT
public:
    TCursosForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas = nullptr);
    ~TCursosForm() override;

    widgets::RejillaDatos* DBGridCursos = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    dbase::Cursor& TCursos() { return logica_->tabla(); }
    editores::LogicaCursos& logica() { return *logica_; }

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    void DBGridCursosRowChanged();
    std::unique_ptr<editores::LogicaCursos> logica_;
};

extern TCursosForm* CursosForm;

}  // namespace vorazo
