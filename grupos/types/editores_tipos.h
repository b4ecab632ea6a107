// What the two type editors share: the top panel with its label, combo box
// and close button, the grid's colours and titles, and the placement.
#pragma once

#include "grupos/servicios/colores.h"
#include "grupos/types/traslados.h"
#include "widgets/colocacion.h"
#include "widgets/rejilla_datos.h"
#include "widgets/teclado.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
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

// The frame both editors share: the panel's parts (the combo box is each
// editor's own, under its own name), the placement over the types window on
// activation, and the posting of the row being edited on every way out.
class EditorTipos : public QDialog {
public:
    // Where FormActivate puts the window (outer frame), over the upper part
    // of the types window.
    void ponColocacion(const QRect& r) { colocacion_ = r; }

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BCerrar = nullptr;
    widgets::RejillaDatos* wwDBGridTipGrup = nullptr;

    void FormActivate() { coloca(this, colocacion_); }
    void SpeedButton1Click() { close(); }
    void FormClose() {
        if (tablaEditada()) wwDBGridTipGrup->terminaEdicion();
    }
    void done(int r) override {
        FormClose();
        QDialog::done(r);
    }

protected:
    EditorTipos(QWidget* owner, int contextoAyuda, const char* etiqueta, int anchoCombo) : QDialog(owner) {
        setWindowTitle(QStringLiteral("Edición de tipos en grupos"));
        setProperty("contextoAyuda", contextoAyuda);
        widgets::TecladoWindows(this);
        PonLetraPequena(this);
        const Partes partes = creaPartes(this, etiqueta, anchoCombo);
        Panel1 = partes.panel;
        Label1 = partes.etiqueta;
        combo_ = partes.combo;
        BCerrar = partes.cerrar;
        wwDBGridTipGrup = partes.rejilla;
        // The keyboard starts in the grid: a letter typed into the filter box
        // would change what the grid shows.
        wwDBGridTipGrup->setFocus(Qt::OtherFocusReason);
        connect(BCerrar, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    }
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        FormActivate();
    }
    // The table the grid edits; none once freed (nor while the frame itself is destroyed).
    virtual dbase::Cursor* tablaEditada() const { return nullptr; }
    // The working table `tabla` in the order of the file, showing the rows
    // whose `campo` equals `texto`; the combo box offers every value of that
    // field and shows `texto`.
    std::unique_ptr<dbase::Cursor> abreTabla(const std::filesystem::path& dir, const char* tabla, const char* campo,
                                             const std::string& texto) {
        auto t = std::make_unique<dbase::Cursor>(dir, tabla);
        t->setTag("");  // the order of the file
        llenaCombo(combo_, tipos::OpcionesFiltro(dir, tabla, campo));
        ponTexto(combo_, texto);
        t->setFilter(tipos::FiltroEditor(campo, texto));
        t->first();
        return t;
    }

    QComboBox* combo_ = nullptr;

private:
    QRect colocacion_;
};

}  // namespace vorazo::editores_tipos
