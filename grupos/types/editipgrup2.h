// The group-subtype editor "Edición de tipos en grupos": the working group
// subtypes (TIPGRUP2) of the course, group by group, with the division and
// the connection code of each subject slot editable. Rows can be deleted, not
// added. Modal; the types window recomputes after it closes.
#pragma once

#include "dbase/dbase.h"
#include "grupos/types/editores_tipos.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorazo {

class TEdiTipGrupForm2 : public editores_tipos::EditorTipos {
    Q_OBJECT
public:
    // Shows the rows of `grupo` (the group of the types window's current
    // group-subtype row).
    TEdiTipGrupForm2(QWidget* owner, const std::filesystem::path& dirDatos, const std::string& grupo);
    ~TEdiTipGrupForm2() override;

    QComboBox* CBGrupos = nullptr;
    dbase::Cursor* wwTableTipGrup() const { return tabla_.get(); }

    void CBGruposChange(const QString& texto);

private:
    dbase::Cursor* tablaEditada() const override { return tabla_.get(); }

    std::unique_ptr<dbase::Cursor> tabla_;
};

extern TEdiTipGrupForm2* EdiTipGrupForm2;

}  // namespace vorazo
