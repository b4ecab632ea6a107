/*
 * Builds and drives the program's main window: a welcome panel that collapses into a button bar, a
 * popup menu of steps, and the step machine that moves between them. Every button and step-menu
 * action runs its handler inside Protege; moves end in Recorre, which closes the current step,
 * lets MaquinaPasos pick and guard the destination, shows it, and repeats while the shown step
 * asks for another move. All questions go through one Reenvio object whose target can be swapped,
 * and the global ControlaForm and DatosForm pointers are set and cleared along with the window's
 * life.
 */
#include "grupos/shell/controla.h"

#include "dbase/dbase.h"

#include "grupos/organiser/organizar.h"
#include "grupos/editors/listados.h"
#include "grupos/shell/ventanas_editores.h"
#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/ayuda.h"
#include "grupos/servicios/colores.h"
#include "grupos/shell/datos.h"
#include "grupos/shell/datos_logica.h"
#include "grupos/shell/dialogos_qt.h"
#include "grupos/shell/exportar.h"
#include "grupos/servicios/menu_lineas.h"
#include "grupos/shell/salvar.h"
#include "grupos/types/tipos.h"
#include "widgets/colocacion.h"
#include "widgets/panel_gradiente.h"
#include "widgets/teclado.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace vorazo {

// Set by the constructor and cleared by the destructor only while it still points at that window.
TControlaForm* ControlaForm = nullptr;

namespace {

// Width shared by both layouts; the heights below are outer heights, adjusted in
// ponAlturaExterior.
constexpr int kAncho = 480;
constexpr int kAltoBienvenida = 230;
constexpr int kAltoBarra = 61;
// Top of the button row in the welcome layout, under the description; the bar layout puts the
// buttons at 2.
constexpr int kTopBotonesBienvenida = 170;
constexpr int kTopBotonesBarra = 2;

// Stands in for the window of a step that is not built yet: it shows the
// step's name where the step's window would be.
class VentanaProvisional : public QWidget {
public:
    VentanaProvisional(QWidget* owner, const std::string& nombre) : QWidget(owner, Qt::Window) {
        setWindowTitle(QString::fromStdString(nombre));
        auto* capa = new QVBoxLayout(this);
        auto* texto = new QLabel(QString::fromStdString(nombre) +
                                     QStringLiteral("\n\nEsta ventana todavía no está disponible en esta versión."),
                                 this);
        texto->setAlignment(Qt::AlignCenter);
        capa->addWidget(texto);
        // Height is the primary screen's less 85, never below 200, and 400 with no screen; a
        // 1080-high screen gives 995.
        int alto = 400;
        if (QScreen* s = QGuiApplication::primaryScreen()) alto = std::max(200, s->geometry().height() - 85);
        widgets::ColocaVentana(this, QRect(0, 60, 600, alto));
        widgets::TecladoWindows(this);
    }
};

}  // namespace

// Everyone keeps a reference to the main window's questions; this one object
// stays while what answers them can be replaced.
class TControlaForm::Reenvio : public Dialogos {
public:
    // Must be set before any question is asked; the constructor does so at once and ponDialogos
    // replaces it.
    std::unique_ptr<Dialogos> destino;
    bool confirma(const std::string& t) override { return destino->confirma(t); }
    void atencion(const std::string& t) override { destino->atencion(t); }
    void aviso(const std::string& t) override { destino->aviso(t); }
    void mensaje(const std::string& t) override { destino->mensaje(t); }
    std::optional<std::string> pideTexto(const std::string& a, const std::string& b, const std::string& c) override {
        return destino->pideTexto(a, b, c);
    }
    void error(const std::string& t) override { destino->error(t); }
    SiNoCancelar preguntaSiNoCancelar(const std::string& t) override { return destino->preguntaSiNoCancelar(t); }
};

TControlaForm::TControlaForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), dialogos_(std::make_unique<Reenvio>()) {
    // The target is set before any component or menu exists, so CreaMenuLineas in FormCreate
    // already receives a working Reenvio.
    dialogos_->destino = std::make_unique<DialogosQt>(this);
    ControlaForm = this;
    creaComponentes();
    creaMenuPasos();
    // Runs after the components exist, since PonBienvenida moves the buttons and measures
    // BSiguiente.
    FormCreate();
    widgets::TecladoWindows(this);
}

TControlaForm::~TControlaForm() {
    // The step windows are children of this window and go with it; the
    // global pointers must not outlive them.
    DatosForm = nullptr;
    if (ControlaForm == this) ControlaForm = nullptr;
}

Dialogos& TControlaForm::dialogos() { return *dialogos_; }

// Only the target changes; references already handed out keep pointing at the same Reenvio.
void TControlaForm::ponDialogos(std::unique_ptr<Dialogos> d) { dialogos_->destino = std::move(d); }

void TControlaForm::creaComponentes() {
    setWindowTitle(QString::fromUtf8(kTituloPrograma));
    PonLetraPequena(this);
    // This first height is replaced by ponAlturaExterior once the welcome layout is set.
    resize(kAncho, 234);
    Draw3D1 = new widgets::PanelGradiente(this);
    Draw3D1->setColores(ColorWindows(kAzulFondo), ColorWindows(kVerdeDinero));
    // Sized to the window now and again on every resize in event.
    Draw3D1->setGeometry(rect());

    Titulo = new QLabel(QStringLiteral("Veltrana M9"), Draw3D1);
    QFont grande = Titulo->font();
    grande.setPointSize(28);
    grande.setBold(true);
    Titulo->setFont(grande);
    Titulo->setGeometry(8, -1, 293, 55);
    LabVersion = new QLabel(QStringLiteral("Organizador de Vorazo Versión 9.01 "), Draw3D1);
    LabVersion->move(8, 56);
    LabVersion->adjustSize();
    RichEdit1 = new QTextEdit(Draw3D1);
    RichEdit1->setReadOnly(true);
    RichEdit1->setFocusPolicy(Qt::NoFocus);
    RichEdit1->document()->setDocumentMargin(2);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setPlainText(QStringLiteral("Esta aplicación sirve para organizar grupos de alumnos partiendo de los datos "
                                           "proporcionados por una Gestión de Centros de Enseñanza.\n"
                                           "\n"
                                           "Para empezar a trabajar, pulse \"Siguiente\""));
    RichEdit1->setGeometry(8, 88, 457, 72);

    // Each button is created on the welcome row; PonBienvenida and PonBarra later change only its
    // vertical position.
    auto boton = [this](const char* texto, int izquierda) {
        auto* b = new QPushButton(QString::fromUtf8(texto), Draw3D1);
        b->setGeometry(izquierda, kTopBotonesBienvenida, 85, 24);
        return b;
    };
    BAnterior = boton("&Anterior", 9);
    BSiguiente = boton("&Siguiente", 102);
    BIrA = boton("&Ir a ...", 195);
    BAyuda = boton("&Ayuda", 288);
    BSalir = boton("&Salir", 382);
    connect(BAnterior, &QPushButton::clicked, this, [this] { Protege([this] { BAnteriorClick(); }); });
    connect(BSiguiente, &QPushButton::clicked, this, [this] { Protege([this] { BSiguienteClick(); }); });
    connect(BIrA, &QPushButton::clicked, this, [this] { Protege([this] { BIrAClick(); }); });
    connect(BAyuda, &QPushButton::clicked, this, [this] { Protege([this] { BAyudaClick(); }); });
    connect(BSalir, &QPushButton::clicked, this, [this] { Protege([this] { Salir1Click(); }); });
}

void TControlaForm::creaMenuPasos() {
    PopupMenuControla = new QMenu(this);
    // The member pointer is captured by value, so each action calls its own handler on this window
    // inside Protege.
    auto item = [this](const char* texto, void (TControlaForm::*manejador)()) {
        QAction* a = PopupMenuControla->addAction(QString::fromUtf8(texto));
        connect(a, &QAction::triggered, this, [this, manejador] { Protege([this, manejador] { (this->*manejador)(); }); });
        return a;
    };
    MIDatos = item("&1 - Abrir o importar datos", &TControlaForm::MIDatosClick);
    MISelecCurso = item("&2 - Seleccionar curso", &TControlaForm::MISelecCursoClick);
    MIAlumnos = item("&3 - Alumnos", &TControlaForm::MIAlumnosClick);
    MIAsiCur = item("&4 - Asignaturas del curso", &TControlaForm::MIAsiCurClick);
    MITipos = item("&5 - Organizar los grupos", &TControlaForm::MITiposClick);
    MIExportar = item("6 - Exportar", &TControlaForm::MIExportarClick);
    PopupMenuControla->addSeparator();
    Nombresdelasasignaturas1 = item("Nombres de las &asignaturas", &TControlaForm::MINomAsgClick);
    Profesores1 = item("&Profesores", &TControlaForm::MIProfesClick);
    Grupos1 = item("&Vorazo", &TControlaForm::MIGruposClick);
    Aulas1 = item("&Aulas", &TControlaForm::MIAulasClick);
    ListadosAlumnos = item("Listados de alumnos", &TControlaForm::MIListadosClick);
    Salvardatoscomo1 = item("Salvar datos &como", &TControlaForm::Salvardatoscomo1Click);
    Salir1 = item("&Salir", &TControlaForm::Salir1Click);
}

void TControlaForm::FormCreate() {
    std::error_code ec;
    // On failure ec is set and the path is empty, so the help file becomes a bare relative name.
    estado_.DirPrograma = std::filesystem::current_path(ec);
    estado_.DirDatos.clear();
    estado_.Paso = 0;
    ficheroAyuda_ = estado_.DirPrograma / kFicheroAyuda;
    // The line menu gets the same state and Reenvio, so it follows any later ponDialogos.
    PopupMenu1 = CreaMenuLineas(this, estado_, *dialogos_);
    PonBienvenida();
}

bool TControlaForm::event(QEvent* e) {
    // Each activation reapplies the height of the current layout.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    if (e->type() == QEvent::Resize && Draw3D1) Draw3D1->setGeometry(rect());  // the background fills the window
    return QWidget::event(e);
}

// Back to the top left corner; the height is asked for again, now that the
// window manager's decorations are known.
void TControlaForm::FormActivate() { ponAlturaExterior(bienvenida_ ? kAltoBienvenida : kAltoBarra); }

void TControlaForm::closeEvent(QCloseEvent* e) {
    // Leaving the current step first runs its window's closing handler, so
    // that the tables stay consistent with one another when the program ends.
    bool cerrado = true;
    // cerrado starts true, so it becomes false only when CierraPaso returns false.
    Protege([&] { cerrado = CierraPaso(); });
    if (!cerrado) {
        // The types window could not merge its work (its message was shown):
        // the program ends only if the user gives that work up.
        if (!dialogos().confirma(kSalirSinGuardarTipos)) {
            e->ignore();
            return;
        }
        // Deleted directly, bypassing the close handler that refused; the pointers are then
        // cleared as CierraPaso's suelta does.
        delete ventanaPaso_.data();
        ventanaPaso_ = nullptr;
        estado_.TablaActual = nullptr;
    }
    e->accept();
    // Emitted only once the close is accepted, so listeners end the program only when the window
    // really closes.
    emit cerrada();
}

int TControlaForm::MemInsuf(const char* lugar) {
    QMessageBox caja(QMessageBox::Warning, QStringLiteral("Atención"), QString::fromStdString(TextoMemInsuf(lugar)),
                     QMessageBox::Ok, this);
    // Blocks until dismissed and returns the pressed button's value.
    return caja.exec();
}

// ---- Layouts ---------------------------------------------------------------

void TControlaForm::ponAlturaExterior(int alto) {
    // The heights are those of the whole window, title bar included; the
    // buttons stay whole under a taller title bar.
    const QMargins m = widgets::MarcoDe(this);
    // With a 30-pixel top and 8-pixel bottom frame, the bar buttons at y 2 and 24 high need
    // 30+8+2+24+2 = 66, above kAltoBarra's 61.
    alto = std::max(alto, m.top() + m.bottom() + BSiguiente->y() + BSiguiente->height() + 2);
    // Always placed at the top left corner, at the fixed width.
    widgets::ColocaVentana(this, QRect(0, 0, kAncho, alto));
}

void TControlaForm::PonBienvenida() {
    bienvenida_ = true;
    Titulo->show();
    LabVersion->show();
    RichEdit1->show();
    // Each button keeps the left edge given in creaComponentes.
    for (QPushButton* b : {BAnterior, BSiguiente, BIrA, BAyuda, BSalir}) b->move(b->x(), kTopBotonesBienvenida);
    ponAlturaExterior(kAltoBienvenida);
}

void TControlaForm::PonBarra() {
    bienvenida_ = false;
    Titulo->hide();
    LabVersion->hide();
    RichEdit1->hide();
    for (QPushButton* b : {BAnterior, BSiguiente, BIrA, BAyuda, BSalir}) b->move(b->x(), kTopBotonesBarra);
    ponAlturaExterior(kAltoBarra);
    // The bar is raised above other windows once it shrinks.
    raise();
}

// ---- Step machine ----------------------------------------------------------

void TControlaForm::Mueve(const Movimiento& m) { Recorre(m, false); }

void TControlaForm::Recorre(std::optional<Movimiento> mov, bool datosCancelados) {
    // Leaving a step may change the selected course (the course list) and
    // showing one the open folder (the data dialog): the caption names what
    // is open once the moves end, however they end.
    struct PonTitulo {
        TControlaForm* f;
        ~PonTitulo() { f->ponTitulo(); }
    } alFinal{this};
    while (mov) {
        // A step window that could not close keeps its step (its message was shown).
        if (!CierraPaso()) return;
        const int destino = MaquinaPasos::destino(*mov, estado_.Paso);
        // The destination is stored before the guards run and then overwritten by the step they
        // allow; a guard's warning is shown before that step is shown.
        estado_.Paso = destino;
        const DecisionGuardas d =
            MaquinaPasos::aplicaGuardas(destino, MaquinaPasos::guardasDe(*mov), estado_.hayDatos(), estado_.hayCurso());
        if (d.aviso) dialogos().atencion(d.aviso);
        estado_.Paso = d.paso;
        // The data dialog cancelled with no folder open: the user stays on
        // step 1 with the main window free, so that he can also leave.
        if (datosCancelados && estado_.Paso == 1) return;
        // Reset on each round, so only the data dialog just shown can stop the loop.
        datosCancelados = false;
        // Modal steps return their next move (data asks for the next step, exporting for the
        // previous one); modeless ones return none, which ends the loop.
        mov = MuestraPaso(&datosCancelados);
    }
}

// Shows the current step again and follows any move it asks for, starting Recorre with the
// dialog's cancel flag.
void TControlaForm::MuestraPasoYSigue() {
    bool datosCancelados = false;
    auto mov = MuestraPaso(&datosCancelados);
    Recorre(mov, datosCancelados);
}

bool TControlaForm::CierraPaso() {
    // Leaving step 0 turns the welcome layout into the bar before anything else.
    if (estado_.Paso == 0) PonBarra();
    switch (MaquinaPasos::clase(estado_.Paso)) {
        case ClasePaso::Datos: {
            // Taking ownership deletes the data dialog when the case ends, and the global is
            // nulled first.
            std::unique_ptr<TDatosForm> d(DatosForm);
            DatosForm = nullptr;
            break;
        }
        case ClasePaso::Ventana:
        case ClasePaso::Listados: {
            // A local QPointer becomes null if the window is deleted during its own close.
            QPointer<QWidget> w = ventanaPaso_;
            auto suelta = [&] {
                delete w.data();
                ventanaPaso_ = nullptr;
                estado_.TablaActual = nullptr;
            };
            if (w) {
                // Closing runs the window's closing handler; the window is
                // freed even when that handler throws. One that refuses to
                // close (the types window whose merge failed, its message
                // shown) stays open with its step: freeing it would lose its
                // work.
                bool cerrada = false;
                try {
                    // close returns false when the window's close event was ignored.
                    cerrada = w->close();
                } catch (...) {
                    suelta();
                    throw;
                }
                // Nothing is freed and the step number stays as it is.
                if (!cerrada) return false;
            }
            suelta();
            break;
        }
        // Other step classes own no window and always close.
        default: break;
    }
    return true;
}

QWidget* TControlaForm::CreaVentana(int paso) {
    QWidget* w = nullptr;
    switch (paso) {
        // Step 5 gets an organiser callback bound to this window's state and dialogs; it captures
        // tipos, which lives as long as that window.
        case 5: {
            auto* tipos = new TTiposForm(this, estado_, dialogos());
            tipos->ponOrganizador([this, tipos] { return OrganizarGrupos(*tipos, estado_, dialogos(), this); });
            w = tipos;
            break;
        }
        default: w = CreaVentanaPaso(paso, this); break;
    }
    return w ? w : new VentanaProvisional(this, MaquinaPasos::nombre(paso));
}

std::optional<Movimiento> TControlaForm::MuestraPaso(bool* datosCancelados) {
    switch (MaquinaPasos::clase(estado_.Paso)) {
        case ClasePaso::Bienvenida: PonBienvenida(); return std::nullopt;
        case ClasePaso::Datos: {
            DatosForm = new TDatosForm(this, estado_, dialogos());
            // Runs the dialog modally; DatosForm stays set until the next CierraPaso frees it.
            const int r = EjecutaModal(*DatosForm);
            // Counts as cancelled only when the dialog was not accepted and still no data exist;
            // cancelling with a folder already open just moves on.
            if (datosCancelados) *datosCancelados = r != QDialog::Accepted && !estado_.hayDatos();
            TrasDialogoDatos(estado_);
            // The data step always asks for the next step, even when cancelled; Recorre decides
            // whether to stop.
            return Movimiento{Movimiento::Tipo::Siguiente, 0};
        }
        case ClasePaso::Ventana:
            ventanaPaso_ = CreaVentana(estado_.Paso);
            ventanaPaso_->show();
            return std::nullopt;
        case ClasePaso::Exportar:
            MuestraExportar(this, estado_, dialogos());
            // Exporting is modal and then returns to the previous step.
            return Movimiento{Movimiento::Tipo::Anterior, 0};
        case ClasePaso::Listados:
            // Modal options and preview; the step stays current afterwards.
            MuestraListados(this, estado_, dialogos());
            return std::nullopt;
        case ClasePaso::Ninguna: return std::nullopt;
    }
    // Reached only for a value outside the listed classes.
    return std::nullopt;
}

// ---- Handlers ----------------------------------------------------------------

void TControlaForm::BSiguienteClick() { Mueve(Movimiento{Movimiento::Tipo::Siguiente, 0}); }
void TControlaForm::BAnteriorClick() { Mueve(Movimiento{Movimiento::Tipo::Anterior, 0}); }
// The step menu pops up at a fixed screen point, not under the button.
void TControlaForm::BIrAClick() { PopupMenuControla->popup(QPoint(100, 100)); }

void TControlaForm::BAyudaClick() {
    MuestraAyuda(estado_.DirPrograma, dialogos(), [](const std::filesystem::path& p) {
        // False when the desktop has no handler for the file, which MuestraAyuda reports to the
        // user.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(p.string())));
    });
}

// Goes through closeEvent, so the current step may still refuse and keep the program running.
void TControlaForm::Salir1Click() { close(); }

void TControlaForm::MIDatosClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 1}); }
void TControlaForm::MISelecCursoClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 2}); }
void TControlaForm::MIAlumnosClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 3}); }
void TControlaForm::MIAsiCurClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 4}); }
void TControlaForm::MITiposClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 5}); }
void TControlaForm::MIExportarClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 7}); }
void TControlaForm::MINomAsgClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 20}); }
void TControlaForm::MIProfesClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 21}); }
void TControlaForm::MIGruposClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 22}); }
void TControlaForm::MIAulasClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 23}); }
void TControlaForm::MIListadosClick() { Mueve(Movimiento{Movimiento::Tipo::Menu, 24}); }

void TControlaForm::Salvardatoscomo1Click() {
    PasosSalvar pasos;
    pasos.cierraPaso = [this] {
        // A refused close throws a dbase::Error carrying the message, from inside
        // SalvarDatosComo's own step closing.
        if (!CierraPaso()) throw dbase::Error(kSalvarConTiposSinGuardar);
    };
    pasos.muestraPaso = [this] { MuestraPasoYSigue(); };
    pasos.ponTitulo = [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); };
    SalvarDatosComo(estado_, dialogos(), pasos);
    // The caption is reset on a normal return, since saving may have changed the open folder.
    ponTitulo();
}

void TControlaForm::ponTitulo() { setWindowTitle(QString::fromStdString(TituloPrincipal(estado_))); }

}  // namespace vorazo
