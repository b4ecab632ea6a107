#include "grupos/editors/listas.h"

#include "grupos/shell/estado.h"

#include <QVBoxLayout>
#include <QSplitter>

namespace vorazo {

TNomAsgForm* NomAsgForm = nullptr;
TProfesForm* ProfesForm = nullptr;
TAulasForm* AulasForm = nullptr;
TGrupForm* GrupForm = nullptr;

namespace editores {

VentanaListaSimple::VentanaListaSimple(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas, Diseno d)
    : VentanaLista(owner, estado, menuLineas, 2000) {
    setWindowTitle(d.titulo);
    resize(d.ancho, d.alto);
    logica_ = std::make_unique<LogicaLista>(estado.DirDatos, d.tabla, estado,
                                            d.grupos ? LogicaLista::Tipo::Grupos : LogicaLista::Tipo::Numerada);
    logica_->abre();

    rejilla_ = nuevaRejilla(this, d.rejilla);
    if (d.grupos)
        for (auto& c : d.columnas) c.soloLectura = true;
    rejilla_->setColumnas(std::move(d.columnas));
    rejilla_->setLineasTitulo(1);
    rejilla_->setTitulosCentrados(false);
    widgets::EventosTabla ev;
    if (!d.grupos) ev.nuevoRegistro = [this](dbase::Cursor&) { logica_->nuevoRegistro(); };
    enlaza(rejilla_, logica_->tabla(), ev);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(divisor(rejilla_, d.ancho - 40), 1);
}

VentanaListaSimple::~VentanaListaSimple() { sueltaRejillas(); }

void VentanaListaSimple::FormActivate() { coloca(false, false); }

void VentanaListaSimple::FormClose() { terminaEdiciones(); }

}  // namespace editores

TNomAsgForm::TNomAsgForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas)
    : VentanaListaSimple(owner, estado, menuLineas,
                         {"Nombres de asignaturas", 500, 501, "NomAsg", "DBGridNomAsg",
                          {editores::columna("N", 3, "Nº"),
                           editores::columna("ABREV", 5, "Abrev."),
                           editores::columna("ABREV8", 10, "Abrev. larga"),
                           editores::columna("NOMBRE", 39, "Nombre")},
                          false}) {
    DBGridNomAsg = rejilla_;
    NomAsgForm = this;
}
TNomAsgForm::~TNomAsgForm() {
    if (NomAsgForm == this) NomAsgForm = nullptr;
}

TProfesForm::TProfesForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas)
    : VentanaListaSimple(owner, estado, menuLineas,
                         {"Profesores", 617, 345, "prof", "DBGridProfes",
                          {editores::columna("N", 3, "Nº"),
                           editores::columna("ABREV", 5, "Abrev."),
                           editores::columna("NOMBRE", 39, "Nombre"),
                           editores::columna("DEPART", 32, "DEPART")},
                          false}) {
    DBGridProfes = rejilla_;
    ProfesForm = this;
}
TProfesForm::~TProfesForm() {
    if (ProfesForm == this) ProfesForm = nullptr;
}

TAulasForm::TAulasForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas)
    : VentanaListaSimple(owner, estado, menuLineas,
                         {"Aulas", 400, 480, "aulas", "DBGridNomAsg",
                          {editores::columna("N", 3, "Nº"),
                           editores::columna("ABREV", 4, "Abrev"),
                           editores::columna("NOMBRE", 39, "Nombre"),
                           editores::columna("EDIFICIO", 6, "Edificio")},
                          false}) {
    DBGridNomAsg = rejilla_;
    AulasForm = this;
}
TAulasForm::~TAulasForm() {
    if (AulasForm == this) AulasForm = nullptr;
}

TGrupForm::TGrupForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas)
    : VentanaListaSimple(owner, estado, menuLineas,
                         {"Vorazo", 400, 480, "grupos", "DBGridGrupos",
                          {editores::columna("N", 3, "Nº"),
                           editores::columna("ABREV", 5, "Abrev"),
                           editores::columna("TURNO", 5, "Turno"),
                           editores::columna("NIVEL", 5, "Nivel"),
                           editores::columna("CURSO", 5, "Curso"),
                           editores::columna("GRUPO", 4, "Grupo")},
                          true}) {
    DBGridGrupos = rejilla_;
    GrupForm = this;
}
TGrupForm::~TGrupForm() {
    if (GrupForm == this) GrupForm = nullptr;
}

}  // namespace vorazo
