#include "grupos/editors/asigcur.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/servicios/estado.h"

#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace vorazo {

TAsigCurForm* AsigCurForm = nullptr;

namespace {

// A grid under its bold title panel.
QWidget* conTitulo(QWidget* padre, const QString& titulo, QWidget* rejilla) {
    auto* caja = new QWidget(padre);
    auto* etiqueta = new QLabel(titulo, caja);
    etiqueta->setAutoFillBackground(true);
    QPalette p = etiqueta->palette();
    p.setColor(QPalette::Window, widgets::colorWindows(editores::kColorPanelTitulo));
    etiqueta->setPalette(p);
    QFont f = etiqueta->font();
    f.setBold(true);
    f.setPixelSize(16);
    etiqueta->setFont(f);
    etiqueta->setAlignment(Qt::AlignCenter);
    auto* l = new QVBoxLayout(caja);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(etiqueta);
    rejilla->setParent(caja);
    l->addWidget(rejilla, 1);
    return caja;
}

}  // namespace

// The handler's whole work at once: the edited row is posted, every optional
// row of its block set and posted, and the grid back on the row it stands on.
// The block and the value are those of the change: by the time this runs the
// grid may have left the edited row (Down posts it on the way).
void TAsigCurForm::propagaBloque(const std::string& campo, long long bloque, bool cuenta, int nasalum) {
    Protege([&] {
        widgets::RejillaDatos* r = DBGridAsigCurOpt;
        dbase::Cursor& t = logica_->tabla(editores::Optativa);
        if (!r->terminaEdicion()) return;
        if (t.isEmpty()) return;
        const dbase::Cursor::Bookmark marca = t.bookmark();
        struct Suelta {
            widgets::RejillaDatos* r;
            dbase::Cursor& t;
            dbase::Cursor::Bookmark marca;
            ~Suelta() {
                t.gotoBookmark(marca);
                r->reanuda();
                r->refresca();
            }
        } suelta{r, t, marca};
        r->suspende();
        if (campo == "CUENTA")
            logica_->cambiaCuentaBloque(bloque, cuenta);
        else
            logica_->cambiaNasalumBloque(bloque, nasalum);
    });
}

TAsigCurForm::TAsigCurForm(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas)
    : VentanaLista(owner, estado, menuLineas, 2005) {
    resize(752, 603);
    logica_ = std::make_unique<editores::LogicaAsigCur>(estado.DirDatos, estado);
    setWindowTitle(QString::fromStdString(logica_->titulo()));
    {
        CursorEspera espera;
        soloLectura_ = logica_->abre();
    }

    auto configura = [this](widgets::RejillaDatos* r, editores::TipoAsig tipo) {
        r->setIndicadorFila(true);
        r->setConfirmaBorrado(true);
        widgets::EventosTabla ev;
        ev.nuevoRegistro = [this, tipo](dbase::Cursor&) { logica_->nuevoRegistro(tipo); };
        if (tipo == editores::Optativa) {
            // Only the optional subjects carry their block's settings.
            ev.campoCambiado = [this](dbase::Cursor& c, const std::string& campo) {
                if (campo != "CUENTA" && campo != "NASALUM") return;
                if (c.getInt("BLOPT") == 0) {
                    // The change stays on this row, posted when the row is left.
                    if (campo == "CUENTA") logica_->cambiaCuenta(c.getBool("CUENTA"));
                    else logica_->cambiaNasalum(static_cast<int>(c.getInt("NASALUM")));
                    return;
                }
                // The grid is still inside the edit that reports the change:
                // the block's work runs as soon as it is done.
                const long long bloque = c.getInt("BLOPT");
                const bool cuenta = c.getBool("CUENTA");
                const int nasalum = static_cast<int>(c.getInt("NASALUM"));
                QMetaObject::invokeMethod(
                    this, [this, campo, bloque, cuenta, nasalum] { propagaBloque(campo, bloque, cuenta, nasalum); },
                    Qt::QueuedConnection);
            };
        }
        enlaza(r, logica_->tabla(tipo), ev);
    };

    DBGridAsigCurOpt = nuevaRejilla(this, "DBGridAsigCurOpt");
    std::vector<widgets::ColumnaRejilla> cols = {
        editores::columna("N", 3, "Nº"),
        editores::columna("ASIG", 7, "Asig"),
        editores::columna("HORAS", 6, "Horas"),
        editores::columna("CUENTA", 11, "Tener en~ cuenta al~ calcular tipos "),
        editores::columna("NDIV", 8, "Num. de~divisiones"),
        editores::columna("MAXALUM", 8, "Max. alum.~por div."),
        editores::columna("NPROF", 8, "Num. de~profes."),
        editores::columna("BLOPT", 8, "Bloque~optativas"),
        editores::columna("NASALUM", 8, "Asig. cada~alumno"),
    };
    for (int n = 1; n <= 30; ++n)
        cols.push_back(editores::columna("NMAXAL" + std::to_string(n), 3, QString("G%1").arg(n),
                        "Número máximo de alumnos"));
    DBGridAsigCurOpt->setColumnas(std::move(cols));
    DBGridAsigCurOpt->setLineasTitulo(3);
    configura(DBGridAsigCurOpt, editores::Optativa);

    DBGridAsigCurCom = nuevaRejilla(this, "DBGridAsigCurCom");
    DBGridAsigCurNoUs = nuevaRejilla(this, "DBGridAsigCurNoUs");
    for (auto* r : {DBGridAsigCurCom, DBGridAsigCurNoUs}) {
        r->setColumnas({editores::columna("ASIG", 7, "Asig"),
                        editores::columna("HORAS", 6, "Horas")});
        r->setLineasTitulo(1);
    }
    configura(DBGridAsigCurCom, editores::Comun);
    configura(DBGridAsigCurNoUs, editores::NoUsada);

    SplitVert = new QSplitter(Qt::Vertical, this);
    SplitVert->setObjectName("SplitVert");
    SplitVert->addWidget(conTitulo(SplitVert, "Asig. comunes", DBGridAsigCurCom));
    SplitVert->addWidget(conTitulo(SplitVert, "Asig. no usadas", DBGridAsigCurNoUs));
    SplitVert->setSizes({269, 200});

    RichEdit1 = textoAyuda(this, {"Asignaturas del curso con el que estamos trabajando.",
                                  "En la segunda columna aparecen las horas semanales de cada una.",
                                  "En la tercera se marcan las asig. que se usan en el cálculo de los TIPOS. "
                                  "Las no marcadas, se muestran en los SUBTIPOS.",
                                  "Si se va usar la organización automática, deben llenarse las columnas restantes",
                                  "Continue pulsando \"Anterior\", \"Siguiente\" o \"Ir a ...\"."});
    RichEdit1->setFixedHeight(93);
    RichEdit1->setObjectName("RichEdit1");

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    SplitNomAsg = divisor(conTitulo(this, "Asignaturas optativas", DBGridAsigCurOpt), 606, SplitVert);
    l->addWidget(SplitNomAsg, 1);
    l->addWidget(RichEdit1);
    AsigCurForm = this;
}

TAsigCurForm::~TAsigCurForm() {
    sueltaRejillas();
    if (AsigCurForm == this) AsigCurForm = nullptr;
}

void TAsigCurForm::FormActivate() {
    // Capacity columns beyond the course's groups are hidden.
    if (auto n = logica_->leeGruposCurso()) {
        for (int g = 1; g <= 30; ++g)
            DBGridAsigCurOpt->setAnchoColumna("NMAXAL" + std::to_string(g), g <= *n ? 3 : -1);
    }
    if (!anchoPuesto_) {
        // At first the window is as wide as the optional subjects' columns of
        // the course's groups need, beside the other two lists (the design's
        // width is a floor), within the screen.
        anchoPuesto_ = true;
        ensurePolished();
        const int izquierda = DBGridAsigCurOpt->tamanoPara(1).width();
        const int derecha = std::max({DBGridAsigCurCom->tamanoPara(1).width(), DBGridAsigCurNoUs->tamanoPara(1).width(),
                                      SplitVert->minimumSizeHint().width()});
        int ancho = std::max(width(), izquierda + derecha + SplitNomAsg->handleWidth());
        if (const QScreen* s = screen()) ancho = std::min(ancho, s->geometry().width());
        resize(ancho, height());
        SplitNomAsg->setSizes({ancho - derecha - SplitNomAsg->handleWidth(), derecha});
    }
    coloca(false, false);
}

void TAsigCurForm::FormClose() { logica_->cierra(); }

}  // namespace vorazo
