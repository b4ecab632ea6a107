/*
 * Drives the types window. Its upper area holds the types view, the SGTipos grid and the
 * connection view above a button panel; its lower area holds the groups view, SGTipGrup and a
 * student list. The computations live in a tipos::LogicaTipos owned by the window: the window
 * passes it the state of the check boxes, then copies its cell lists into the grids and its
 * student lines into the list. The buttons, the check boxes and the views' mouse, key and
 * double-click slots run their handlers through Protege. Any work that rewrites the working files
 * first releases the three cursors (cierraTablas) and reopens them afterwards (abreTablas);
 * questions go through a Dialogos wrapper that lifts the wait cursor and moves the wait window
 * aside.
 */
#include "grupos/types/tipos.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/servicios/colores.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/espera.h"
#include "grupos/servicios/estado.h"
#include "widgets/colocacion.h"
#include "widgets/rejilla_datos.h"
#include "widgets/vista_informe.h"
#include "widgets/teclado.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vorazo {

TTiposForm* TiposForm = nullptr;

namespace {

constexpr int kColorEncabezados = 12713983;  // light yellow
constexpr int kColorLista = 11658238;        // light orange
constexpr int kColorRejillas = 16776176;     // pale blue
// These are pixel heights: the upper splitter pane, the button panel and the student list.
constexpr int kAltoSuperior = 269;
constexpr int kAltoPanel = 54;
constexpr int kAltoLista = 112;

using widgets::ColumnaInforme;
using widgets::Quietas;
using widgets::OrdenColumna;
using widgets::VistaDefinida;

// The wait window around a long recomputation, closed and freed also when
// the work fails.
class VentanaEspera {
public:
    // Stores the window in the global EsperaForm so that the question wrapper below can find and
    // move it. repaint paints the window at once instead of waiting for the event loop.
    VentanaEspera(QWidget* owner, const char* texto) {
        EsperaForm = new TEsperaForm(owner);
        EsperaForm->Texto->setText(QString::fromUtf8(texto));
        EsperaForm->show();
        EsperaForm->repaint();
    }
    ~VentanaEspera() {
        // When the global is null, there is nothing to close or free.
        if (!EsperaForm) return;
        EsperaForm->close();
        delete EsperaForm;
        EsperaForm = nullptr;
    }
    // Copying is deleted because each copy's destructor would close and free the same global
    // window.
    VentanaEspera(const VentanaEspera&) = delete;
    VentanaEspera& operator=(const VentanaEspera&) = delete;
};

// The window's questions, asked with the normal mouse cursor even in the
// middle of a recomputation that shows the hourglass, and with the wait
// window (which stays on screen, above the other windows) moved below the
// question so that it does not cover it.
class DialogosSinEspera : public Dialogos {
public:
    explicit DialogosSinEspera(Dialogos& d) : d_(d) {}
    // Every call builds a Pregunta first. Its destructor puts the cursor and the wait window back
    // when the question returns, including by exception.
    bool confirma(const std::string& t) override {
        Pregunta p;
        return d_.confirma(t);
    }
    void atencion(const std::string& t) override {
        Pregunta p;
        d_.atencion(t);
    }
    void aviso(const std::string& t) override {
        Pregunta p;
        d_.aviso(t);
    }
    void mensaje(const std::string& t) override {
        Pregunta p;
        d_.mensaje(t);
    }
    std::optional<std::string> pideTexto(const std::string& a, const std::string& b, const std::string& c) override {
        Pregunta p;
        return d_.pideTexto(a, b, c);
    }
    void error(const std::string& t) override {
        Pregunta p;
        d_.error(t);
    }
    SiNoCancelar preguntaSiNoCancelar(const std::string& t) override {
        Pregunta p;
        return d_.preguntaSiNoCancelar(t);
    }

private:
    struct Pregunta {
        // The state is captured when a Pregunta is built. cursor records whether an override
        // cursor (the hourglass) is active. espera is held through a QPointer, so the restore step
        // is skipped if the window was destroyed in the meantime.
        bool cursor = QApplication::overrideCursor() != nullptr;
        QPointer<TEsperaForm> espera = EsperaForm && EsperaForm->isVisible() ? EsperaForm : nullptr;
        QPoint donde;
        Pregunta() {
            if (cursor) QApplication::setOverrideCursor(Qt::ArrowCursor);
            if (espera) {
                // Through the window's placement: its checks in the first
                // second after it was shown would put it back over the question.
                donde = espera->frameGeometry().topLeft();
                // Example: a wait window framed at (300, 200) moves to (300, 360) during the
                // question and back to (300, 200) afterwards.
                widgets::ColocaVentana(espera, donde + QPoint(0, 160));
            }
        }
        ~Pregunta() {
            // Restoring pops the arrow pushed in the constructor, which uncovers the hourglass
            // again. It runs only when an arrow was pushed.
            if (cursor) QApplication::restoreOverrideCursor();
            if (espera) widgets::ColocaVentana(espera, donde);
        }
    };
    Dialogos& d_;
};

QTableWidget* nuevaRejilla(QWidget* padre, const char* nombre, const std::vector<const char*>& anchos) {
    // The grid starts with 99 data rows, the same floor that llenaRejilla keeps, so it looks full
    // before any data arrives.
    auto* g = new QTableWidget(100 - 1, static_cast<int>(anchos.size()), padre);
    g->setObjectName(nombre);
    g->setFont(widgets::letraTerminal());
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(QFontMetrics(g->font()).height() + 3);
    g->horizontalHeader()->setFont(g->font());
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    g->horizontalHeader()->setMinimumSectionSize(8);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes on to the next control, as from a Windows string grid; from
    // cell to cell it would walk all 99 rows before leaving the grid.
    g->setTabKeyNavigation(false);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette p = g->palette();
    p.setColor(QPalette::Base, widgets::colorWindows(kColorRejillas));
    g->setPalette(p);
    // Column widths for the widest text each column holds, in the grid's
    // fixed-pitch font; the row 0 titles start empty.
    const QFontMetrics fm(g->font());
    int total = 0;
    QStringList titulos;
    for (int c = 0; c < static_cast<int>(anchos.size()); ++c) {
        // Example: for {"AsigDv", "Alum"}, each column is the advance of its sample text plus 8
        // pixels. The fixed width then adds the scroll bar, both frame sides and 2 more pixels, so
        // no horizontal scroll bar is needed.
        const int w = fm.horizontalAdvance(QString::fromLatin1(anchos[static_cast<std::size_t>(c)])) + 8;
        g->setColumnWidth(c, w);
        total += w;
        titulos << QString();
    }
    g->setHorizontalHeaderLabels(titulos);
    g->setFixedWidth(total + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * g->frameWidth() + 2);
    return g;
}

// Copies the cells into a grid: row 0 into the titles, the others into the
// rows. The grid grows to show every row.
void llenaRejilla(QTableWidget* g, const tipos::CeldasRejilla& celdas) {
    // An empty cell list leaves the grid as it was, titles included.
    if (celdas.empty()) return;
    const int columnas = g->columnCount();
    QStringList titulos;
    for (int c = 0; c < columnas; ++c)
        titulos << (c < static_cast<int>(celdas[0].size()) ? QString::fromStdString(celdas[0][static_cast<std::size_t>(c)])
                                                          : QString());
    g->setHorizontalHeaderLabels(titulos);
    // Grid row r shows celdas[r + 1]. Example: 150 entries (a title row plus 149) give 149 rows,
    // while 10 entries still give 99 rows, with the last 90 blanked.
    const int filas = std::max<int>(100 - 1, static_cast<int>(celdas.size()) - 1);
    // Painting is switched off while every cell is rewritten and switched on again at the end.
    g->setUpdatesEnabled(false);
    g->setRowCount(filas);
    for (int r = 0; r < filas; ++r) {
        const std::size_t fila = static_cast<std::size_t>(r) + 1;
        for (int c = 0; c < columnas; ++c) {
            QString texto;
            if (fila < celdas.size() && static_cast<std::size_t>(c) < celdas[fila].size())
                texto = QString::fromStdString(celdas[fila][static_cast<std::size_t>(c)]);
            QTableWidgetItem* it = g->item(r, c);
            if (!it) {
                // A blank cell that has no item is left without one, so blank rows create no
                // items. An existing item is set to empty text instead of being deleted.
                if (texto.isEmpty()) continue;
                it = new QTableWidgetItem;
                g->setItem(r, c, it);
            }
            // Only changed text is written.
            if (it->text() != texto) it->setText(texto);
        }
    }
    g->setUpdatesEnabled(true);
}

QPushButton* boton(const char* texto, QStyle::StandardPixmap icono, QWidget* padre, const char* nombre) {
    auto* b = new QPushButton(padre->style()->standardIcon(icono), QString::fromUtf8(texto), padre);
    b->setObjectName(nombre);
    return b;
}

}  // namespace

// dialogos_ wraps the caller's Dialogos before logica_ is created, so every question the logic
// asks gets the cursor and wait-window handling. The components are built first, then the views,
// then the load.
TTiposForm::TTiposForm(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos)
    : QWidget(owner, Qt::Window), estado_(estado), dialogos_(std::make_unique<DialogosSinEspera>(dialogos)) {
    TiposForm = this;
    setWindowTitle(QStringLiteral("Tipos"));
    setProperty("contextoAyuda", 2006);
    PonLetraPequena(this);
    logica_ = std::make_unique<tipos::LogicaTipos>(estado.DirDatos, estado, *dialogos_);
    creaComponentes();
    creaVistas();
    widgets::TecladoWindows(this);

    // The wait window lives until the constructor returns, so it covers both the load and
    // FormCreate.
    VentanaEspera espera(owner, "Clasificando los tipos");
    Protege([this] {
        // The views read their tables once, when all is done.
        Quietas quietas{ODBRVTipos, ODBRVTipGrup, ODBRVConex};
        CargarTiposCurso();
        logica_->AlumnosAlDia();
        FormCreate();
    });
    for (auto* v : {ODBRVTipos, ODBRVTipGrup, ODBRVConex}) v->expandeTodo(false);
}

TTiposForm::~TTiposForm() {
    // The views let go of the tables before they close.
    cierraTablas();
    if (TiposForm == this) TiposForm = nullptr;
}

void TTiposForm::ponOrganizador(std::function<bool()> organizar) {
    organizar_ = std::move(organizar);
    // The button stays disabled until a non-empty callable is given. Passing an empty one disables
    // it again.
    BOrgAuto->setEnabled(static_cast<bool>(organizar_));
}

// ---- Components -----------------------------------------------------------------

void TTiposForm::creaComponentes() {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setChildrenCollapsible(false);
    capa->addWidget(Splitter1);

    // Upper area: the types view, SGTipos and the connection view; the button
    // panel below them.
    auto* superior = new QWidget(Splitter1);
    auto* capaSup = new QVBoxLayout(superior);
    capaSup->setContentsMargins(0, 0, 0, 0);
    capaSup->setSpacing(0);
    auto* filaVistas = new QHBoxLayout;
    filaVistas->setSpacing(0);
    ODBRVTipos = new widgets::VistaInforme(superior);
    ODBRVTipos->setObjectName("ODBRVTipos");
    SGTipos = nuevaRejilla(superior, "SGTipos", {"AsigDv", "Alum"});
    ODBRVConex = new widgets::VistaInforme(superior);
    ODBRVConex->setObjectName("ODBRVConex");
    ODBRVConex->setFixedWidth(121 + 40);
    filaVistas->addWidget(ODBRVTipos, 1);
    filaVistas->addWidget(SGTipos);
    filaVistas->addWidget(ODBRVConex);
    capaSup->addLayout(filaVistas, 1);

    Panel7 = new QWidget(superior);
    Panel7->setObjectName("Panel7");
    Panel7->setFixedHeight(kAltoPanel);
    Panel7->setAutoFillBackground(true);
    {
        QPalette p = Panel7->palette();
        p.setColor(QPalette::Window, QColor(128, 128, 128));
        p.setColor(QPalette::WindowText, QColor(255, 255, 0));
        Panel7->setPalette(p);
    }
    capaSup->addWidget(Panel7);

    Label1 = new QLabel(QStringLiteral("Vistas de tipos:"), Panel7);
    Label2 = new QLabel(QStringLiteral("Vistas de grupos:"), Panel7);
    OvcViewComboBox1 = new widgets::ComboVistas(Panel7);
    OvcViewComboBox1->setObjectName("OvcViewComboBox1");
    OvcViewComboBox2 = new widgets::ComboVistas(Panel7);
    OvcViewComboBox2->setObjectName("OvcViewComboBox2");
    OvcViewComboBox2->setRecientes(4);
    for (auto* c : {OvcViewComboBox1, OvcViewComboBox2}) c->setMinimumWidth(180);
    Label1->setBuddy(OvcViewComboBox1);
    Label2->setBuddy(OvcViewComboBox2);

    BCalcularTipos = boton("&Calcular Tipos", QStyle::SP_BrowserReload, Panel7, "BCalcularTipos");
    BTrasladarAbajo = boton("Tr&asladar", QStyle::SP_ArrowDown, Panel7, "BTrasladarAbajo");
    BTrasladarArriba = boton("T&rasladar", QStyle::SP_ArrowUp, Panel7, "BTrasladarArriba");
    BEditarTipos = boton("Ed&itar", QStyle::SP_FileDialogDetailedView, Panel7, "BEditarTipos");
    BEditarTipGrup = boton("Ed&itar", QStyle::SP_FileDialogDetailedView, Panel7, "BEditarTipGrup");
    BOrgAuto = boton("&Org. Automática", QStyle::SP_ComputerIcon, Panel7, "BOrgAuto");
    BOrgAuto->setEnabled(false);  // until the organiser is wired in

    CBMostrarComunes = new QCheckBox(QStringLiteral("Mostrar comunes"), Panel7);
    CBMostrarComunes->setObjectName("CBMostrarComunes");
    CBOpcion = new QCheckBox(QStringLiteral("Tener en cuenta OPCION al agrupar por tipos"), Panel7);
    CBOpcion->setObjectName("CBOpcion");
    CBRepite = new QCheckBox(QStringLiteral("Tener en cuenta REPITE al agrupar por tipos"), Panel7);
    CBRepite->setObjectName("CBRepite");

    auto* rejilla = new QGridLayout(Panel7);
    rejilla->setContentsMargins(6, 2, 6, 2);
    rejilla->setHorizontalSpacing(6);
    rejilla->setVerticalSpacing(2);
    rejilla->addWidget(Label1, 0, 0);
    rejilla->addWidget(OvcViewComboBox1, 0, 1);
    rejilla->addWidget(Label2, 1, 0);
    rejilla->addWidget(OvcViewComboBox2, 1, 1);
    rejilla->addWidget(BCalcularTipos, 0, 2, 2, 1);
    rejilla->addWidget(BTrasladarAbajo, 0, 3);
    rejilla->addWidget(BTrasladarArriba, 1, 3);
    rejilla->addWidget(BEditarTipos, 0, 4);
    rejilla->addWidget(BEditarTipGrup, 1, 4);
    rejilla->addWidget(BOrgAuto, 0, 5, 2, 1);
    rejilla->addWidget(CBMostrarComunes, 0, 6);
    rejilla->addWidget(CBOpcion, 0, 7);
    rejilla->addWidget(CBRepite, 1, 7);
    rejilla->setColumnStretch(8, 1);
    // The two large buttons stretch over the two rows they span. The four paired buttons are fixed
    // at 24 pixels so that each fits in one row.
    for (auto* b : {BCalcularTipos, BOrgAuto}) b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    for (auto* b : {BTrasladarAbajo, BTrasladarArriba, BEditarTipos, BEditarTipGrup}) b->setFixedHeight(24);

    // Lower area: the groups view with SGTipGrup, then the student list.
    Splitter2 = new QSplitter(Qt::Vertical, Splitter1);
    Splitter2->setObjectName("Splitter2");
    Splitter2->setChildrenCollapsible(false);
    auto* grupos = new QWidget(Splitter2);
    auto* capaGrupos = new QHBoxLayout(grupos);
    capaGrupos->setContentsMargins(0, 0, 0, 0);
    capaGrupos->setSpacing(0);
    ODBRVTipGrup = new widgets::VistaInforme(grupos);
    ODBRVTipGrup->setObjectName("ODBRVTipGrup");
    SGTipGrup = nuevaRejilla(grupos, "SGTipGrup", {"XXXX.X", "Alum", "Horas"});
    capaGrupos->addWidget(ODBRVTipGrup, 1);
    capaGrupos->addWidget(SGTipGrup);

    ListBoxAlum = new QListWidget(Splitter2);
    ListBoxAlum->setObjectName("ListBoxAlum");
    ListBoxAlum->setFlow(QListView::TopToBottom);  // three columns, filled down then across
    ListBoxAlum->setWrapping(true);
    ListBoxAlum->setResizeMode(QListView::Adjust);
    ListBoxAlum->setUniformItemSizes(true);
    // The filter watches the list's resizes so that ajustaColumnasLista can recompute the column
    // width (see eventFilter).
    ListBoxAlum->installEventFilter(this);
    {
        QPalette p = ListBoxAlum->palette();
        p.setColor(QPalette::Base, widgets::colorWindows(kColorRejillas));
        ListBoxAlum->setPalette(p);
    }
    Splitter2->addWidget(grupos);
    Splitter2->addWidget(ListBoxAlum);
    // In Splitter2 the groups area takes the extra height while the student list keeps its size.
    // In Splitter1 the lower area grows and the upper one does not.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter1->addWidget(superior);
    Splitter1->addWidget(Splitter2);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    // Both Editar buttons call the views' double-click handlers, so the buttons and a double click
    // open the same editors.
    connect(BCalcularTipos, &QPushButton::clicked, this, [this] { Protege([this] { BRecontarClick(); }); });
    connect(BTrasladarAbajo, &QPushButton::clicked, this, [this] { Protege([this] { BAbajoClick(); }); });
    connect(BTrasladarArriba, &QPushButton::clicked, this, [this] { Protege([this] { BArribaClick(); }); });
    connect(BEditarTipos, &QPushButton::clicked, this, [this] { Protege([this] { ODBRVTiposDblClick(); }); });
    connect(BEditarTipGrup, &QPushButton::clicked, this, [this] { Protege([this] { ODBRVTipGrupDblClick(); }); });
    connect(BOrgAuto, &QPushButton::clicked, this, [this] { Protege([this] { BOrgAutoClick(); }); });
    // All three check boxes share one handler, which reads the state of all three boxes.
    for (auto* cb : {CBMostrarComunes, CBOpcion, CBRepite})
        connect(cb, &QCheckBox::clicked, this, [this] { Protege([this] { CBMostrarComunesClick(); }); });
}

void TTiposForm::creaVistas() {
    const auto ambos = OrdenColumna::Ambos;
    ODBRVTipos->setVistas({
        {"simple", "Simple", "ASIGSCU",
         {{"ASIGS", 531, "Asignaturas", OrdenColumna::SoloDescendente}, {"NALUM", 32, "Alum", OrdenColumna::SoloAscendente}},
         "NALUM"},
        {"columnas", "Columnas", "ASIGSCU", {{"ASIGSCOL", 529, "Asignaturas", ambos}, {"NALUM", 29, "Alum", ambos}},
         "NALUM"},
    });
    const QString titulo = QStringLiteral("Asignatura.Division:Conexion");
    ODBRVTipGrup->setVistas({
        {"A", "Simple", "GRUPO", {{"NALUM", 31, "Alum", ambos}, {"ASIGSDC", 2000, titulo, ambos}}, "NALUM"},
        {"B", "Asig en columnas", "GRUPO", {{"NALUM", 31, "Alum", ambos}, {"ASIGSDC1", 2000, titulo, ambos}}, "NALUM"},
        {"C", "Conex y Asig en Columnas", "GRUPO", {{"NALUM", 31, "Alum", ambos}, {"ASIGSDC2", 2000, titulo, ambos}},
         "NALUM"},
        {"C_1", "Solo Conex en Columnas", "GRUPO", {{"NALUM", 29, "Alum", ambos}, {"ASIGSDC3", 2000, titulo, ambos}},
         "NALUM"},
    });
    ODBRVTipGrup->setVistaActiva("C_1");  // shown first
    ODBRVConex->setVistas({
        {"A", "A", "CON",
         {{"GRUPO", 14 + 8, "G", ambos}, {"ASIGDIV", 39 + 16, "AsigDv", ambos}, {"NALUM1", 29 + 8, "Alum", ambos}},
         ""},
    });
    // The groups view's four text columns are computed for each row by TTipGrupCalcFields; each
    // view shows the one its column names.
    ODBRVTipGrup->setCalculaCampos([](const dbase::Cursor& fila, widgets::CamposCalculados& v) {
        auto c = tipos::TTipGrupCalcFields(fila);
        v["ASIGSDC"] = std::move(c.ASIGSDC);
        v["ASIGSDC1"] = std::move(c.ASIGSDC1);
        v["ASIGSDC2"] = std::move(c.ASIGSDC2);
        v["ASIGSDC3"] = std::move(c.ASIGSDC3);
    });
    for (auto* v : {ODBRVTipos, ODBRVTipGrup, ODBRVConex})
        v->setColores(widgets::colorWindows(kColorEncabezados), widgets::colorWindows(kColorLista));
    OvcViewComboBox1->setVista(ODBRVTipos);
    OvcViewComboBox2->setVista(ODBRVTipGrup);
    ODBRVTipos->setAlEnumerar([this](dbase::Cursor& fila) { ODBRVTiposEnumerate(fila); });

    // protegido turns a member-function pointer into a slot that runs that function inside
    // Protege. The Enter handlers below are connected directly, without it.
    const auto protegido = [this](void (TTiposForm::*h)()) {
        return [this, h] { Protege([this, h] { (this->*h)(); }); };
    };
    connect(ODBRVTipos, &widgets::VistaInforme::ratonSoltado, this, protegido(&TTiposForm::ODBRVTiposMouseUp));
    connect(ODBRVTipos, &widgets::VistaInforme::teclaSoltada, this, protegido(&TTiposForm::ODBRVTiposKeyUp));
    connect(ODBRVTipGrup, &widgets::VistaInforme::ratonSoltado, this, protegido(&TTiposForm::ODBRVTipGrupMouseUp));
    connect(ODBRVTipGrup, &widgets::VistaInforme::teclaSoltada, this, protegido(&TTiposForm::ODBRVTipGrupKeyUp));
    connect(ODBRVTipos, &widgets::VistaInforme::entrada, this, &TTiposForm::ODBRVTiposEnter);
    connect(ODBRVTipGrup, &widgets::VistaInforme::entrada, this, &TTiposForm::ODBRVTipGrupEnter);
    connect(ODBRVTipos, &widgets::VistaInforme::dobleClic, this, protegido(&TTiposForm::ODBRVTiposDblClick));
    connect(ODBRVTipGrup, &widgets::VistaInforme::dobleClic, this, protegido(&TTiposForm::ODBRVTipGrupDblClick));

    // The types table's before-post and new-record events reach the logic through eventosTipos_,
    // which enlaceTipos_ links to the cursor in abreTablas.
    eventosTipos_.antesDeGrabar = [this](dbase::Cursor& c) { TTiposBeforePost(c); };
    eventosTipos_.nuevoRegistro = [this](dbase::Cursor& c) { TTiposNewRecord(c); };
}

// ---- Tables ---------------------------------------------------------------------

void TTiposForm::cierraTablas() {
    // The views are detached before the cursors are freed. enlaceTipos_ goes before tTipos_, whose
    // pointer it holds.
    for (auto* v : {ODBRVTipos, ODBRVTipGrup, ODBRVConex})
        if (v) v->setCursor(nullptr);
    enlaceTipos_.reset();
    tTipos_.reset();
    tTipGrup_.reset();
    tConex_.reset();
}

void TTiposForm::abreTablas() {
    const auto& dir = logica_->dirDatos();
    // Each table is opened only when it is absent, so a second call reuses the open cursors.
    // tipos2 and tipgrup2 are ordered by tag N and conex by TNCCON, and each starts at its first
    // row.
    if (!tTipos_) {
        auto t = std::make_unique<dbase::Cursor>(dir, "tipos2");
        t->setTag("N");
        t->first();
        tTipos_ = std::move(t);
        enlaceTipos_ = std::make_unique<widgets::EnlaceEventos>(tTipos_.get(), &eventosTipos_);
    }
    if (!tTipGrup_) {
        auto t = std::make_unique<dbase::Cursor>(dir, "tipgrup2");
        t->setTag("N");
        t->first();
        tTipGrup_ = std::move(t);
    }
    if (!tConex_) {
        auto t = std::make_unique<dbase::Cursor>(dir, "conex");
        t->setTag("TNCCON");
        t->first();
        tConex_ = std::move(t);
    }
    // setCursor is called only when a view holds a different cursor, so a view that is already
    // bound is not reset.
    if (ODBRVTipos->cursorTabla() != tTipos_.get()) ODBRVTipos->setCursor(tTipos_.get());
    if (ODBRVTipGrup->cursorTabla() != tTipGrup_.get()) ODBRVTipGrup->setCursor(tTipGrup_.get());
    if (ODBRVConex->cursorTabla() != tConex_.get()) ODBRVConex->setCursor(tConex_.get());
}

template <class F>
void TTiposForm::conTablasCerradas(F&& trabajo) {
    // trabajo runs with all cursors closed. Reabre's destructor reopens them when the scope ends,
    // whether trabajo returns or throws, and runs the reopening inside Protege.
    cierraTablas();
    struct Reabre {
        TTiposForm* f;
        ~Reabre() { Protege([this] { f->abreTablas(); }); }
    } reabre{this};
    std::forward<F>(trabajo)();
}

// What RellenarSGTipGrup does to "T&rasladar" when it runs inside a longer
// recomputation: enabled when the groups view has something selected.
void TTiposForm::habilitaArriba(const std::optional<std::string>& grupo) {
    // This only ever enables the button. With no group or no rows, whatever state was set before
    // is kept.
    if (grupo && tTipGrup_ && !tTipGrup_->isEmpty()) BTrasladarArriba->setEnabled(true);
}

// ---- Opening and closing ----------------------------------------------------------

void TTiposForm::CargarTiposCurso() {
    // The load rewrites the working copies through tables of its own.
    cierraTablas();
    // The cursors are closed first so that the load can rewrite the files, then reopened.
    logica_->CargarTiposCurso();
    abreTablas();
}

void TTiposForm::GuardarTiposCurso() {
    conTablasCerradas([this] { logica_->GuardarTiposCurso(); });
}

void TTiposForm::FormCreate() {
    setWindowTitle(QString::fromStdString(logica_->titulo()));
    const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen, a 1024 by 768 area is assumed; only its width is used.
    const QRect r = pantalla ? pantalla->geometry() : QRect(0, 0, 1024, 768);
    widgets::ColocaBajoBarra(this, r.width());
    // Example: a 700-pixel window gives the upper area 269 and the lower area 431, which is split
    // into 319 for the groups and 112 for the list. max(1, …) keeps every size positive on a short
    // window.
    Splitter1->setSizes({kAltoSuperior, std::max(1, height() - kAltoSuperior)});
    Splitter2->setSizes({std::max(1, height() - kAltoSuperior - kAltoLista), kAltoLista});

    // The lists, the strings, the grids and CONEX of the course (the load ran
    // just before, in the constructor). The views are rebuilt and their
    // headings closed when the constructor's update ends.
    logica_->casillas = casillas();
    logica_->CalcularCadenasTipos();
    logica_->RellenarSGTipos();
    // nullopt fills SGTipGrup with no group chosen.
    logica_->RellenarSGTipGrup(std::nullopt);
    logica_->CalcularConexiones();
    muestraRejillas();
}

bool TTiposForm::FormClose() {
    // The lists are freed and the working copies merged; a second close (the
    // close box first, then the step machine) merges again, changing nothing.
    bool fundido = false;
    // fundido is set inside the lambda and read only after Reabre has reopened the tables.
    conTablasCerradas([&] { fundido = logica_->Cerrar(); });
    return fundido;
}

void TTiposForm::closeEvent(QCloseEvent* e) {
    bool fundido = false;
    // fundido stays false unless FormClose returns true, and in that case the close is ignored.
    Protege([&] { fundido = FormClose(); });
    // Hidden; the step machine frees the window when it leaves step 5. After
    // a failed merge (its message shown) the window stays open, with the
    // changes in its working copies, so that closing can be tried again.
    if (fundido)
        e->accept();
    else
        e->ignore();
}

bool TTiposForm::eventFilter(QObject* objeto, QEvent* evento) {
    // The student list keeps its three columns however its splitter moves.
    if (objeto == ListBoxAlum && evento->type() == QEvent::Resize) ajustaColumnasLista();
    // The event is never consumed here; the base class decides.
    return QWidget::eventFilter(objeto, evento);
}

void TTiposForm::ajustaColumnasLista() {
    if (!ListBoxAlum) return;
    // Example: a viewport 302 pixels wide gives (302 - 2) / 3 = 100 per column. Below 182 pixels
    // the 60-pixel floor applies, so fewer than three columns fit.
    const int ancho = std::max(60, (ListBoxAlum->viewport()->width() - 2) / 3);
    ListBoxAlum->setGridSize(QSize(ancho, QFontMetrics(ListBoxAlum->font()).height() + 2));
}

// ---- Commands -------------------------------------------------------------------

void TTiposForm::BRecontarClick() {
    // The selected group is read before the views are frozen. It is passed to the recompute and to
    // habilitaArriba.
    VentanaEspera espera(parentWidget(), "Calculando los tipos");
    CursorEspera hourglass;
    const auto grupo = grupoSeleccionado();
    // The views do not follow the tables while the classification rewrites
    // them (they still show the old rows under the question "Borrar tipos?").
    {
        // The Quietas scope ends before muestraRejillas, so the views follow their tables again
        // once the recompute is done.
        Quietas quietas{ODBRVTipos, ODBRVTipGrup, ODBRVConex};
        logica_->casillas = casillas();
        logica_->CalcularTipos(grupo);
    }
    muestraRejillas();
    habilitaArriba(grupo);
}

void TTiposForm::CBMostrarComunesClick() {
    CursorEspera hourglass;
    const auto grupo = grupoSeleccionado();
    {
        Quietas quietas{ODBRVTipos, ODBRVTipGrup};
        // Only two views are held here; the connection view keeps following its table.
        logica_->CambiarCasillas(casillas(), grupo);
    }
    muestraRejillas();
    habilitaArriba(grupo);
    ODBRVTipGrup->expandeTodo(false);
    ODBRVTipos->expandeTodo(false);
}

void TTiposForm::BOrgAutoClick() {
    // With no organiser set, the button does nothing.
    if (!organizar_) return;
    // The working copies are not merged before the call; after a run the
    // organiser has written the masters and they are loaded again. Without a
    // run nothing is reloaded, so the changes made here are kept.
    const bool huboEjecucion = organizar_();
    if (!huboEjecucion) {
        // Without a run, the logic is still told (with false), and nothing is reloaded.
        logica_->TrasOrganizar(false, grupoSeleccionado());
        return;
    }
    VentanaEspera espera(parentWidget(), "Clasificando los tipos");
    const auto grupo = grupoSeleccionado();
    {
        Quietas quietas{ODBRVTipos, ODBRVTipGrup, ODBRVConex};
        // The masters are reloaded with all cursors closed and inside Quietas. The tables reopen
        // as conTablasCerradas returns, and the views follow them again when Quietas ends.
        conTablasCerradas([&] {
            logica_->casillas = casillas();
            logica_->TrasOrganizar(true, grupo);
        });
    }
    muestraRejillas();
    habilitaArriba(grupo);
    for (auto* v : {ODBRVTipos, ODBRVTipGrup, ODBRVConex}) v->expandeTodo(false);
}

// The moves (BAbajoClick, BArribaClick) and the two editors
// (ODBRVTiposDblClick, ODBRVTipGrupDblClick) live in traslados_ventana.cpp.

// ---- The views -------------------------------------------------------------------

void TTiposForm::ODBRVTiposMouseUp() { muestraAlumnos(logica_->ListarAlumnosTipo(lineaActual(ODBRVTipos))); }

// A key release does the same as a mouse release, so moving with the arrow keys also updates the
// student list.
void TTiposForm::ODBRVTiposKeyUp() { ODBRVTiposMouseUp(); }

void TTiposForm::ODBRVTipGrupMouseUp() {
    CursorEspera hourglass;
    // The button is enabled only when RellenarSGTipGrup returns true; a false result does not
    // disable it.
    if (logica_->RellenarSGTipGrup(grupoSeleccionado())) BTrasladarArriba->setEnabled(true);
    muestraSGTipGrup();
    muestraAlumnos(logica_->ListarAlumnosGrupo(lineaActual(ODBRVTipGrup)));
}

void TTiposForm::ODBRVTipGrupKeyUp() { ODBRVTipGrupMouseUp(); }

void TTiposForm::ODBRVTiposEnter() {
    // Entering a view enables the move out of it and disables the move in the opposite direction.
    BTrasladarAbajo->setEnabled(true);
    BTrasladarArriba->setEnabled(false);
}

void TTiposForm::ODBRVTipGrupEnter() {
    BTrasladarAbajo->setEnabled(false);
    BTrasladarArriba->setEnabled(true);
}

void TTiposForm::ODBRVTiposEnumerate(dbase::Cursor& fila) {
    // Called for each row the types view enumerates; it passes the row's N to the logic.
    logica_->MarcarSeleccionado(static_cast<int>(fila.getInt("N")));
}

void TTiposForm::TTiposBeforePost(dbase::Cursor& fila) { logica_->TTiposBeforePost(fila); }

void TTiposForm::TTiposNewRecord(dbase::Cursor& fila) { logica_->TTiposNewRecord(fila); }

// ---- Helpers ---------------------------------------------------------------------

tipos::Casillas TTiposForm::casillas() const {
    tipos::Casillas c;
    c.CBMostrarComunes = CBMostrarComunes->isChecked();
    c.CBOpcion = CBOpcion->isChecked();
    c.CBRepite = CBRepite->isChecked();
    return c;
}

// Returns nullopt when the groups view has no current group.
std::optional<std::string> TTiposForm::grupoSeleccionado() const { return ODBRVTipGrup->grupoActual(); }

std::optional<tipos::LineaVista> TTiposForm::lineaActual(widgets::VistaInforme* v) const {
    dbase::Cursor* c = v->cursorTabla();
    // Returns nullopt when the view has no cursor, when the current index has no bookmark, or when
    // the cursor cannot go to that bookmark. Otherwise the cursor sits on that row, and lineaDe
    // reads it, told whether the current line is a heading.
    if (!c) return std::nullopt;
    const QModelIndex i = v->currentIndex();
    const auto marca = v->modelo()->marca(i);
    if (!marca || !c->gotoBookmark(*marca)) return std::nullopt;
    return tipos::lineaDe(*c, v->hayEncabezadoActual());
}

void TTiposForm::muestraRejillas() {
    // SGTipos and SGTipGrup are refilled from the cell lists the logic computed last.
    llenaRejilla(SGTipos, logica_->CeldasSGTipos);
    muestraSGTipGrup();
}

void TTiposForm::muestraSGTipGrup() { llenaRejilla(SGTipGrup, logica_->CeldasSGTipGrup); }

void TTiposForm::muestraAlumnos(const std::vector<std::string>& lineas) {
    // The list is cleared and refilled with painting off. Its column width is then recomputed for
    // the new items.
    ListBoxAlum->setUpdatesEnabled(false);
    ListBoxAlum->clear();
    QStringList items;
    items.reserve(static_cast<qsizetype>(lineas.size()));
    for (const auto& l : lineas) items << QString::fromStdString(l);
    ListBoxAlum->addItems(items);
    ListBoxAlum->setUpdatesEnabled(true);
    ajustaColumnasLista();
}

}  // namespace vorazo
