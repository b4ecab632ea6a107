// A small banded report: a title band, then sections of detail bands, each
// section with an optional header that is repeated at the top of every page
// it runs onto. Positions are in millimetres inside the page's margins, font
// sizes in points. The same painting serves the print preview, the printer
// and a PDF file, since all three are paged paint devices.
#pragma once

#include <QPageLayout>
#include <QString>

#include <optional>
#include <vector>

class QPagedPaintDevice;
class QWidget;

namespace informe {

struct Texto {
    QString texto;
    double x = 0, y = 0;  // mm from the band's left edge and top
    double ancho = 0;     // mm; 0 = up to the right margin
    double puntos = 10;
    bool negrita = false;
    // Wraps within its width instead of being cut at its edge; the band
    // grows by the extra lines.
    bool ajusta = false;
};

struct Banda {
    double alto = 0;  // mm; more when a wrapping text needs it
    std::vector<Texto> textos;
};

struct Seccion {
    std::optional<Banda> cabecera;  // printed first and again on every page the section continues on
    bool paginaNueva = false;       // starts on a new page (unless it is the first section)
    std::vector<Banda> detalles;
};

class Informe {
public:
    Banda titulo;  // once, at the top of the first page
    std::vector<Seccion> secciones;
    QString familia = QStringLiteral("Arial");
    QString nombre;  // document name for the printer and the preview

    // A4 portrait with 10 mm margins on every side.
    static QPageLayout paginaA4();

    // Paints every page on an open device (the painter begins and ends here);
    // the page size and margins are the device's. Returns the pages painted.
    int pinta(QPagedPaintDevice& dispositivo) const;

    // Writes the report as a PDF file on A4; false when the file cannot be written.
    bool guardaPdf(const QString& ruta) const;

    // Qt's print preview of the report, modal (it prints and prints to PDF).
    // Runs through the program's modal runner; returns the dialog's result.
    int previsualiza(QWidget* owner) const;
};

}  // namespace informe
