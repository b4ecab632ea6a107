// Steps 20 to 23: the plain lists of subject names, teachers, groups and rooms.
#pragma once

#include "grupos/editors/listas_logica.h"
#include "grupos/editors/ventana_lista.h"

#include <memory>

// Only a pointer to the splitter is held, so a forward declaration is enough.
class QSplitter;

namespace vorazo {

namespace editores {

// One editable list under the splitter; the four windows differ only in
// their table, columns and sizes.
class VentanaListaSimple : public VentanaLista {
    Q_OBJECT
public:
    ~VentanaListaSimple() override;
    // The reference is to the cursor that logica_ holds at the time; for the group list, abre
    // creates that cursor anew.
    dbase::Cursor& tabla() { return logica_->tabla(); }
    widgets::RejillaDatos* rejilla() const { return rejilla_; }

protected:
    // The window's width and height in pixels for resize, the table name that LogicaLista opens in
    // the data directory, the grid's name for nuevaRejilla, and the grid's columns, which are
    // moved into the grid.
    struct Diseno {
        const char* titulo;
        int ancho, alto;
        const char* tabla;
        const char* rejilla;
        std::vector<widgets::ColumnaRejilla> columnas;
        bool grupos = false;  // the group list: rebuilt when opened, cells read-only, no numbering
    };
    VentanaListaSimple(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas, Diseno diseno);

    void FormActivate() override;
    void FormClose() override;

    // Set in the constructor and used by every later step; the subclasses copy it into their
    // published grid pointer.
    widgets::RejillaDatos* rejilla_ = nullptr;
    QSplitter* divisor_ = nullptr;
    // Keeps the widening in FormActivate to the first activation, so a width the user later sets
    // is not overridden.
    bool anchoPuesto_ = false;
    // Owns the list's cursor and its event link; it is created in the constructor before the grid
    // is bound.
    std::unique_ptr<LogicaLista> logica_;
};

}  // namespace editores

class TNomAsgForm : public editores::VentanaListaSimple {
    Q_OBJECT
public:
    TNomAsgForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas = nullptr);
    ~TNomAsgForm() override;
    // The same grid as rejilla_, published under its own name.
    widgets::RejillaDatos* DBGridNomAsg = nullptr;
    dbase::Cursor& TNomAsg() { return tabla(); }
};

class TProfesForm : public editores::VentanaListaSimple {
    Q_OBJECT
public:
    TProfesForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas = nullptr);
    ~TProfesForm() override;
    widgets::RejillaDatos* DBGridProfes = nullptr;
    dbase::Cursor& TProf() { return tabla(); }
};

class TAulasForm : public editores::VentanaListaSimple {
    Q_OBJECT
public:
    TAulasForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas = nullptr);
    ~TAulasForm() override;
    widgets::RejillaDatos* DBGridNomAsg = nullptr;
    dbase::Cursor& TAulas() { return tabla(); }
};

class TGrupForm : public editores::VentanaListaSimple {
    Q_OBJECT
public:
    TGrupForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas = nullptr);
    ~TGrupForm() override;
    widgets::RejillaDatos* DBGridGrupos = nullptr;
    dbase::Cursor& TGrupos() { return tabla(); }
};

// Each points to its live window or is null; they are set by the constructors and cleared by the
// destructors.
extern TNomAsgForm* NomAsgForm;
extern TProfesForm* ProfesForm;
extern TAulasForm* AulasForm;
extern TGrupForm* GrupForm;

}  // namespace vorazo
