// What the two type editors share: the top panel with its label, combo box
// and close button, the grid's colours and titles, and the placement.
#pragma once

#include "grupos/shell/colores.h"
#include "widgets/colocacion.h"
#include "widgets/rejilla_datos.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace vorazo::editores_tipos {

inline constexpr unsigned kColorCeldas = 8454143;   // light yellow
inline constexpr unsigned kColorTitulos = 14537653;
inline constexpr unsigned kColorAlterno = 12713983;
inline constexpr unsigned kColorCombo = 10813439;
inline constexpr unsigned kVerdeDineroPanel = 12639424;  // money green

struct Partes {
    QWidget* panel;
    QLabel* etiqueta;
    QComboBox* combo;
    QPushButton* cerrar;
    widgets::RejillaDatos* rejilla;
};

// The panel (33 pixels high) over the grid, which fills the rest.
inline Partes creaPartes(QDialog* d, const char* etiqueta, int anchoCombo) {
    auto* capa = new QVBoxLayout(d);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    Partes p{};
    p.panel = new QWidget(d);
    p.panel->setObjectName(QStringLiteral("Panel1"));
    p.panel->setFixedHeight(33);
    p.panel->setAutoFillBackground(true);
    QPalette pal = p.panel->palette();
    pal.setColor(QPalette::Window, ColorWindows(kVerdeDineroPanel));
    p.panel->setPalette(pal);
    auto* fila = new QHBoxLayout(p.panel);
    fila->setContentsMargins(8, 4, 8, 4);
    p.etiqueta = new QLabel(QString::fromUtf8(etiqueta), p.panel);
    QPalette pe = p.etiqueta->palette();
    pe.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
    p.etiqueta->setPalette(pe);
    p.combo = new QComboBox(p.panel);
    p.combo->setEditable(true);
    p.combo->setInsertPolicy(QComboBox::NoInsert);
    if (anchoCombo > 0) p.combo->setFixedWidth(anchoCombo);
    else p.combo->setMinimumWidth(80);
    QPalette pc = p.combo->palette();
    pc.setColor(QPalette::Base, ColorWindows(kColorCombo));
    p.combo->setPalette(pc);
    p.etiqueta->setBuddy(p.combo);
    p.cerrar = new QPushButton(QStringLiteral("&Cerrar edición"), p.panel);
    p.cerrar->setObjectName(QStringLiteral("BCerrar"));
    p.cerrar->setAutoDefault(false);
    fila->addWidget(p.etiqueta);
    fila->addWidget(p.combo);
    fila->addSpacing(16);
    fila->addWidget(p.cerrar);
    fila->addStretch(1);
    capa->addWidget(p.panel);

    p.rejilla = new widgets::RejillaDatos(d);
    p.rejilla->setObjectName(QStringLiteral("wwDBGridTipGrup"));
    p.rejilla->setColores(ColorWindows(kColorCeldas), ColorWindows(kColorTitulos), ColorWindows(kColorAlterno));
    p.rejilla->setLineasTitulo(2);
    p.rejilla->setTitulosCentrados(true);
    capa->addWidget(p.rejilla, 1);
    return p;
}

inline void llenaCombo(QComboBox* combo, const std::vector<std::string>& valores) {
    combo->blockSignals(true);
    combo->clear();
    for (const auto& v : valores) combo->addItem(QString::fromStdString(v));
    combo->blockSignals(false);
}

// The combo's text becomes `texto` without running its change handler; the
// list's entry is made current when there is one.
inline void ponTexto(QComboBox* combo, const std::string& texto) {
    combo->blockSignals(true);
    const QString t = QString::fromStdString(texto);
    const int i = combo->findText(t, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0) combo->setCurrentIndex(i);
    combo->setEditText(t);
    combo->blockSignals(false);
}

// The outer frame at `r` (when given).
// The frame is known only once the window manager has framed the dialog,
// after it is shown: the placement is checked again then.
inline void coloca(QWidget* w, const QRect& r) {
    if (!r.isValid()) return;
    widgets::ColocaVentana(w, QRect(r.left(), r.top(), r.width(), std::max(80, r.height())));
}

}  // namespace vorazo::editores_tipos
