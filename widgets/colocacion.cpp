#include "widgets/colocacion.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace widgets {

namespace {

QMargins& ultimoMarco() {
    static QMargins m;
    return m;
}

QMargins marcoReal(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

bool enmarcada(const QWidget* w) { return w->isVisible() && w->frameGeometry() != w->geometry(); }

// What was asked for a window, and the checks after it is framed.
class Colocador : public QObject {
public:
    static constexpr const char* kNombre = "widgets.colocador";
    explicit Colocador(QWidget* ventana) : QObject(ventana), ventana_(ventana) {
        setObjectName(QString::fromLatin1(kNombre));
        ventana->installEventFilter(this);
    }

    void pide(const QRect& marco, bool conTamano) {
        marco_ = marco;
        conTamano_ = conTamano;
        correcciones_ = 0;
        aplica(MarcoDe(ventana_));
        if (ventana_->isVisible()) programaComprobaciones();
    }

    // Only the corner: a size asked for before is kept.
    void mueve(const QPoint& esquina) {
        if (conTamano_ && marco_.isValid()) {
            pide(QRect(esquina, marco_.size()), true);
            return;
        }
        const QMargins m = MarcoDe(ventana_);
        pide(QRect(esquina, ventana_->size().grownBy(m)), false);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == ventana_ && e->type() == QEvent::Show) programaComprobaciones();
        return false;
    }

private:
    void aplica(const QMargins& m) {
        if (conTamano_)
            ventana_->resize(std::max(1, marco_.width() - m.left() - m.right()),
                             std::max(1, marco_.height() - m.top() - m.bottom()));
        pedido_ = marco_.topLeft();
        ventana_->move(pedido_);
        // A window that exists but is not framed yet (placed as it is being
        // shown) would have the point taken for its client area's, its title
        // bar left above it; asked for as the frame's corner, the window
        // manager puts the frame there as it maps the window.
        if (QWindow* w = ventana_->windowHandle(); w && !enmarcada(ventana_)) w->setFramePosition(pedido_);
        pedidoEnmarcada_ = enmarcada(ventana_);
    }

    void programaComprobaciones() {
        esperas_ = 0;
        for (int ms : {0, 100, 400, 1000}) programaComprobacion(ms);
    }

    void programaComprobacion(int ms) {
        QPointer<Colocador> yo(this);
        QTimer::singleShot(ms, this, [yo] {
            if (yo) yo->comprueba();
        });
    }

    void comprueba() {
        if (!ventana_->isVisible()) return;
        if (!enmarcada(ventana_)) {
            // Not framed yet (a busy machine, or a long task right after the
            // show): look again later rather than leave it unchecked.
            if (esperas_++ < kEsperas) programaComprobacion(100);
            return;
        }
        const QMargins m = marcoReal(ventana_);
        ultimoMarco() = m;
        const QRect f = ventana_->frameGeometry();
        const bool bien = f.topLeft() == marco_.topLeft() && (!conTamano_ || f.size() == marco_.size());
        if (bien || correcciones_ >= 3) return;
        ++correcciones_;
        if (conTamano_)
            ventana_->resize(std::max(1, marco_.width() - m.left() - m.right()),
                             std::max(1, marco_.height() - m.top() - m.bottom()));
        // Whatever the window manager makes of the corner asked for (the
        // frame's or the client area's), asking for it shifted by the error
        // puts the frame where it belongs. An error left by a request made
        // before the frame was known says nothing of that: the corner itself
        // is asked for again first.
        if (pedidoEnmarcada_)
            pedido_ -= f.topLeft() - marco_.topLeft();
        else
            pedido_ = marco_.topLeft();
        pedidoEnmarcada_ = true;
        ventana_->move(pedido_);
        // The correction is checked too.
        programaComprobacion(150);
    }

    static constexpr int kEsperas = 30;
    QWidget* ventana_;
    QRect marco_;
    QPoint pedido_;
    bool conTamano_ = false;
    bool pedidoEnmarcada_ = false;
    int correcciones_ = 0;
    int esperas_ = 0;
};

Colocador* colocadorDe(QWidget* ventana) {
    // Only a Colocador takes this name (it has no meta-object of its own to look for).
    auto* c = ventana->findChild<QObject*>(QString::fromLatin1(Colocador::kNombre), Qt::FindDirectChildrenOnly);
    return c ? static_cast<Colocador*>(c) : new Colocador(ventana);
}

}  // namespace

QMargins MarcoDe(const QWidget* ventana) {
    if (ventana && enmarcada(ventana)) return marcoReal(ventana);
    return ultimoMarco();
}

void ColocaVentana(QWidget* ventana, const QRect& marco) {
    if (ventana) colocadorDe(ventana)->pide(marco, true);
}

void ColocaVentana(QWidget* ventana, const QPoint& esquina) {
    if (ventana) colocadorDe(ventana)->mueve(esquina);
}

void ColocaBajoBarra(QWidget* ventana, int ancho, int alto) {
    const QScreen* pantalla = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    const QRect r = pantalla ? pantalla->geometry() : QRect(0, 0, 1024, 768);
    if (alto <= 0) alto = r.height() - 85;
    int arriba = r.top() + 60;
    if (const QWidget* barra = ventana->parentWidget(); barra && barra->isVisible())
        arriba = std::max(arriba, barra->frameGeometry().bottom());
    ColocaVentana(ventana, QRect(r.left(), arriba, ancho, std::max(alto, 100)));
}

}  // namespace widgets
