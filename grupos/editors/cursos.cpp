/*
 * Shows the course list in a single grid bound to the CURSOS cursor of LogicaCursos, with the
 * grid's new-record and before-post hooks forwarded to that logic. The constructor opens the
 * logic, which renumbers and positions the table, before the grid is bound. The title shows the
 * previously selected course on activation and then follows the row under the cursor. On closing,
 * the logic writes that row into the shared state as the selected course.
 */
#include "grupos/editors/cursos.h"

#include "grupos/servicios/estado.h"

#include <QVBoxLayout>
#include <QSplitter>
#include <QTextEdit>

namespace vorazo {

// Set by the constructor. The destructor clears it only if it still points to that window.
TCursosForm* CursosForm = nullptr;

TCursosForm::TCursosForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas)
    : VentanaLista(owner, estado, menuLineas, 2003) {
    setWindowTitle("Cursos");
    resize(587, 429);
    logica_ = std::make_unique<editores::LogicaCursos>(estado.DirDatos, estado);
    // The logic is opened before the grid is bound. A non-empty reason is stored as the read-only
    // reason.
    soloLectura_ = logica_->abre();

    DBGridCursos = nuevaRejilla(this, "DBGridCursos");
    std::vector<widgets::ColumnaRejilla> cols = {
        editores::columna("N", 3, "Nº", {}, true),
        editores::columna("ABREV", 7, "Abrev."),
        editores::columna("TURNO", 5, "Turno"),
        editores::columna("NIVEL", 7, "Nivel"),
        editores::columna("CURSO", 6, "Curso"),
        editores::columna("NGRUP", 6, "Num. de~grupos"),
        editores::columna("MAXALUM", 10, "Max. Alum~por grupo"),
    };
    // Thirty per-group capacity columns are added, NMAXAL1 to NMAXAL30, headed G1 to G30.
    for (int n = 1; n <= 30; ++n)
        cols.push_back(editores::columna("NMAXAL" + std::to_string(n), 3, QString("G%1").arg(n),
                        "Número máximo de alumnos en cada grupo"));
    DBGridCursos->setColumnas(std::move(cols));
    DBGridCursos->setLineasTitulo(2);
    DBGridCursos->setTitulosCentrados(true);
    widgets::EventosTabla ev;
    ev.nuevoRegistro = [this](dbase::Cursor&) { logica_->nuevoRegistro(); };
    ev.antesDeGrabar = [this](dbase::Cursor&) { logica_->antesDePost(); };
    enlaza(DBGridCursos, logica_->tabla(), ev);
    // Each row change retitles the window with that row's TNC.
    connect(DBGridCursos, &widgets::RejillaDatos::filaCambiada, this, [this] { DBGridCursosRowChanged(); });

    RichEdit1 = textoAyuda(this, {"Seleccione el curso en el que quiere organizar los grupos.",
                                  "Si alguna de la abreviaturas está repetida, debe cambiarla.", "",
                                  "En esta pantalla y en todas las listas análogas, dispone de ",
                                  "un menú contextual que permite borrar e insertar líneas.", "",
                                  "Continue pulsando \"Anterior\", \"Siguiente\" o \"Ir a ...\"."});
    auto* Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFixedHeight(122);
    auto* lp = new QVBoxLayout(Panel2);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(RichEdit1);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(divisor(DBGridCursos, 456), 1);
    l->addWidget(Panel2);
    CursosForm = this;
}

TCursosForm::~TCursosForm() {
    sueltaRejillas();
    if (CursosForm == this) CursosForm = nullptr;
}

void TCursosForm::FormActivate() {
    setWindowTitle(QString::fromStdString(logica_->tituloActivacion()));
    // Shows the course selected before this visit until the row changes.
    coloca(true, false);
}

void TCursosForm::DBGridCursosRowChanged() { setWindowTitle(QString::fromStdString(logica_->tituloFila())); }

// Hands the row under the cursor to the shared state as the selected course.
void TCursosForm::FormClose() { logica_->cierra(); }

}  // namespace vorazo
