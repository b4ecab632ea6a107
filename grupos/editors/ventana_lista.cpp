#include "grupos/editors/ventana_lista.h"

#include "grupos/servicios/estado.h"
#include "grupos/servicios/menu_lineas.h"
#include "widgets/colocacion.h"
#include "widgets/teclado.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>

namespace vorazo::editores {

widgets::ColumnaRejilla columna(std::string campo, int ancho, QString titulo, QString grupo, bool soloLectura) {
    widgets::ColumnaRejilla c;
    c.campo = std::move(campo);
    c.ancho = ancho;
    c.titulo = std::move(titulo);
    c.grupo = std::move(grupo);
    c.soloLectura = soloLectura;
    return c;
}

VentanaLista::VentanaLista(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas, int contextoAyuda)
    : QWidget(owner, Qt::Window), estado_(estado), menu_(menuLineas), contextoAyuda_(contextoAyuda) {
    widgets::TecladoWindows(this);
}

VentanaLista::~VentanaLista() { sueltaRejillas(); }

void VentanaLista::sueltaRejillas() {
    // The line menu must not act on a table that goes with this window.
    for (auto* r : rejillas_) {
        if (auto* c = r->cursorTabla()) SueltaTablaActual(estado_, c);
        r->setCursor(nullptr);
    }
}

widgets::RejillaDatos* VentanaLista::nuevaRejilla(QWidget* padre, const char* nombre) {
    auto* r = new widgets::RejillaDatos(padre);
    r->setObjectName(nombre);
    r->setColores(widgets::colorWindows(kColorCeldas), widgets::colorWindows(kColorTitulos),
                  widgets::colorWindows(kColorAlterno));
    r->setColumnasFijas(1);
    r->setPermiteInsertar(true);
    r->setPermiteBorrar(true);
    EnlazaRejillaLista(r, estado_, menu_);
    rejillas_.push_back(r);
    return r;
}

void VentanaLista::enlaza(widgets::RejillaDatos* rejilla, dbase::Cursor& tabla, const widgets::EventosTabla& ev) {
    if (ev.nuevoRegistro) rejilla->setNuevoRegistro(ev.nuevoRegistro);
    if (ev.antesDeGrabar) rejilla->setAntesDeGrabar(ev.antesDeGrabar);
    if (ev.trasGrabar) rejilla->setTrasGrabar(ev.trasGrabar);
    if (ev.campoCambiado) rejilla->setCampoCambiado(ev.campoCambiado);
    if (!ev.ordenCampos.empty()) rejilla->setOrdenCampos(ev.ordenCampos);
    rejilla->setCursor(&tabla);
}

QSplitter* VentanaLista::divisor(QWidget* izquierda, int posicion, QWidget* derecha) {
    auto* s = new QSplitter(Qt::Horizontal, this);
    s->setObjectName("SplitNomAsg");
    s->addWidget(izquierda);
    if (!derecha) {
        derecha = new QWidget(s);
        derecha->setAutoFillBackground(true);
        QPalette p = derecha->palette();
        p.setColor(QPalette::Window, widgets::colorWindows(kColorTitulos));
        derecha->setPalette(p);
    }
    s->addWidget(derecha);
    s->setSizes({posicion, std::max(1, width() - posicion)});
    s->setStretchFactor(0, 1);
    return s;
}

QTextEdit* VentanaLista::textoAyuda(QWidget* padre, const QStringList& lineas) {
    auto* t = new QTextEdit(padre);
    t->setObjectName("RichEdit1");
    t->setReadOnly(true);
    t->setFocusPolicy(Qt::NoFocus);
    t->setPlainText(lineas.join('\n'));
    return t;
}

void VentanaLista::coloca(bool alturaDiseno, bool anchoPantalla) {
    const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect r = pantalla ? pantalla->geometry() : QRect(0, 0, 1024, 768);
    // Sizes of the whole window, title bar included; the design size is of
    // the client area.
    const QMargins m = widgets::MarcoDe(this);
    const int alto = alturaDiseno ? height() + m.top() + m.bottom() : 0;
    const int ancho = anchoPantalla ? r.width() : width() + m.left() + m.right();
    widgets::ColocaBajoBarra(this, ancho, alto);
}

void VentanaLista::terminaEdiciones() {
    for (auto* r : rejillas_)
        if (r->cursorTabla()) r->terminaEdicion();
}

bool VentanaLista::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(e);
}

void VentanaLista::showEvent(QShowEvent* e) {
    // The window's work is its (first) grid: the keyboard starts there, on
    // its current cell, not on the first button of a tool bar, where Space
    // would press it unseen.
    if (!mostrada_ && !rejillas_.empty()) rejillas_.front()->setFocus(Qt::OtherFocusReason);
    mostrada_ = true;
    // Activation does not always follow a show (an offscreen or busy display).
    FormActivate();
    QWidget::showEvent(e);
}

void VentanaLista::closeEvent(QCloseEvent* e) {
    terminaEdiciones();
    FormClose();
    e->accept();
    // Closed with its own close box, the keyboard goes back to the main
    // window, as Windows gives it to the owner; the window manager may
    // otherwise leave no window active, and the step buttons' Alt+letter
    // then go nowhere. A step move opens the next window right after.
    if (e->spontaneous())
        if (QWidget* duena = parentWidget() ? parentWidget()->window() : nullptr; duena && duena->isVisible())
            duena->activateWindow();
}

}  // namespace vorazo::editores
