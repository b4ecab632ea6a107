// Whether the texts of a window show whole: every label, button and check box
// shown, and every title of a data grid, measured in the font it is drawn
// with against the rectangle it has once the window is laid out.
#pragma once

#include "widgets/rejilla_datos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <string>
#include <vector>

namespace prueba {

inline std::string nombreDe(const QWidget* w) {
    const QString n = w->objectName();
    return (n.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : n).toStdString();
}

// One line per text that does not fit: "window: control "text" needs AxB, has CxD".
inline std::vector<std::string> TextosCortados(QWidget* ventana) {
    std::vector<std::string> cortados;
    const auto anota = [&](const QWidget* w, const QString& texto, QSize necesita, QSize tiene) {
        cortados.push_back(ventana->windowTitle().toStdString() + ": " + nombreDe(w) + " \"" + texto.toStdString() +
                           "\" needs " + std::to_string(necesita.width()) + "x" + std::to_string(necesita.height()) +
                           ", has " + std::to_string(tiene.width()) + "x" + std::to_string(tiene.height()));
    };
    ventana->ensurePolished();
    if (!ventana->isVisible()) ventana->show();
    QApplication::processEvents();

    for (QLabel* l : ventana->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(ventana) || l->text().isEmpty() || !l->pixmap().isNull()) continue;
        const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        QString texto = l->text();
        if (l->buddy()) texto.remove(QLatin1Char('&'));
        const QFontMetrics fm(l->font());
        const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect necesita = fm.boundingRect(QRect(0, 0, r.width(), 100000), flags, texto);
        // The last pixel row of a line box is spacing, not ink.
        if (necesita.width() > r.width() || necesita.height() - 1 > r.height()) anota(l, texto, necesita.size(), r.size());
    }
    for (QAbstractButton* b : ventana->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(ventana) || b->text().isEmpty()) continue;
        QString texto = b->text();
        texto.remove(QLatin1Char('&'));
        const QFontMetrics fm(b->font());
        int ancho = fm.horizontalAdvance(texto) + 4;  // the text and its focus frame
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
            ancho += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                     b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        const QSize necesita(ancho, fm.height());
        if (necesita.width() > b->width() || necesita.height() > b->height()) anota(b, texto, necesita, b->size());
    }
    // Read-only texts (the help texts) are read whole, without scrolling.
    for (QTextEdit* t : ventana->findChildren<QTextEdit*>()) {
        if (!t->isVisibleTo(ventana) || !t->isReadOnly() || t->toPlainText().isEmpty()) continue;
        t->document()->setTextWidth(t->viewport()->width());
        const QSize necesita = t->document()->size().toSize();
        const QSize tiene = t->viewport()->size();
        if (necesita.width() > tiene.width() || necesita.height() > tiene.height())
            anota(t, t->toPlainText().left(40) + QStringLiteral("..."), necesita, tiene);
    }
    for (widgets::RejillaDatos* r : ventana->findChildren<widgets::RejillaDatos*>()) {
        if (!r->isVisibleTo(ventana)) continue;
        const auto& columnas = r->modelo()->columnas();
        const QFontMetrics fm = r->horizontalHeader()->fontMetrics();
        // Column-group titles over their shown columns.
        for (int c = 0; c < static_cast<int>(columnas.size());) {
            const QString& grupo = columnas[static_cast<std::size_t>(c)].grupo;
            int fin = c + 1, total = 0;
            while (fin < static_cast<int>(columnas.size()) && columnas[static_cast<std::size_t>(fin)].grupo == grupo) ++fin;
            for (int k = c; k < fin; ++k)
                if (!r->isColumnHidden(k)) total += r->columnWidth(k);
            const int necesita = fm.horizontalAdvance(grupo) + 2;
            if (!grupo.isEmpty() && total > 0 && necesita > total)
                anota(r, grupo, QSize(necesita, fm.height()), QSize(total, fm.height()));
            c = fin;
        }
        for (int c = 0; c < static_cast<int>(columnas.size()); ++c) {
            if (r->isColumnHidden(c)) continue;
            for (const QString& linea : columnas[static_cast<std::size_t>(c)].titulo.split(QLatin1Char('~'))) {
                // The title is drawn three pixels in from each side.
                const int necesita = fm.horizontalAdvance(linea.trimmed()) + 6;
                if (necesita > r->columnWidth(c))
                    anota(r, linea, QSize(necesita, fm.height()), QSize(r->columnWidth(c), fm.height()));
            }
        }
    }
    return cortados;
}

}  // namespace prueba
