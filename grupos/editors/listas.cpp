/*
 * Builds the four simple list windows (subject names, teachers, rooms, groups) from one shared
 * class driven by a Diseno. The Diseno holds the window size, the table, the grid's name and its
 * columns. VentanaListaSimple opens the table through a LogicaLista, binds a grid to it inside a
 * splitter, and on its first activation widens itself to fit the columns. Each concrete window
 * also publishes itself and its grid through globals, which its destructor clears only when they
 * still point to it.
 */
#include "grupos/editors/listas.h"

#include "grupos/servicios/estado.h"

#include <QVBoxLayout>
#include <QScreen>
#include <QSplitter>

#include <algorithm>

namespace vorazo {

// Each is null while its window does not exist.
TNomAsgForm* NomAsgForm = nullptr;
TProfesForm* ProfesForm = nullptr;
TAulasForm* AulasForm = nullptr;
TGrupForm* GrupForm = nullptr;

namespace editores {

VentanaListaSimple::VentanaListaSimple(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas, Diseno d)
    : VentanaLista(owner, estado, menuLineas, 2000) {
    setWindowTitle(d.titulo);
    resize(d.ancho, d.alto);
    // The group list is rebuilt from the data each time it is opened; the others are renumbered by
    // ABREV.
    logica_ = std::make_unique<LogicaLista>(estado.DirDatos, d.tabla, estado,
                                            d.grupos ? LogicaLista::Tipo::Grupos : LogicaLista::Tipo::Numerada);
    // abre returns the error text when the table could not be renumbered or rebuilt, and an empty
    // text otherwise.
    soloLectura_ = logica_->abre();

    rejilla_ = nuevaRejilla(this, d.rejilla);
    if (d.grupos)
        for (auto& c : d.columnas) c.soloLectura = true;
    rejilla_->setColumnas(std::move(d.columnas));
    rejilla_->setLineasTitulo(1);
    rejilla_->setTitulosCentrados(false);
    widgets::EventosTabla ev;
    // Only numbered lists set N on a new grid row. The group list has no handler, because its rows
    // come only from the rebuild.
    if (!d.grupos) ev.nuevoRegistro = [this](dbase::Cursor&) { logica_->nuevoRegistro(); };
    enlaza(rejilla_, logica_->tabla(), ev);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    divisor_ = divisor(rejilla_, d.ancho - 40);
    l->addWidget(divisor_, 1);
}

VentanaListaSimple::~VentanaListaSimple() { sueltaRejillas(); }

void VentanaListaSimple::FormActivate() {
    // Runs once. Example: a grid needing 600 px and a 5 px handle give max(width, 645), capped at
    // the screen's width. The splitter then gets 600 px for the grid and 40 for the empty section.
    if (!anchoPuesto_) {
        // At first as wide as every column of the list needs beside the empty
        // section (the design's width is a floor), within the screen.
        anchoPuesto_ = true;
        ensurePolished();
        constexpr int kDerecha = 40;
        const int rejilla = rejilla_->tamanoPara(1).width();
        int ancho = std::max(width(), rejilla + kDerecha + divisor_->handleWidth());
        if (const QScreen* s = screen()) ancho = std::min(ancho, s->geometry().width());
        resize(ancho, height());
        divisor_->setSizes({ancho - kDerecha - divisor_->handleWidth(), kDerecha});
    }
    // coloca runs on every activation, not just the first.
    coloca(false, false);
}

// Pending edits of the grid are ended before the window closes.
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
    // The grid is published under the name the rest of the program uses for it.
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
