#include "selvardep/selvar_depart.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "selvardep/etiqueta_girada.h"
#include "selvardep/grid_preferencias.h"
#include "selvardep/recalcula.h"
#include "widgets/colocacion.h"
#include "widgets/eventos_tabla.h"
#include "widgets/rejilla_datos.h"
#include "widgets/teclado.h"

namespace selvardep {

TFormSelvarDep* FormSelvarDep = nullptr;

namespace {

constexpr int kColorPanel = 14734780;
constexpr int kColorFondo = 11310206;
constexpr int kColorRejilla = 12972798;
constexpr int kColorTitulos = 8840957;

QColor colorWin(int valor) { return GridPreferencias::colorWindows(valor); }

QWidget* panel(const char* nombre, int color, QWidget* padre) {
    auto* w = new QWidget(padre);
    w->setObjectName(nombre);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colorWin(color));
    w->setPalette(pal);
    return w;
}

QLabel* etiqueta(const QString& texto, QWidget* padre, const char* nombre = nullptr) {
    auto* l = new QLabel(texto, padre);
    if (nombre) l->setObjectName(nombre);
    return l;
}

widgets::RejillaDatos* rejilla(const char* nombre, QWidget* padre) {
    auto* r = new widgets::RejillaDatos(padre);
    r->setObjectName(nombre);
    r->setColores(colorWin(kColorRejilla), colorWin(kColorTitulos));
    return r;
}

widgets::ColumnaRejilla columna(const char* campo, int ancho, const char* titulo, bool soloLectura = false) {
    widgets::ColumnaRejilla c;
    c.campo = campo;
    c.ancho = ancho;
    c.titulo = QString::fromUtf8(titulo);
    c.soloLectura = soloLectura;
    return c;
}

// A square of the legend with its label.
QWidget* leyenda(const QColor& color, const QString& texto, QWidget* padre) {
    auto* fila = new QWidget(padre);
    auto* h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 0, 0, 0);
    auto* cuadrado = new QLabel(fila);
    cuadrado->setFixedSize(14, 14);
    cuadrado->setStyleSheet(QString("background-color: %1; border: 1px solid black;").arg(color.name()));
    h->addWidget(cuadrado);
    h->addWidget(new QLabel(texto, fila), 1);
    return fila;
}

// The next (or previous) control that takes the focus from the keyboard,
// after `desde` and outside it; `desde` itself when there is none.
QWidget* siguienteControl(QWidget* desde, bool adelante) {
    QWidget* w = desde;
    for (;;) {
        w = adelante ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == desde) return desde;
        if (w->window() == desde->window() && !desde->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
}

}  // namespace

dbase::Filter filtroProfesor(const std::string& abrev) {
    return {dbase::Condition{"PROF", abrev, dbase::Condition::Op::Equal}};
}

TFormSelvarDep::TFormSelvarDep(const std::filesystem::path& dir, QWidget* parent)
    : QWidget(parent), tablas_(abreTablas(dir)) {
    muestraError_ = [this](const QString& texto) { QMessageBox::critical(this, QApplication::applicationName(), texto); };
    setObjectName("FormSelvarDep");
    setWindowTitle("Veltrana Departamentos");
    resize(800, 580);
    try {
        construye();
        FormCreate();
        tamanoInicial();
    } catch (...) {
        sueltaTablas();
        throw;
    }
    widgets::TecladoWindows(this);
    FormSelvarDep = this;
}

TFormSelvarDep::~TFormSelvarDep() {
    if (FormSelvarDep == this) FormSelvarDep = nullptr;
    sueltaTablas();
}

void TFormSelvarDep::sueltaTablas() {
    if (escuchaProfes_ >= 0) tablas_.profes->removeChangeListener(escuchaProfes_);
    if (escuchaAsigDeProf_ >= 0) tablas_.asigDeProf->removeChangeListener(escuchaAsigDeProf_);
    escuchaProfes_ = escuchaAsigDeProf_ = -1;
    // The grids are deleted after the cursors: they must let go of them first.
    for (widgets::RejillaDatos* r : {wwDBGridAsigDepart_, wwDBGridProfes_, wwDBGridAsigdeProf_})
        if (r) r->setCursor(nullptr);
}

void TFormSelvarDep::FormCreate() {
    PreparaGridPref();
    tablas_.profes->first();
    escuchaProfes_ = tablas_.profes->addChangeListener([this] { DataSourceProfesDataChange(); });
    escuchaAsigDeProf_ = tablas_.asigDeProf->addChangeListener([this] {
        // A row deleted from the keyboard changes the totals as much as an
        // edited number does.
        if (!recontando_ && !pref_.guardando()) {
            recuentoPendiente_ = true;
            QTimer::singleShot(0, this, [this] { RecalculaTotales(); });
        }
    });
    // The first teacher is current from the start: show its subjects and cells.
    DataSourceProfesDataChange();
    wwDBGridProfesRowChanged();
}

// The default size shows a typical department whole, in the font in use:
// every subject of the department and every teacher (up to twelve rows each),
// the subjects of the teacher who has most, the totals, and the preference
// grid with all the department's hours. Never smaller than the design's 800
// by 580, nor larger than the screen's free area (there the grids scroll).
void TFormSelvarDep::tamanoInicial() {
    QSize libre(4096, 4096);
    if (const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen())
        libre = pantalla->availableGeometry().size().shrunkBy(widgets::MarcoDe(this));
    ponTamanoInicial(libre);
}

void TFormSelvarDep::ponTamanoInicial(const QSize& libre) {
    static constexpr int kMaxFilas = 12;
    ensurePolished();  // the sizes of the letters finally in use
    const int altoProf = LabProfesores_->heightForWidth(CajaProfesores_->width());
    LabProfesores_->setGeometry(0, 0, CajaProfesores_->width(), altoProf);
    CajaProfesores_->setFixedHeight(altoProf);
    const auto filas = [](std::size_t n, int minimo) { return std::clamp(static_cast<int>(n), minimo, kMaxFilas); };
    int masAsignaturas = 0;
    {
        dbase::Cursor c(tablas_.nombres.dir, tablas_.nombres.asigDeProf, dbase::OpenMode::ReadOnly);
        std::map<std::string, int> porProfesor;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next())
            masAsignaturas = std::max(masAsignaturas, ++porProfesor[c.getString("PROF")]);
    }
    const std::pair<widgets::RejillaDatos*, int> rejillas[] = {
        {wwDBGridAsigDepart_, filas(tablas_.asigDepart->recordCount(), 4)},
        {wwDBGridProfes_, filas(tablas_.profes->recordCount(), 4)},
        {wwDBGridAsigdeProf_, filas(static_cast<std::size_t>(masAsignaturas), 3)},
    };
    for (const auto& [r, n] : rejillas) r->setMinimumSize(r->tamanoPara(n));
    layout()->activate();
    QSize tamano = minimumSizeHint().expandedTo(QSize(800, 580));
    // The panel of the preference grid wraps its texts: its height follows
    // its width.
    const int info = std::max(232, PanelInfo_->minimumSizeHint().width());
    if (QLayout* l = PanelInfo_->layout(); l && l->hasHeightForWidth())
        tamano.setHeight(std::max(tamano.height(), l->totalHeightForWidth(info)));
    if (tamano.width() > libre.width() || tamano.height() > libre.height()) {
        for (const auto& [r, n] : rejillas) r->setMinimumSize(0, 0);
        tamano = tamano.boundedTo(libre);
    }
    resize(tamano);
    divisorVertical_->setSizes({tamano.width() - info, info});
    const int sol = std::max(220, PanelSol_->minimumSizeHint().height());
    divisorHorizontal_->setSizes({tamano.height() - sol, sol});
}

void TFormSelvarDep::wwDBGridAsigdeProfCalcCellColors(const std::string& campo, QColor& fondo, QColor& texto) {
    if (campo == kNGruposProf) {
        fondo = Qt::white;
        texto = Qt::black;
    }
}

void TFormSelvarDep::construye() {
    auto* principal = new QHBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    auto* vertical = divisorVertical_ = new QSplitter(Qt::Horizontal, this);
    principal->addWidget(vertical);

    Panel1_ = panel("Panel1", kColorFondo, vertical);
    PanelInfo_ = panel("PanelInfo", kColorPanel, vertical);
    vertical->addWidget(Panel1_);
    vertical->addWidget(PanelInfo_);
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 0);
    vertical->setSizes({800 - 232, 232});

    auto* capas1 = new QVBoxLayout(Panel1_);
    capas1->setContentsMargins(0, 0, 0, 0);
    auto* horizontal = divisorHorizontal_ = new QSplitter(Qt::Vertical, Panel1_);
    capas1->addWidget(horizontal);
    PanelDat_ = panel("PanelDat", kColorPanel, horizontal);
    PanelSol_ = panel("PanelSol", kColorPanel, horizontal);
    horizontal->addWidget(PanelDat_);
    horizontal->addWidget(PanelSol_);
    horizontal->setStretchFactor(0, 1);
    horizontal->setStretchFactor(1, 0);
    horizontal->setSizes({580 - 220, 220});

    // ---- the department, its subjects and its teachers
    auto* dat = new QVBoxLayout(PanelDat_);
    const QString nombreDepart =
        tablas_.depart->isEmpty() ? QString() : QString::fromStdString(tablas_.depart->getString("DEPART"));
    LDepartSelvarDep_ = etiqueta("Departamento: " + nombreDepart, PanelDat_, "LDepartSelvarDep");
    QFont negrita = LDepartSelvarDep_->font();
    negrita.setBold(true);
    LDepartSelvarDep_->setFont(negrita);
    dat->addWidget(LDepartSelvarDep_);

    auto* filaAsig = new QHBoxLayout;
    filaAsig->addWidget(new EtiquetaGirada({"Asignaturas", "del departamento"}, PanelDat_));
    wwDBGridAsigDepart_ = rejilla("wwDBGridAsigDepart", PanelDat_);
    wwDBGridAsigDepart_->setColumnas({columna("ASIGTEXT", 44, "Asignaturas"), columna("NGRUPOS", 4, "Vorazo"),
                                      columna(kNGruposUsados, 5, "Vorazo~elegidos"),
                                      columna("NHORAS", 4, "Horas~grupo"), columna("THORAS", 3, "Total~horas")});
    wwDBGridAsigDepart_->setLineasTitulo(2);
    wwDBGridAsigDepart_->setTitulosCentrados(true);
    wwDBGridAsigDepart_->setSoloLectura(true);
    // Nothing to do from cell to cell in a read-only grid: Tab goes on to the
    // next control, so that the keyboard reaches the teachers.
    wwDBGridAsigDepart_->setTabKeyNavigation(false);
    wwDBGridAsigDepart_->setCursor(tablas_.asigDepart.get());
    filaAsig->addWidget(wwDBGridAsigDepart_, 1);
    dat->addLayout(filaAsig, 1);

    auto* filaProf = new QHBoxLayout;
    // The wrapped text sits in a box of its own, so that the height it needs
    // for its width does not upset the sharing of the panel's height.
    CajaProfesores_ = new QWidget(PanelDat_);
    CajaProfesores_->setFixedWidth(110);
    LabProfesores_ = etiqueta("Profesores. Seleccionar para mostrar sus asignaturas en el cuadro inferior",
                              CajaProfesores_, "LabProfesores");
    LabProfesores_->setWordWrap(true);
    LabProfesores_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    filaProf->addWidget(CajaProfesores_, 0, Qt::AlignTop);
    wwDBGridProfes_ = rejilla("wwDBGridProfes", PanelDat_);
    wwDBGridProfes_->setColumnas({columna("NOMBRE", 45, "Profesor"), columna("THORAS", 6, "Horas")});
    wwDBGridProfes_->setSoloLectura(true);
    wwDBGridProfes_->setTabKeyNavigation(false);
    wwDBGridProfes_->setCursor(tablas_.profes.get());
    filaProf->addWidget(wwDBGridProfes_, 1);
    dat->addLayout(filaProf, 1);
    connect(wwDBGridProfes_, &widgets::RejillaDatos::filaCambiada, this, [this] {
        wwDBGridProfesRowChanged();
        DataSourceProfesDataChange();
    });

    // ---- the current teacher's subjects
    auto* sol = new QVBoxLayout(PanelSol_);
    LabNombreProfesor_ = etiqueta("", PanelSol_, "LabNombreProfesor");
    LabNombreProfesor_->setFont(negrita);
    LabNombreProfesor_->setStyleSheet("color: maroon;");
    sol->addWidget(LabNombreProfesor_);
    auto* filaSol = new QHBoxLayout;
    // Above the grid rather than beside it: the subject column is wide.
    sol->addWidget(
        etiqueta("Asignaturas del profesor seleccionado.\nEscribir en la columna \"Vorazo\".", PanelSol_));
    wwDBGridAsigdeProf_ = rejilla("wwDBGridAsigdeProf", PanelSol_);
    std::vector<widgets::ColumnaRejilla> columnas = {columna("ASIGTEXT", 45, "Asignaturas", true),
                                                     columna(kNGruposProf, 4, "Vorazo"),
                                                     columna("THORASPROF", 4, "Horas", true)};
    for (auto& col : columnas) wwDBGridAsigdeProfCalcCellColors(col.campo, col.fondo, col.texto);
    wwDBGridAsigdeProf_->setColumnas(std::move(columnas));
    wwDBGridAsigdeProf_->setLineasTitulo(2);
    wwDBGridAsigdeProf_->setTitulosCentrados(true);
    wwDBGridAsigdeProf_->setPermiteInsertar(true);
    wwDBGridAsigdeProf_->setPermiteBorrar(true);
    // A new row belongs to the teacher on show; without it the row would vanish
    // behind the teacher filter as soon as it is written.
    wwDBGridAsigdeProf_->setNuevoRegistro([this](dbase::Cursor& c) {
        if (!tablas_.profes->isEmpty() && tablas_.profes->recNo() != 0)
            c.setString("PROF", tablas_.profes->getString("ABREV"));
    });
    wwDBGridAsigdeProf_->setCampoCambiado(
        [this](dbase::Cursor&, const std::string&) { wwDBGridAsigdeProfFieldChanged(); });
    // A number of groups whose hours would not fit the totals' fields is not
    // stored: the row stays for the user to correct (or drop with Escape).
    wwDBGridAsigdeProf_->setAntesDeGrabar([this](dbase::Cursor& c) {
        try {
            compruebaTotales(tablas_.nombres, filaPendiente(c));
        } catch (...) {
            rechazada_ = true;
            throw;
        }
        rechazada_ = false;
    });
    wwDBGridAsigdeProf_->setCursor(tablas_.asigDeProf.get());
    // The current cell starts in the column the user writes in, whenever the
    // rows are read afresh (another teacher): a number typed on the subject's
    // name, which cannot be edited, went nowhere.
    connect(wwDBGridAsigdeProf_->modelo(), &QAbstractItemModel::modelReset, this,
            &TFormSelvarDep::aLaColumnaVorazo);
    filaSol->addWidget(wwDBGridAsigdeProf_, 1);
    sol->addLayout(filaSol, 1);
    BSalir_ = new QPushButton("&Cerrar", PanelSol_);
    BSalir_->setObjectName("BSalir");
    BSalir_->setStyleSheet(
        "QPushButton { border: 1px solid #404040; border-radius: 8px; padding: 4px 18px; background: #e8e8e8; }"
        "QPushButton:pressed { background: #c8c8c8; }"
        // The rules above replace the style's own focus frame.
        "QPushButton:focus { border: 2px solid #1f5fbf; padding: 3px 17px; }");
    connect(BSalir_, &QPushButton::clicked, this, &QWidget::close);
    auto* filaBoton = new QHBoxLayout;
    filaBoton->addStretch(1);
    filaBoton->addWidget(BSalir_);
    sol->addLayout(filaBoton);

    // ---- the preference grid and its legend
    auto* info = new QVBoxLayout(PanelInfo_);
    auto* labPref = etiqueta("Preferencias:", PanelInfo_);
    labPref->setFont(negrita);
    info->addWidget(labPref);
    auto* labInstr =
        etiqueta("Seleccione una celda y pulse la barra espaciadora para cambiar su color.", PanelInfo_);
    labInstr->setWordWrap(true);
    info->addWidget(labInstr);
    info->addWidget(leyenda(palette().color(QPalette::Button), "Disponible", PanelInfo_));
    info->addWidget(leyenda(colorWin(colorEstado(kPosibleNoUsar)), "Si es posible no usar", PanelInfo_));
    info->addWidget(leyenda(colorWin(colorEstado(kNoUsar)), "No usar", PanelInfo_));
    info->addWidget(leyenda(colorWin(colorEstado(kNoHayClase)), "No hay clase", PanelInfo_));
    gridPref_ = new GridPreferencias(PanelInfo_);
    info->addWidget(gridPref_, 0, Qt::AlignHCenter);
    LabAvisoPref_ = etiqueta("", PanelInfo_, "LabAvisoPref");
    LabAvisoPref_->setWordWrap(true);
    LabAvisoPref_->setStyleSheet("color: maroon;");
    info->addWidget(LabAvisoPref_);
    info->addStretch(1);
    // The preference grid keeps Tab for its cells: Ctrl+Tab and Ctrl+Shift+Tab
    // leave it (the data grids do the same by themselves).
    gridPref_->installEventFilter(this);
    connect(gridPref_, &GridPreferencias::teclaPulsada, this,
            [this](Preferencias::Tecla t) { OvcTCFieldKeyPress(t); });
}

QString TFormSelvarDep::avisoPreferencias() const {
    return pref_.aviso() ? QString::fromStdString(*pref_.aviso()) : QString();
}

void TFormSelvarDep::PreparaGridPref() {
    pref_.prepara(*tablas_.depart, *tablas_.profes);
    gridPref_->setPreferencias(&pref_);
    gridPref_->setVisible(pref_.enUso());
    LabAvisoPref_->setText(avisoPreferencias());
    LabAvisoPref_->setVisible(!pref_.enUso());
}

void TFormSelvarDep::muestraProfesor() {
    dbase::Cursor& p = *tablas_.profes;
    const bool hay = !p.isEmpty() && p.recNo() != 0;
    LabNombreProfesor_->setText(hay ? QString::fromStdString(p.getString("NOMBRE")) : QString());
}

void TFormSelvarDep::DataSourceProfesDataChange() {
    if (pref_.guardando() || !tablas_.asigDeProf) return;
    try {
        dbase::Cursor& p = *tablas_.profes;
        const bool hay = !p.isEmpty() && p.recNo() != 0;
        const std::string abrev = hay ? p.getString("ABREV") : std::string();
        muestraProfesor();
        // Totals written to the teacher's row change its data, not the teacher:
        // the subject grid then keeps its row.
        if (filtroPuesto_ && abrev == filtroAbrev_) return;
        // A row that cannot be stored is dropped once the user has been told
        // again: it belongs to the teacher being left.
        if (tablas_.asigDeProf->state() != dbase::Cursor::State::Browse && !wwDBGridAsigdeProf_->terminaEdicion())
            widgets::cancelaEdicion(*tablas_.asigDeProf);
        rechazada_ = false;
        tablas_.asigDeProf->setFilter(filtroProfesor(abrev));
        filtroPuesto_ = true;
        filtroAbrev_ = abrev;
        wwDBGridAsigdeProf_->refresca();
        aLaColumnaVorazo();
    } catch (const std::exception& e) {
        error(e);
    }
}

void TFormSelvarDep::aLaColumnaVorazo() {
    widgets::RejillaDatos* g = wwDBGridAsigdeProf_;
    const int col = g->modelo()->columnaDe(kNGruposProf);
    const int fila = g->modelo()->filaCursor();
    if (col >= 0 && fila >= 0 && g->currentIndex() != g->model()->index(fila, col))
        g->setCurrentIndex(g->model()->index(fila, col));
}

void TFormSelvarDep::wwDBGridProfesRowChanged() {
    try {
        pref_.carga(*tablas_.profes);
    } catch (const std::exception& e) {
        error(e);
    }
    gridPref_->update();
}

void TFormSelvarDep::wwDBGridAsigdeProfFieldChanged() {
    // The grid is still inside its edit when it reports the change; the
    // recount posts the row, so it runs once the grid is done.
    rechazada_ = false;
    recuentoPendiente_ = true;
    QTimer::singleShot(0, this, [this] { RecalculaTotales(); });
}

bool TFormSelvarDep::filaNuevaSinTocar() const {
    return tablas_.asigDeProf->state() == dbase::Cursor::State::Insert && !wwDBGridAsigdeProf_->modelo()->modificada();
}

void TFormSelvarDep::RecalculaTotales(bool alCerrar) {
    // A new row the user has not written in yet (Down from the last row just
    // after typing a number) is no change: it stays for the user, as the
    // number already posted is counted.
    const bool editando = tablas_.asigDeProf->state() != dbase::Cursor::State::Browse && !filaNuevaSinTocar();
    const bool pendiente = recuentoPendiente_ || editando;
    recuentoPendiente_ = false;
    if (!pendiente || recontando_) return;
    // The grid has just refused this row and said why: once is enough.
    if (editando && rechazada_ && !alCerrar) return;
    recontando_ = true;
    if (editando && !wwDBGridAsigdeProf_->terminaEdicion()) {
        recontando_ = false;
        return;
    }
    wwDBGridAsigDepart_->suspende();
    wwDBGridProfes_->suspende();
    wwDBGridAsigdeProf_->suspende();
    try {
        recuentaTotales(tablas_.nombres);
    } catch (const std::exception& e) {
        error(e);
    }
    wwDBGridAsigdeProf_->reanuda();
    wwDBGridProfes_->reanuda();
    wwDBGridAsigDepart_->reanuda();
    recontando_ = false;
}

void TFormSelvarDep::OvcTCFieldKeyPress(Preferencias::Tecla tecla) {
    try {
        const Celda nueva = pref_.pulsa(tecla, gridPref_->activa(), *tablas_.profes);
        gridPref_->setActiva(nueva);
    } catch (const std::exception& e) {
        error(e);
    }
    gridPref_->update();
}

void TFormSelvarDep::FormActivate() { gridPref_->update(); }

void TFormSelvarDep::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QWidget::changeEvent(event);
}

bool TFormSelvarDep::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress && objeto == gridPref_) {
        auto* k = static_cast<QKeyEvent*>(evento);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier)) {
            const bool adelante = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
            auto* desde = static_cast<QWidget*>(objeto);
            if (QWidget* w = siguienteControl(desde, adelante); w != desde)
                w->setFocus(adelante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void TFormSelvarDep::closeEvent(QCloseEvent* event) {
    // A number typed just before closing is written and counted, not dropped
    // with the cursor; one that cannot be stored keeps the window open.
    widgets::RejillaDatos* g = wwDBGridAsigdeProf_;
    const bool celdaAbierta = g->currentIndex().isValid() && g->indexWidget(g->currentIndex());
    if (celdaAbierta && !g->terminaEdicion()) {
        event->ignore();
        return;
    }
    RecalculaTotales(!celdaAbierta);
    if (filaNuevaSinTocar()) widgets::cancelaEdicion(*tablas_.asigDeProf);
    if (tablas_.asigDeProf->state() != dbase::Cursor::State::Browse) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFormSelvarDep::error(const std::exception& e) {
    if (muestraError_) muestraError_(QString::fromUtf8(e.what()));
}

std::unique_ptr<TFormSelvarDep> creaVentana(const std::filesystem::path& dir,
                                            const std::function<void(const QString&)>& muestraError) {
    try {
        return std::make_unique<TFormSelvarDep>(dir);
    } catch (const std::exception& e) {
        muestraError(QString::fromUtf8(e.what()));
    } catch (...) {
        muestraError(QString());
    }
    return nullptr;
}

}  // namespace selvardep
