// The subtype editor "Edición de tipos en grupos": the working subtypes
// (TIPOS2) of the course, one description at a time, every column editable,
// the subjects chosen from the course's subjects. Rows can be added and
// deleted. Modal; the types window recomputes after it closes.
#pragma once

#include "dbase/dbase.h"
#include "grupos/types/editores_tipos.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorazo {

class TEdiTiposForm2 : public editores_tipos::EditorTipos {
    Q_OBJECT
public:
    // Shows the subtypes with the description `descripcion` (the ASIGS of the
    // types window's current subtype row) of the course `tnc`.
    TEdiTiposForm2(QWidget* owner, const std::filesystem::path& dirDatos, const std::string& tnc,
                   const std::string& descripcion);
    ~TEdiTiposForm2() override;

    QComboBox* CBBloques = nullptr;
    dbase::Cursor* wwTableTipos() const { return tipos_.get(); }
    dbase::Cursor* wwTableAsigcur() const { return asigcur_.get(); }
    // The description given to rows created in the editor.
    const std::string& descripcionActual() const { return descripcion_; }

    void CBBloquesChange(const QString& texto);
    void FormDestroy();
    void wwTableTiposNewRecord(dbase::Cursor& fila);

private:
    dbase::Cursor* tablaEditada() const override { return tipos_.get(); }

    std::unique_ptr<dbase::Cursor> tipos_, asigcur_;
    std::filesystem::path dir_;
    std::string tnc_, descripcion_;
};

extern TEdiTiposForm2* EdiTiposForm2;

}  // namespace vorazo
