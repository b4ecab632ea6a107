/*
 * Builds the students window for the selected course: a bar with four bulk actions and a subject
 * box, a grid over the course's students, and a help footer. All data work goes to LogicaAlumnos,
 * which is created and opened before any widget, so a read-only result from abre() can disable the
 * bar as it is built. The bulk buttons share accionMasiva. A click on a column title asks the
 * logic to reorder and then repaints the header.
 */
#include "grupos/editors/alumnos.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/servicios/colores.h"
#include "grupos/servicios/estado.h"
#include "widgets/panel_gradiente.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vorazo {

// Points at the live window from the end of its constructor until its destructor, and is null
// otherwise.
TAlumForm* AlumForm = nullptr;

namespace {

// Returns a gradient panel parented to padre, so Qt deletes it with its parent; the button bar and
// the help footer both use it.
widgets::PanelGradiente* panel(QWidget* padre) {
    auto* p = new widgets::PanelGradiente(padre);
    p->setColores(ColorWindows(kAzulFondo), ColorWindows(kVerdeDinero));
    return p;
}

}  // namespace

TAlumForm::TAlumForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas)
    : VentanaLista(owner, estado, menuLineas, 2004) {
    resize(800, 517);
    // The logic must exist before the title is set and before the grid is linked, since both read
    // from it.
    logica_ = std::make_unique<editores::LogicaAlumnos>(estado.DirDatos, estado);
    setWindowTitle(QString::fromStdString(logica_->titulo()));
    {
        // The inner braces end the CursorEspera right after abre(), so it covers only opening and
        // renumbering the table.
        CursorEspera espera;
        soloLectura_ = logica_->abre();
    }

    auto* barra = panel(this);
    BLimpiarGyD = new QPushButton("&Limpiar grupos y divisiones", barra);
    BLimpiarAnular = new QPushButton("L&impiar anular", barra);
    BInvertirAnular = new QPushButton("&Invertir anular", barra);
    BAnular = new QPushButton("&Anular alumnos con asignatura ->", barra);
    EdAsig = new QLineEdit(barra);
    EdAsig->setObjectName("EdAsig");
    EdAsig->setFixedWidth(49);
    auto* lb = new QHBoxLayout(barra);
    for (auto* b : {BLimpiarGyD, BLimpiarAnular, BInvertirAnular, BAnular}) lb->addWidget(b);
    lb->addWidget(EdAsig);
    lb->addStretch(1);
    connect(BLimpiarGyD, &QPushButton::clicked, this, &TAlumForm::BLimpiarGyDClick);
    connect(BLimpiarAnular, &QPushButton::clicked, this, &TAlumForm::BLimpiarAnularClick);
    connect(BInvertirAnular, &QPushButton::clicked, this, &TAlumForm::BInvertirAnularClick);
    connect(BAnular, &QPushButton::clicked, this, &TAlumForm::BAnularClick);
    // A non-empty reason from abre() means the table is read-only, so the four buttons and the
    // subject box are disabled.
    if (!soloLectura_.empty())
        for (QWidget* w : std::initializer_list<QWidget*>{BLimpiarGyD, BLimpiarAnular, BInvertirAnular, BAnular, EdAsig})
            w->setEnabled(false);

    DBGridAlum = nuevaRejilla(this, "DBGridAlum");
    std::vector<widgets::ColumnaRejilla> cols = {
        editores::columna("N", 4, "Nº"),
        editores::columna("ANULAR", 5, "Anular"),
        editores::columna("EXPED", 10, "Exped"),
        editores::columna("NOMBRE", 33, "Nombre"),
        editores::columna("OPCION", 3, "Op"),
        editores::columna("REPITE", 4, "Rep"),
        editores::columna("GRUPO", 2, "Gru"),
    };
    // Adds 40 columns after the 7 fixed ones, a subject and its division for each slot 1..20: As1,
    // D, As2, D and so on.
    for (int n = 1; n <= 20; ++n) {
        cols.push_back(editores::columna("ASIG" + std::to_string(n), 5, QString("As%1").arg(n),
                        "Asignaturas y divisiones"));
        cols.push_back(editores::columna("DIV" + std::to_string(n), 2, "D",
                        "Asignaturas y divisiones"));
    }
    DBGridAlum->setColumnas(std::move(cols));
    DBGridAlum->setLineasTitulo(2);
    DBGridAlum->setTitulosCentrados(false);
    // The colour is asked per field, so the title of the field that gives the current order is
    // drawn red.
    DBGridAlum->setCalculaColorTitulo([this](const std::string& campo) {
        return logica_->tituloRojo(campo) ? QColor(Qt::red) : QColor(Qt::black);
    });
    connect(DBGridAlum, &widgets::RejillaDatos::tituloPulsado, this, &TAlumForm::DBGridAlumTitleButtonClick);
    widgets::EventosTabla ev;
    ev.nuevoRegistro = [this](dbase::Cursor&) { logica_->nuevoRegistro(); };
    // The window's table lists ANULAR last, after the slots: so does the
    // deposit of a deleted student.
    ev.ordenCampos = {"N", "EXPED", "NOMBRE", "GRUPO", "TNC", "OPCION", "REPITE"};
    // With the 7 fixed names and ANULAR, the order holds 48 fields, including TNC, which has no
    // grid column.
    for (int n = 1; n <= 20; ++n) {
        ev.ordenCampos.push_back("ASIG" + std::to_string(n));
        ev.ordenCampos.push_back("DIV" + std::to_string(n));
    }
    ev.ordenCampos.push_back("ANULAR");
    enlaza(DBGridAlum, logica_->tabla(), ev);

    auto* pie = panel(this);
    RichEdit1 = textoAyuda(pie, {"Alumnos del curso con el que estamos trabajando.",
                                 "Justo después de importar los datos, sus grupos y divisiones están vacíos.",
                                 "Una vez colocados los alumnos, la columna \"Gru\" muestra el grupo de cada uno y "
                                 "las columnas a la derecha de cada asignatura, sus divisiones.",
                                 "Continue pulsando \"Anterior\", \"Siguiente\" o \"Ir a ...\"."});
    pie->setFixedHeight(96);
    auto* lp = new QVBoxLayout(pie);
    lp->setContentsMargins(4, 4, 4, 4);
    lp->addWidget(RichEdit1);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(barra);
    l->addWidget(divisor(DBGridAlum, 787), 1);
    l->addWidget(pie);
    AlumForm = this;
}

TAlumForm::~TAlumForm() {
    sueltaRejillas();
    // Cleared only if it still points here, so destroying an older window cannot wipe the pointer
    // to a newer one.
    if (AlumForm == this) AlumForm = nullptr;
}

void TAlumForm::FormActivate() { coloca(false, true); }

void TAlumForm::FormClose() { terminaEdiciones(); }

template <class F>
void TAlumForm::accionMasiva(F&& accion) {
    Protege([&] {
        // If a pending grid edit cannot be finished, the whole action stops before the grid is
        // paused.
        if (!DBGridAlum->terminaEdicion()) return;
        CursorEspera espera;
        // Its destructor resumes and refreshes the grid when the lambda is left, whether accion
        // returns or throws, so the grid is not left suspended.
        struct Quieta {
            widgets::RejillaDatos* r;
            ~Quieta() {
                r->reanuda();
                r->refresca();
            }
        } quieta{DBGridAlum};
        DBGridAlum->suspende();
        accion();
    });
}

void TAlumForm::BLimpiarGyDClick() {
    accionMasiva([this] { logica_->limpiarGruposYDivisiones(); });
}

void TAlumForm::BLimpiarAnularClick() {
    accionMasiva([this] { logica_->limpiarAnular(); });
}

void TAlumForm::BInvertirAnularClick() {
    accionMasiva([this] { logica_->invertirAnular(); });
}

void TAlumForm::BAnularClick() {
    // The subject is taken as typed, because the logic compares it exactly and ignores an empty
    // one.
    const std::string s = EdAsig->text().toStdString();
    accionMasiva([this, &s] { logica_->anularConAsignatura(s); });
}

void TAlumForm::DBGridAlumTitleButtonClick(const QString& campo) {
    Protege([&] {
        if (!DBGridAlum->terminaEdicion()) return;
        if (logica_->ordenaPorCampo(campo.toStdString())) DBGridAlum->refresca();
        // The header is repainted even when the order stays, so each title's colour is recomputed
        // through tituloRojo.
        DBGridAlum->horizontalHeader()->viewport()->update();
    });
}

}  // namespace vorazo
