// The subtype editor "Edición de tipos en grupos": the working subtypes
// (TIPOS2) of the course, one description at a time, every column editable,
// the subjects chosen from the course's subjects. Rows can be added and
// deleted. Modal; the types window recomputes after it closes.
#pragma once

#include "dbase/dbase.h"

#include <QDialog>
#include <QRect>

#include <filesystem>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace widgets {
class RejillaDatos;
}

namespace vorazo {

class TEdiTiposForm2 : public QDialog {
    Q_OBJECT
public:
    // Shows the subtypes with the description `descripcion` (the ASIGS of the
    // types window's current subtype row) of the course `tnc`.
    TEdiTiposForm2(QWidget* owner, const std::filesystem::path& dirDatos, const std::string& tnc,
                   const std::string& descripcion);
    ~TEdiTiposForm2() override;

    void ponColocacion(const QRect& r) { colocacion_ = r; }

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* CBBloques = nullptr;
    QPushButton* BCerrar = nullptr;
    widgets::RejillaDatos* wwDBGridTipGrup = nullptr;
    dbase::Cursor* wwTableTipos() const { return tipos_.get(); }
    dbase::Cursor* wwTableAsigcur() const { return asigcur_.get(); }
    // The description given to rows created in the editor.
    const std::string& descripcionActual() const { return descripcion_; }

    void FormActivate();
    void CBBloquesChange(const QString& texto);
    void SpeedButton1Click();
    void FormClose();
    void FormDestroy();
    void wwTableTiposNewRecord(dbase::Cursor& fila);

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<dbase::Cursor> tipos_, asigcur_;
    std::filesystem::path dir_;
    std::string tnc_, descripcion_;
    QRect colocacion_;
};

extern TEdiTiposForm2* EdiTiposForm2;

}  // namespace vorazo
