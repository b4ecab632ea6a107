#include "widgets/foco_visible.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOptionButton>

namespace widgets {

namespace {

class EstiloFocoVisible : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement elemento, const QStyleOption* opcion, QPainter* p,
                     const QWidget* w) const override {
        if (elemento == CE_PushButton && opcion && (opcion->state & State_HasFocus)) {
            if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(opcion)) {
                // The style draws the frame and the highlighted border of a
                // focused button only when it believes the keyboard moved the
                // focus there; the parts it draws receive this option.
                QStyleOptionButton conFoco(*b);
                conFoco.state |= State_KeyboardFocusChange;
                QProxyStyle::drawControl(elemento, &conFoco, p, w);
                return;
            }
        }
        QProxyStyle::drawControl(elemento, opcion, p, w);
    }
};

}  // namespace

void FocoVisibleEnBotones() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || dynamic_cast<EstiloFocoVisible*>(QApplication::style())) return;
    // The proxy makes its own copy of the style in use (the application owns,
    // and deletes, the one it replaces).
    QApplication::setStyle(new EstiloFocoVisible(QApplication::style()->name()));
}

}  // namespace widgets
