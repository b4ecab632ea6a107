/*
 * Lays an Informe out on a paged device and paints it. The public methods choose a device, either
 * a PDF writer or the printer behind Qt's preview dialog, and hand it to a local Pintor. Pintor
 * walks the title band, then each section's header and detail bands from top to bottom. A vertical
 * cursor y_, in millimetres, marks the top of the next band. A band that would pass the bottom of
 * the paint rect starts a new page, where the section header is painted again. Millimetres become
 * device pixels through the device's logical vertical DPI, so the layout does not depend on the
 * resolution.
 */
#include "grupos/editors/informe.h"

#include "grupos/servicios/aplicacion.h"
#include "widgets/colocacion.h"
#include "widgets/teclado.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <algorithm>

namespace informe {

namespace {

// Single-line texts use kFlagsLinea. kFlagsAjuste breaks at words and is also the flag set that
// alto() measures with, so the measured and painted heights agree.
constexpr int kFlagsLinea = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
constexpr int kFlagsAjuste = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Lays the bands out on the pages of one device and paints them.
class Pintor {
public:
    Pintor(const Informe& inf, QPagedPaintDevice& dev) : inf_(inf), dev_(dev) {
        // The paint rect is the page minus its margins; every x and y of the report is relative to
        // its top-left corner.
        const QRectF area = dev.pageLayout().paintRect(QPageLayout::Millimeter);
        anchoMm_ = area.width();
        altoMm_ = area.height();
        // Pixels per millimetre, used for both axes; at 600 dpi this is about 23.62.
        pxMm_ = dev.logicalDpiY() / 25.4;
    }

    // Returns 0 when the painter cannot begin on the device. Otherwise it returns the page count,
    // which starts at 1 and grows with each nuevaPagina; the title band is painted once, at y 0 of
    // page one.
    int pinta() {
        if (!p_.begin(&dev_)) return 0;
        paginas_ = 1;
        banda(inf_.titulo);
        for (std::size_t s = 0; s < inf_.secciones.size(); ++s) {
            const Seccion& sec = inf_.secciones[s];
            // The first section never forces a break, so a split listing's first group shares page
            // one with the title.
            if (sec.paginaNueva && s > 0) nuevaPagina();
            if (sec.cabecera) {
                // A header with no room for a row under it goes to the next page.
                const double necesario = alto(*sec.cabecera) + (sec.detalles.empty() ? 0 : alto(sec.detalles[0]));
                // The y_ > 0 guard paints a band at the top of a page even when it is taller than
                // the page, so an oversized band cannot cause an endless run of empty pages.
                // Example: on A4 with 10 mm margins (277 mm tall), at y_ 270, a 14.8 mm header
                // plus a 5 mm row needs 19.8 mm; 289.8 > 277, so a new page is started.
                if (y_ > 0 && y_ + necesario > altoMm_) nuevaPagina();
                banda(*sec.cabecera);
            }
            for (const Banda& d : sec.detalles) {
                if (y_ > 0 && y_ + alto(d) > altoMm_) {
                    nuevaPagina();
                    // After a break inside a section, its header is repeated at the top of the new
                    // page before the row.
                    if (sec.cabecera) banda(*sec.cabecera);
                }
                banda(d);
            }
        }
        p_.end();
        return paginas_;
    }

private:
    QFont fuente(const Texto& t) const {
        QFont f(inf_.familia);
        f.setPointSizeF(t.puntos);
        f.setBold(t.negrita);
        return f;
    }
    // A width of 0 runs to the right margin and is never below 1 mm; for example, on 190 mm of A4
    // width, x 2.1 gives 187.9.
    double anchoDe(const Texto& t) const { return t.ancho > 0 ? t.ancho : std::max(1.0, anchoMm_ - t.x); }

    // The band's height: its own, or more when a wrapping text needs it.
    double alto(const Banda& b) const {
        // Only wrapping, non-empty texts can grow the band. Each text is measured in a rect 1e7 px
        // tall, so any number of lines fits; the height beyond one line, converted to mm, is added
        // to the band's own height, and the largest result wins. Example: three lines of 4 mm on a
        // 5 mm band give 5 + 8 = 13 mm. A text's y offset is not part of the measure.
        double h = b.alto;
        for (const Texto& t : b.textos) {
            if (!t.ajusta || t.texto.isEmpty()) continue;
            const QFontMetricsF fm(fuente(t), &dev_);
            const QRectF r = fm.boundingRect(QRectF(0, 0, anchoDe(t) * pxMm_, 1e7), kFlagsAjuste, t.texto);
            const double extra = (r.height() - fm.height()) / pxMm_;
            if (extra > 0) h = std::max(h, b.alto + extra);
        }
        return h;
    }

    void banda(const Banda& b) {
        const double h = alto(b);
        for (const Texto& t : b.textos) {
            if (t.texto.isEmpty()) continue;
            p_.setFont(fuente(t));
            // Each text's rect runs from its own y down to the bottom of the measured band, so
            // wrapped lines stay inside the band.
            const QRectF r(t.x * pxMm_, (y_ + t.y) * pxMm_, anchoDe(t) * pxMm_, (h - t.y) * pxMm_);
            p_.drawText(r, t.ajusta ? kFlagsAjuste : kFlagsLinea, t.texto);
        }
        // The cursor moves by the measured height, not by b.alto, so the next band starts below
        // any wrapped lines.
        y_ += h;
    }

    void nuevaPagina() {
        dev_.newPage();
        ++paginas_;
        y_ = 0;
    }

    const Informe& inf_;
    QPagedPaintDevice& dev_;
    QPainter p_;
    double anchoMm_ = 0, altoMm_ = 0, pxMm_ = 1;
    double y_ = 0;
    int paginas_ = 0;
};

}  // namespace

QPageLayout Informe::paginaA4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

int Informe::pinta(QPagedPaintDevice& dispositivo) const { return Pintor(*this, dispositivo).pinta(); }

bool Informe::guardaPdf(const QString& ruta) const {
    QPdfWriter pdf(ruta);
    pdf.setPageLayout(paginaA4());
    // 600 dpi becomes the logical DPI that Pintor reads for pxMm_.
    pdf.setResolution(600);
    pdf.setTitle(nombre);
    pdf.setCreator(QString::fromUtf8(vorazo::kTituloPrograma));
    // True when at least one page was painted, that is, when the painter could begin on the
    // writer.
    return pinta(pdf) > 0;
}

int Informe::previsualiza(QWidget* owner) const {
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setPageLayout(paginaA4());
    impresora.setDocName(nombre);
    QPrintPreviewDialog vista(&impresora, owner);
    vista.setWindowTitle(QStringLiteral("Vista previa: ") + nombre);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // Below the main window's toolbar, like the step windows.
        const QRect g = s->geometry();
        // The window is three quarters of the screen's width, starts 60 px below the screen's top
        // and is 85 px shorter than the screen, but never under 200 px tall.
        widgets::ColocaVentana(&vista, QRect(g.left(), g.top() + 60, g.width() * 3 / 4, std::max(200, g.height() - 85)));
    }
    widgets::TecladoWindows(&vista);
    // The preview asks for a repaint whenever it needs one, and each time the whole report is
    // painted on the printer it passes. Capturing this holds because the dialog runs modally
    // inside this call.
    QObject::connect(&vista, &QPrintPreviewDialog::paintRequested, &vista, [this](QPrinter* p) { pinta(*p); });
    return vorazo::EjecutaModal(vista);
}

}  // namespace informe
