// Step 4: the subjects of the selected course, sorted into optional, common
// and not-used subjects, with their settings.
#pragma once

#include "grupos/editors/asigcur_logica.h"
#include "grupos/editors/ventana_lista.h"

#include <memory>

class QSplitter;
class QTextEdit;

namespace vorazo {

class TAsigCurForm : public editores::VentanaLista {
    Q_OBJECT
public:
    TAsigCurForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas = nullptr);
    ~TAsigCurForm() override;

    widgets::RejillaDatos* DBGridAsigCurOpt = nullptr;
    widgets::RejillaDatos* DBGridAsigCurCom = nullptr;
    widgets::RejillaDatos* DBGridAsigCurNoUs = nullptr;
    QSplitter* SplitVert = nullptr;
    QSplitter* SplitNomAsg = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    dbase::Cursor& TAsigCurOpt() { return logica_->optativas(); }
    dbase::Cursor& TAsigCurCom() { return logica_->comunes(); }
    dbase::Cursor& TAsigCurNoUs() { return logica_->noUsadas(); }
    editores::LogicaAsigCur& logica() { return *logica_; }

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    void propagaBloque(const std::string& campo, long long bloque, bool cuenta, int nasalum);
    bool anchoPuesto_ = false;
    std::unique_ptr<editores::LogicaAsigCur> logica_;
};

extern TAsigCurForm* AsigCurForm;

}  // namespace vorazo
