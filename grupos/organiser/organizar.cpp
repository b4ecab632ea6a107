/*
 * Runs the group organiser dialog, whose search goes on a worker thread while the window only
 * displays it. The start buttons read the options into the organiser and start the run on that
 * thread. The nested observer receives the run's notices there and either stores them under a
 * mutex or atomics, or queues calls to the window's thread. A timer on the window's thread copies
 * the stored progress into the labels, and a queued call to `alTerminar` joins the thread once the
 * run returns. Closing is refused or deferred while a run is going on. `VentanaQt` forwards the
 * library's notices to whichever window the global `FormOrganizar` points at.
 */
#include "grupos/organiser/organizar.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/servicios/colores.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"
#include "grupos/types/tipos.h"
#include "widgets/reloj.h"
#include "widgets/teclado.h"
#include "widgets/vista_informe.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace vorazo {

// Points at the window while `VentanaQt::Muestra` holds it open; that method and the destructor
// reset it to null.
TFormOrganizar* FormOrganizar = nullptr;

using organizador::Alfabeto;

namespace {

constexpr unsigned kColorFondo = 4225767;
constexpr int kRefrescoMs = 40;  // the labels follow the run at most 25 times a second
constexpr long kMemoriaInicial = 1048576;

// Gives the radio index for an alphabet, the reverse of `alfabetoDe`, so a stored numbering
// reselects the same button; a value outside the three cases falls back to item 0.
int indiceDe(Alfabeto a) {
    switch (a) {
    case Alfabeto::Mayus: return 0;
    case Alfabeto::Numeros: return 1;
    case Alfabeto::Minus: return 2;
    }
    return 0;
}

// Item 0 "A,B,C ...", 1 "1,2,3 ...", 2 "a,b,c ...": any other item keeps the default.
Alfabeto alfabetoDe(int item, Alfabeto porDefecto) {
    switch (item) {
    case 0: return Alfabeto::Mayus;
    case 1: return Alfabeto::Numeros;
    case 2: return Alfabeto::Minus;
    }
    return porDefecto;
}

// Each byte of the string becomes one character, and the explicit length means the whole buffer is
// read rather than stopping at the first zero byte.
QString texto(const std::string& latin1) { return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size())); }

}  // namespace

// The button ids 0, 1 and 2 are the item indices `alfabetoDe` and `indiceDe` use; the stretch
// factor 1 on each button keeps the three columns equal.
GrupoRadio::GrupoRadio(const QString& titulo, QWidget* padre) : QGroupBox(titulo, padre), botones_(new QButtonGroup(this)) {
    auto* capa = new QHBoxLayout(this);
    capa->setContentsMargins(8, 2, 8, 2);
    int i = 0;
    for (const char* t : {"A,B,C ...", "1,2,3 ...", "a,b,c ..."}) {
        auto* r = new QRadioButton(QString::fromLatin1(t), this);
        botones_->addButton(r, i++);
        capa->addWidget(r, 1);
    }
}

// Gives -1 when no button is checked, which `alfabetoDe` turns into its default.
int GrupoRadio::ItemIndex() const { return botones_->checkedId(); }

void GrupoRadio::setItemIndex(int i) {
    if (auto* b = botones_->button(i)) b->setChecked(true);
}

QRadioButton* GrupoRadio::item(int i) const { return static_cast<QRadioButton*>(botones_->button(i)); }

// The run's notices, on the worker thread: kept for the next refresh, or
// handed to the window's thread in their order.
class TFormOrganizar::Observa : public organizador::Observador {
public:
    // Holds a reference to the window, so it must not outlive it; the window owns it through
    // `observa_`.
    explicit Observa(TFormOrganizar& w) : w_(w) {}

    void MuestraMemoria(long memoria) override {
        // Called at every step of the search: kept to a few plain stores.
        ++w_.llamadas_;
        w_.memoria_.store(memoria, std::memory_order_relaxed);
        // "&Parar" takes effect here, on the run's own thread, as the click
        // would when the message loop ran at this point.
        if (w_.pararPedido_.load(std::memory_order_relaxed) && w_.pararPedido_.exchange(false)) w_.org_.Parar();
    }
    void MuestraProgreso(int p, int lote, const std::string& t) override {
        ++w_.llamadas_;
        {
            // Asked of the organiser before the lock is taken, so the mutex is held only for the
            // stores.
            const int sin = w_.org_.SinColocar();
            std::lock_guard<std::mutex> l(w_.mutex_);
            w_.progreso_.nuevo = true;
            w_.progreso_.texto = t;
            // The label shows a count from one, and anything below -1 is clamped first: p = -5 or
            // p = -1 gives 0, and p = 4 gives 5.
            w_.progreso_.actual = std::max(p, -1) + 1;
            w_.progreso_.sinColocar = sin;
        }
        // Runs on the worker thread with no lock held; the run does not continue until the hook
        // returns.
        if (w_.alEmpezarLote) w_.alEmpezarLote(lote);
    }
    void MuestraNoColocados(const std::string& t) override {
        const QString q = texto(t);
        // The mode is copied now, on the worker thread, so the queued call shows the button of the
        // run that sent the notice.
        const int modo = w_.modo_;
        QMetaObject::invokeMethod(
            &w_,
            [w = &w_, q, modo] {
                // Flushes any progress still waiting, so a later refresh does not overwrite this
                // text with older progress.
                w->aplicaPendiente();
                w->ponTexto(w->LabTextoGen, q);
                // The mode's button comes back until the finish display hides it again.
                QPushButton* b = modo == 1 ? w->BOrganizarTodos : modo == 2 ? w->BOrganizarNoCol : w->BOrganizarActual;
                b->setVisible(true);
                w->BParar->setVisible(false);
                w->BSalir->setVisible(true);
            },
            Qt::QueuedConnection);
    }
    void MuestraFin() override {
        // The count is taken on the worker thread before queuing, while the organiser still
        // belongs to the run.
        const int sin = w_.org_.SinColocar();
        QMetaObject::invokeMethod(
            &w_,
            [w = &w_, sin] {
                w->aplicaPendiente();
                w->MuestraFin(sin);
            },
            Qt::QueuedConnection);
    }
    void MemInsuf(const std::string& t) override { muestra(t); }
    void Aviso(const std::string& t) override { muestra(t); }

private:
    // A message box waits for the user; the run waits for it.
    void muestra(const std::string& t) {
        // The text is converted to UTF-8 before crossing threads, so the queued call owns its own
        // copy.
        const std::string utf8 = organizar::DeLatin1(t);
        // A blocking queued call made from the window's own thread would wait on itself forever,
        // so on that thread the box is shown directly.
        if (QThread::currentThread() == w_.thread()) {
            w_.dialogos_.aviso(utf8);
            return;
        }
        // Blocks the worker until the user dismisses the box, so the run pauses while the notice
        // is on screen.
        QMetaObject::invokeMethod(&w_, [w = &w_, utf8] { w->dialogos_.aviso(utf8); }, Qt::BlockingQueuedConnection);
    }

    TFormOrganizar& w_;
};

TFormOrganizar::TFormOrganizar(QWidget* owner, const EstadoAsistente& estado, organizador::Organizador& org,
                               bool ofrecerTodos, Dialogos& dialogos)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      estado_(estado),
      org_(org),
      dialogos_(dialogos),
      ofrecerTodos_(ofrecerTodos),
      observa_(std::make_unique<Observa>(*this)) {
    // `creaComponentes` must come before `FormCreate`, which fills the labels and radio groups it
    // builds; the refresh timer is only started by `EjecutaModo`.
    setObjectName("FormOrganizar");
    setModal(true);
    setProperty("contextoAyuda", 2009);
    PonLetraPequena(this);
    creaComponentes();
    widgets::TecladoWindows(this);
    refresco_ = new QTimer(this);
    refresco_->setInterval(kRefrescoMs);
    connect(refresco_, &QTimer::timeout, this, [this] { aplicaPendiente(); });
    FormCreate();
}

TFormOrganizar::~TFormOrganizar() {
    // Never reached with a run going on (the window does not close then);
    // should it be, the run is stopped and waited for before anything goes.
    if (hilo_.joinable()) {
        // The loop keeps serving events, including any blocking notice the worker is waiting on
        // and the queued `alTerminar` that clears `enMarcha_` and joins the thread. The thread may
        // therefore already be joined when the loop ends, hence the second check.
        pararPedido_ = true;
        while (enMarcha_) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (hilo_.joinable()) hilo_.join();
    }
    // Clears the global only if it still points here, so a newer window is left alone.
    if (FormOrganizar == this) FormOrganizar = nullptr;
}

organizador::Observador* TFormOrganizar::observador() { return observa_.get(); }

TFormOrganizar::Medidas TFormOrganizar::medidas() const {
    // `llamadas_` is written by the worker thread, so it should be read only once a run has ended.
    return {llamadas_, refrescos_};
}

void TFormOrganizar::creaComponentes() {
    setFixedSize(420, 386);
    setAutoFillBackground(true);
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, ColorWindows(kColorFondo));
        setPalette(p);
    }
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(11, 8, 11, 6);
    capa->setSpacing(4);

    LabTextoGen = new QLabel(this);
    LabTextoGen->setObjectName("LabTextoGen");
    LabTextoGen->setFixedSize(397, 82);
    LabTextoGen->setAlignment(Qt::AlignCenter);
    LabTextoGen->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LabTextoGen->setLineWidth(2);
    {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        f.setBold(true);
        LabTextoGen->setFont(f);
        QPalette p = LabTextoGen->palette();
        p.setColor(QPalette::WindowText, QColor(70, 30, 0));
        LabTextoGen->setPalette(p);
    }
    capa->addWidget(LabTextoGen);

    // Counters on the left, the clock on the right.
    auto* medio = new QHBoxLayout;
    auto* contadores = new QGridLayout;
    contadores->setVerticalSpacing(2);
    const QFont fija = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto etiqueta = [&](const char* t, const char* nombre) {
        auto* l = new QLabel(QString::fromUtf8(t), this);
        l->setObjectName(nombre);
        return l;
    };
    auto numero = [&](const char* nombre) {
        auto* l = new QLabel(this);
        l->setObjectName(nombre);
        l->setFont(fija);
        l->setMinimumWidth(90);
        return l;
    };
    Label2 = etiqueta("ALUMNOS:", "Label2");
    Label3 = etiqueta("Total:", "Label3");
    Label4 = etiqueta("Actual:", "Label4");
    Label5 = etiqueta("Sin colocar:", "Label5");
    Label1 = etiqueta("Memoria ocupada:", "Label1");
    LabTotAlum = numero("LabTotAlum");
    LabActAlum = numero("LabActAlum");
    LabSinColAlum = numero("LabSinColAlum");
    LabMemDisp = numero("LabMemDisp");
    {
        QFont f = Label2->font();
        f.setBold(true);
        Label2->setFont(f);
    }
    contadores->addWidget(Label2, 0, 0, 1, 2);
    contadores->addWidget(Label3, 1, 0);
    contadores->addWidget(LabTotAlum, 1, 1);
    contadores->addWidget(Label4, 2, 0);
    contadores->addWidget(LabActAlum, 2, 1);
    contadores->addWidget(Label5, 3, 0);
    contadores->addWidget(LabSinColAlum, 3, 1);
    contadores->addWidget(Label1, 4, 0);
    contadores->addWidget(LabMemDisp, 4, 1);
    medio->addLayout(contadores);
    medio->addStretch(1);
    OvcClockTotal = new widgets::RelojTranscurrido(this);
    OvcClockTotal->setObjectName("OvcClockTotal");
    OvcClockTotal->setFixedSize(100, 100);
    medio->addWidget(OvcClockTotal);
    capa->addLayout(medio);

    // The start buttons, "&Parar" in their place during a run, "&Salir" on the right.
    Label6 = etiqueta("ORGANIZAR", "Label6");
    {
        QFont f = Label6->font();
        f.setBold(true);
        Label6->setFont(f);
    }
    capa->addWidget(Label6);
    auto* botones = new QHBoxLayout;
    auto boton = [&](const char* t, QStyle::StandardPixmap icono, const char* nombre, int tag) {
        auto* b = new QPushButton(style()->standardIcon(icono), QString::fromUtf8(t), this);
        b->setObjectName(nombre);
        b->setProperty("Tag", tag);
        b->setAutoDefault(false);
        botones->addWidget(b);
        return b;
    };
    BOrganizarTodos = boton("&Todos", QStyle::SP_MediaPlay, "BOrganizarTodos", 1);
    BOrganizarNoCol = boton("&No colocados", QStyle::SP_MediaSeekForward, "BOrganizarNoCol", 2);
    BOrganizarActual = boton("&Selección", QStyle::SP_MediaSkipForward, "BOrganizarActual", 3);
    BParar = boton("&Parar", QStyle::SP_MediaStop, "BParar", 0);
    botones->addStretch(1);
    BSalir = boton("&Salir", QStyle::SP_DialogCloseButton, "BSalir", 0);
    capa->addLayout(botones);
    // Each start button passes itself, so `BOrganizarTodosClick` reads the mode from the button's
    // "Tag" property; `Protege` wraps the handler.
    for (auto* b : {BOrganizarTodos, BOrganizarNoCol, BOrganizarActual})
        connect(b, &QPushButton::clicked, this, [this, b] { Protege([this, b] { BOrganizarTodosClick(b); }); });
    connect(BParar, &QPushButton::clicked, this, [this] { BPararClick(); });
    connect(BSalir, &QPushButton::clicked, this, [this] { BSalirClick(); });

    auto* casillas = new QHBoxLayout;
    CBOptimos = new QCheckBox(QStringLiteral("Intentar números óptimos"), this);
    CBOptimos->setObjectName("CBOptimos");
    CBOpciones = new QCheckBox(QStringLiteral("Separar opciones"), this);
    CBOpciones->setObjectName("CBOpciones");
    casillas->addWidget(CBOptimos);
    casillas->addWidget(CBOpciones);
    casillas->addStretch(1);
    capa->addLayout(casillas);

    RGGru = new GrupoRadio(QStringLiteral("Numeración de grupos"), this);
    RGGru->setObjectName("RGGru");
    RGDiv = new GrupoRadio(QStringLiteral("Numeración de divisiones"), this);
    RGDiv->setObjectName("RGDiv");
    RGCon = new GrupoRadio(QStringLiteral("Numeración de conexiones"), this);
    RGCon->setObjectName("RGCon");
    for (auto* g : {RGGru, RGDiv, RGCon}) capa->addWidget(g);
}

void TFormOrganizar::FormCreate() {
    setWindowTitle(QString::fromStdString("Generador de grupos   " + estado_.TurnoSel + " " + estado_.NivelSel + " " +
                                          estado_.CursoSel));
    // Each label starts empty; the ones that have counts are filled below.
    for (auto* l : {LabMemDisp, LabTotAlum, LabActAlum, LabSinColAlum, LabTextoGen}) l->clear();
    BParar->setVisible(false);

    int total = 0, sin = 0;
    // Sums the students of every record; those whose group is `Ninguno` are counted again as not
    // placed. For example, records of 3, 5 and 2 students, with the 5 unplaced, give total 10 and
    // 5 not placed.
    for (int i = 0; i < org_.NFichasAlumno; ++i) {
        total += org_.FichasAlumno[i].NumAlumnos;
        if (org_.FichasAlumno[i].Grupo == organizador::Ninguno) sin += org_.FichasAlumno[i].NumAlumnos;
    }
    LabTotAlum->setText(QString::asprintf("%5d", total));
    // A negative position is stored back as 0 in the organiser, not only shown as 0.
    if (org_.PosActual < 0) org_.PosActual = 0;
    LabActAlum->setText(QString::asprintf("%5d", org_.PosActual));
    LabSinColAlum->setText(QString::number(sin));
    org_.MemoriaLibre = kMemoriaInicial;

    const organizar::Numeracion& num = organizar::NumeracionActual();
    RGGru->setItemIndex(0);
    RGGru->setItemIndex(indiceDe(num.grupo));
    RGDiv->setItemIndex(0);
    RGDiv->setItemIndex(indiceDe(num.division));
    RGCon->setItemIndex(0);
    RGCon->setItemIndex(indiceDe(num.conexion));

    // "&Todos" only while no student of the course is in a group.
    BOrganizarTodos->setVisible(ofrecerTodos_);

    // Shows the starting free memory and starts the clock only after the organiser's state has
    // been reset.
    org_.EstadoOrganizador = 0;
    MuestraMemoria(org_.MemoriaLibre);
    OvcClockTotal->inicia();
    // The window opens centred on the screen.
    if (const QScreen* s = screen()) move(s->geometry().center() - rect().center());
}

void TFormOrganizar::LeeOpciones() {
    // The chosen numbering is always stored in the shared `NumeracionActual`; a radio group with
    // nothing checked gives Mayus for groups and Minus for divisions and connections.
    organizar::Numeracion& num = organizar::NumeracionActual();
    num.grupo = alfabetoDe(RGGru->ItemIndex(), Alfabeto::Mayus);
    num.division = alfabetoDe(RGDiv->ItemIndex(), Alfabeto::Minus);
    num.conexion = alfabetoDe(RGCon->ItemIndex(), Alfabeto::Minus);
    // The organiser belongs to the run while it goes on.
    if (enMarcha_) return;
    // The checkbox maps inversely: checked writes 0 to `PrimerOptimo`, unchecked writes 1.
    org_.PrimerOptimo = CBOptimos->isChecked() ? 0 : 1;
    org_.SepararOpciones = CBOpciones->isChecked() ? 1 : 0;
    org_.LetrasGrupo = num.grupo;
    org_.LetrasDivision = num.division;
    org_.LetrasConexion = num.conexion;
}

void TFormOrganizar::FormClose() {
    LeeOpciones();
    OvcClockTotal->para();
}

void TFormOrganizar::BOrganizarTodosClick(QPushButton* sender) {
    // Also refuses while the thread has finished but `alTerminar` has not yet joined it, since
    // assigning to a joinable `std::thread` would terminate the program.
    if (enMarcha_ || hilo_.joinable()) return;
    // A numbering that cannot write every group or division of the course
    // would store codes that read back as no group: nothing starts, and the
    // user chooses another one.
    LeeOpciones();
    if (const std::string aviso = org_.CompruebaNumeracion(); !aviso.empty()) {
        dialogos_.aviso(aviso);
        return;
    }
    // "&Parar" takes the place of the start buttons, and "&Salir" is hidden for the whole run.
    BParar->setVisible(true);
    for (auto* b : {BOrganizarTodos, BOrganizarNoCol, BOrganizarActual, BSalir}) b->setVisible(false);
    // Tag 1 runs all, 2 the unplaced, and 3 (or any other value) the selection, as `EjecutaModo`
    // maps it.
    modo_ = sender->property("Tag").toInt();
    EjecutaModo(modo_);
}

void TFormOrganizar::EjecutaModo(int n) {
    LeeOpciones();
    // The flag is cleared before the thread starts, so a stop left from an earlier run cannot end
    // this one at its first memory notice.
    pararPedido_ = false;
    enMarcha_ = true;
    // The timer runs only during a run; `alTerminar` stops it and makes one last refresh.
    refresco_->start();
    const auto modo = n == 1 ? organizador::Modo::Todos : n == 2 ? organizador::Modo::NoColocados
                                                                 : organizador::Modo::Seleccion;
    // The run owns the library until it ends; the window reads only what the
    // observer hands over.
    hilo_ = std::thread([this, modo] {
        // Nothing may leave the run's thread: an error is shown by the window.
        std::exception_ptr error;
        try {
            org_.Organiza(modo);
        } catch (...) {
            // The exception is carried to the window's thread inside an `exception_ptr`, because
            // one escaping a `std::thread` would terminate the program.
            error = std::current_exception();
        }
        // Queued, so `alTerminar` runs on the window's thread after every notice queued before it.
        QMetaObject::invokeMethod(this, [this, error] { alTerminar(error); }, Qt::QueuedConnection);
    });
}

void TFormOrganizar::alTerminar(std::exception_ptr error) {
    // The worker has already posted this call as its last step, so the join returns at once.
    if (hilo_.joinable()) hilo_.join();
    enMarcha_ = false;
    refresco_->stop();
    // Applied after `enMarcha_` is false, so only the text and counters are taken; the memory
    // label keeps its value.
    aplicaPendiente();
    if (error) {
        // A run broken halfway leaves its placements in an unknown state:
        // nothing of it is written (as when no run took place).
        org_.ModoOrganizar.clear();
        MuestraExcepcion(error);
        MuestraFin(org_.SinColocar());
    }
    // Set by "&Salir" during the run; `done` now proceeds because `enMarcha_` is false.
    if (cerrarAlTerminar_) done(QDialog::Rejected);
}

bool TFormOrganizar::ponTexto(QLabel* l, const QString& t) {
    // Returns whether the label changed, which `aplicaPendiente` uses to count real refreshes; an
    // equal text is not set again.
    if (l->text() == t) return false;
    l->setText(t);
    return true;
}

void TFormOrganizar::aplicaPendiente() {
    Progreso p;
    {
        // Copies the notice and marks it taken while holding the lock, so a notice arriving during
        // the label updates is kept for the next tick.
        std::lock_guard<std::mutex> l(mutex_);
        if (progreso_.nuevo) {
            p = progreso_;
            progreso_.nuevo = false;
        }
    }
    bool cambio = false;
    if (p.nuevo) {
        cambio |= ponTexto(LabTextoGen, texto(p.texto));
        cambio |= ponTexto(LabActAlum, QString::number(p.actual));
        cambio |= ponTexto(LabSinColAlum, QString::number(p.sinColocar));
    }
    const long m = memoria_.load(std::memory_order_relaxed);
    // Only during a run, and only when the value differs from the one on screen.
    if (enMarcha_ && m != memoriaMostrada_) {
        MuestraMemoria(m);
        cambio = true;
    }
    // Ticks with nothing new are not counted.
    if (cambio && enMarcha_) ++refrescos_;
}

void TFormOrganizar::MuestraMemoria(long memoriaLibre) {
    memoriaMostrada_ = memoriaLibre;
    // The label shows the value times 100, widened to `long long` first so the product cannot
    // overflow a 32-bit `long`.
    ponTexto(LabMemDisp, QString::number(static_cast<long long>(memoriaLibre) * 100));
}

void TFormOrganizar::MuestraFin(int sinColocar) {
    QApplication::beep();
    ponTexto(LabActAlum, QStringLiteral("0"));
    ponTexto(LabSinColAlum, QString::number(sinColocar));
    // Recording the value shown keeps the next comparison in `aplicaPendiente` in step with the
    // label.
    memoriaMostrada_ = kMemoriaInicial;
    ponTexto(LabMemDisp, QString::number(kMemoriaInicial));
    ponTexto(LabTextoGen, QStringLiteral(" \n* * *   F I N   * * * "));
    // After the finish only "&Salir" stays visible.
    for (auto* b : {BParar, BOrganizarTodos, BOrganizarNoCol, BOrganizarActual}) b->setVisible(false);
    BSalir->setVisible(true);
}

void TFormOrganizar::BPararClick() {
    BParar->setVisible(false);
    BSalir->setVisible(true);
    // Only sets the flag; the worker acts on it at its next memory notice, and the window stays
    // until `alTerminar`.
    if (enMarcha_) pararPedido_ = true;
    OvcClockTotal->para();
}

void TFormOrganizar::BSalirClick() {
    if (enMarcha_) {
        // The window goes once the run has ended: never under the search.
        pararPedido_ = true;
        cerrarAlTerminar_ = true;
        return;
    }
    done(QDialog::Rejected);
}

void TFormOrganizar::closeEvent(QCloseEvent* e) {
    if (enMarcha_) {
        // The close box during a run stops it, as "&Parar" does; the window
        // stays, and shows the finish when the run has ended.
        e->ignore();
        // If "&Parar" is already hidden, a stop has been requested and the close box does nothing
        // more.
        if (BParar->isVisible()) BPararClick();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape reaches here; during a run it acts as "&Parar" and never closes the window.
void TFormOrganizar::reject() {
    if (enMarcha_) {
        if (BParar->isVisible()) BPararClick();
        return;
    }
    QDialog::reject();
}

void TFormOrganizar::done(int r) {
    // Every way of closing ends here, so nothing closes the window during a run.
    if (enMarcha_) return;
    // After a run the result is written with the numbering chosen when the
    // window closes: one that cannot write every group or division of the
    // course is refused here as at the start of a run, and the window stays.
    if (!org_.ModoOrganizar.empty()) {
        LeeOpciones();
        if (const std::string aviso = org_.CompruebaNumeracion(); !aviso.empty()) {
            dialogos_.aviso(aviso);
            return;
        }
    }
    // `FormClose` reads the options again and stops the clock before the dialog ends.
    FormClose();
    QDialog::done(r);
}

// ---- Entry from the types window ------------------------------------------------

namespace {

class VentanaQt : public organizar::VentanaOrganizador, public organizador::Observador {
public:
    VentanaQt(QWidget* owner, const EstadoAsistente& estado, Dialogos& dialogos)
        : owner_(owner), estado_(estado), dialogos_(dialogos) {}

    void Muestra(organizador::Organizador& org, bool ofrecerTodos) override {
        // The window lives only for this call, and the global points at it only while it is modal.
        std::unique_ptr<TFormOrganizar> w(new TFormOrganizar(owner_, estado_, org, ofrecerTodos, dialogos_));
        FormOrganizar = w.get();
        EjecutaModal(*w);
        FormOrganizar = nullptr;
    }
    organizador::Observador* observador() override { return this; }
    void trabajando(bool si) override {
        // The wait cursor lasts as long as `espera_` holds it; resetting the pointer restores the
        // cursor.
        if (si) espera_ = std::make_unique<CursorEspera>();
        else espera_.reset();
    }

    // Notices go to the window open at the moment.
    void MuestraProgreso(int p, int lote, const std::string& t) override {
        // Progress notices that arrive while no window is open are dropped; only warnings fall
        // back to a plain message box.
        if (FormOrganizar) FormOrganizar->observador()->MuestraProgreso(p, lote, t);
    }
    void MuestraMemoria(long m) override {
        if (FormOrganizar) FormOrganizar->observador()->MuestraMemoria(m);
    }
    void MuestraNoColocados(const std::string& t) override {
        if (FormOrganizar) FormOrganizar->observador()->MuestraNoColocados(t);
    }
    void MuestraFin() override {
        if (FormOrganizar) FormOrganizar->observador()->MuestraFin();
    }
    void MemInsuf(const std::string& t) override {
        if (FormOrganizar) FormOrganizar->observador()->MemInsuf(t);
        else dialogos_.aviso(organizar::DeLatin1(t));
    }
    void Aviso(const std::string& t) override {
        if (FormOrganizar) FormOrganizar->observador()->Aviso(t);
        else dialogos_.aviso(organizar::DeLatin1(t));
    }

private:
    QWidget* owner_;
    const EstadoAsistente& estado_;
    Dialogos& dialogos_;
    std::unique_ptr<CursorEspera> espera_;
};

}  // namespace

bool OrganizarGrupos(TTiposForm& tipos, const EstadoAsistente& estado, Dialogos& dialogos, QWidget* owner) {
    organizar::EnlaceTipos enlace;
    enlace.listaAsigOptCuenta = tipos.logica().ListaAsigOptCuenta.textos();
    enlace.listaAsigNoComunes = tipos.logica().ListaAsigNoComunes.textos();
    // Captures the types window by reference, so the link is only valid for the duration of this
    // call.
    enlace.marcaSeleccionados = [&tipos] { tipos.ODBRVTipos->enumeraSeleccionadas(); };
    enlace.hayTipGrup = tipos.TTipGrup() && !tipos.TTipGrup()->isEmpty();
    VentanaQt ventana(owner, estado, dialogos);
    // `ventana` is a local, so the library must not keep its observer past this call.
    return organizar::OrganizarGrupos(estado.DirDatos, estado, dialogos, enlace, ventana);
}

}  // namespace vorazo
