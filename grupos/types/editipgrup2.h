// The group-subtype editor "Edición de tipos en grupos": the working group
// subtypes (TIPGRUP2) of the course, group by group, with the division and
// the connection code of each subject slot editable. Rows can be deleted, not
// added. Modal; the types window recomputes after it closes.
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

class TEdiTipGrupForm2 : public QDialog {
    Q_OBJECT
public:
    // Shows the rows of `grupo` (the group of the types window's current
    // group-subtype row).
    TEdiTipGrupForm2(QWidget* owner, const std::filesystem::path& dirDatos, const std::string& grupo);
    ~TEdiTipGrupForm2() override;

    // Where FormActivate puts the window (outer frame), over the upper part
    // of the types window.
    void ponColocacion(const QRect& r) { colocacion_ = r; }

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* CBGrupos = nullptr;
    QPushButton* BCerrar = nullptr;
    widgets::RejillaDatos* wwDBGridTipGrup = nullptr;
    dbase::Cursor* wwTableTipGrup() const { return tabla_.get(); }

    void FormActivate();
    void CBGruposChange(const QString& texto);
    void SpeedButton1Click();
    void FormClose();

    void done(int r) override;  // every way out posts the row being edited

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<dbase::Cursor> tabla_;
    QRect colocacion_;
};

extern TEdiTipGrupForm2* EdiTipGrupForm2;

}  // namespace vorazo
