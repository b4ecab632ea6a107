#include "widgets/teclado.h"

#include "widgets/foco_visible.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace widgets {

namespace {

const char* const kPropiedad = "widgets.tecladoWindows";

bool esControlAcelerable(QWidget* w) {
    if (qobject_cast<QAbstractButton*>(w)) return true;
    if (auto* l = qobject_cast<QLabel*>(w)) return l->buddy() != nullptr;
    return false;
}

QString textoDe(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

// The letter of an Alt+letter key press, lower case; null when it is not one.
QChar letraDeTecla(const QKeyEvent* e) {
    const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::AltModifier) return {};
    const int k = e->key();
    if (k > 0 && k < 0x10000) {
        const QChar c(static_cast<char16_t>(k));
        if (c.isLetterOrNumber()) return c.toLower();
    }
    const QString t = e->text();
    if (!t.isEmpty() && t.front().isLetterOrNumber()) return t.front().toLower();
    return {};
}

// Presses a control the way the key does. Queued, like Qt's own mnemonics:
// the handler may open a modal dialog or close the window, which must not
// happen inside the delivery of the key.
void pulsa(QWidget* w) {
    QPointer<QWidget> destino(w);
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (QWidget* campo = l->buddy()) campo->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b) return;
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) b->setFocus(Qt::ShortcutFocusReason);
    QMetaObject::invokeMethod(
        b,
        [destino] {
            if (auto* boton = qobject_cast<QAbstractButton*>(destino.data()))
                if (boton->isEnabled() && boton->isVisible()) boton->click();
        },
        Qt::QueuedConnection);
}

QWidget* ventanaDe(QObject* o) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return nullptr;
    QWidget* v = w->window();
    return UsaTecladoWindows(v) ? v : nullptr;
}

// One filter for the whole application; it acts only for the windows that
// asked for it.
class FiltroTeclado : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        QWidget* ventana = ventanaDe(o);
        if (!ventana) return false;
        // The key reaches the focus widget (or the window itself); act once.
        if (o != QApplication::focusWidget() && o != ventana) return false;

        if (const QChar letra = letraDeTecla(k); !letra.isNull()) {
            QWidget* destino = DestinoAcelerador(ventana, letra);
            if (!destino) return false;
            e->accept();
            // Accepting the override keeps the key from Qt's mnemonic
            // shortcuts; the key press that follows does the work.
            if (e->type() == QEvent::KeyPress && !k->isAutoRepeat()) pulsa(destino);
            return true;
        }

        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            auto* boton = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (!boton || boton->window() != ventana || !boton->isEnabled()) return false;
            e->accept();
            if (e->type() == QEvent::KeyPress && !k->isAutoRepeat()) pulsa(boton);
            return true;
        }
        return false;
    }
};

}  // namespace

QChar LetraAcelerador(const QString& texto) {
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto[i] != QLatin1Char('&')) continue;
        if (texto[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return texto[i + 1].toLower();
    }
    return {};
}

bool UsaTecladoWindows(const QWidget* w) {
    return w && w->window() && w->window()->property(kPropiedad).toBool();
}

void TecladoWindows(QWidget* ventana) {
    if (!ventana) return;
    // One filter per application object (it goes with it).
    static QPointer<FiltroTeclado> filtro;
    if (!filtro) {
        filtro = new FiltroTeclado(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filtro);
    }
    FocoVisibleEnBotones();
    ventana->setProperty(kPropiedad, true);
}

QWidget* DestinoAcelerador(QWidget* ventana, QChar letra) {
    if (!ventana || letra.isNull()) return nullptr;
    letra = letra.toLower();
    // The focus chain is the tab order; it runs through every widget of the
    // window once.
    for (QWidget* w = ventana->nextInFocusChain(); w && w != ventana; w = w->nextInFocusChain()) {
        if (w->window() != ventana || !esControlAcelerable(w)) continue;
        if (!w->isVisibleTo(ventana) || !w->isEnabled()) continue;
        if (LetraAcelerador(textoDe(w)) == letra) return w;
    }
    return nullptr;
}

}  // namespace widgets
