/*
 * Turns the rows of a DatosListado into an informe::Informe. The plain layout puts the title and
 * the column headings in the title band and every row of every block in one section without a
 * header. The split layout gives each block its own section that starts a page and carries a
 * header with the group and the column headings. Detail rows are 5 mm bands of 9-point fields;
 * names and subjects wrap, so a long one makes its row taller. All x positions and widths are
 * millimetres from the left margin.
 */
#include "grupos/editors/informe_listados.h"

namespace vorazo {

using informe::Banda;
using informe::Texto;

namespace {

// Reads the std::string bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A fixed text at (x, y) in the given size.
Texto texto(const QString& t, double x, double y, double puntos, bool negrita = false) {
    Texto r;
    r.texto = t;
    r.x = x;
    r.y = y;
    r.puntos = puntos;
    r.negrita = negrita;
    return r;
}

// A data field of a detail row: 9 points, at x, `ancho` wide.
Texto campo(const std::string& t, double x, double ancho, bool ajusta) {
    // Fields sit at y 0, the top of their row band.
    Texto r = texto(q(t), x, 0, 9);
    r.ancho = ancho;
    r.ajusta = ajusta;
    return r;
}

Texto tituloListado(const DatosListado& d, double x, double y) {
    Texto t = texto(q(d.titulo), x, y, 12);
    t.ajusta = true;  // a long title goes on to a second line rather than off the page
    return t;
}

informe::Informe base(const DatosListado& d) {
    informe::Informe inf;
    // The listing title becomes the PDF title and the printer's document name.
    inf.nombre = q(d.titulo);
    return inf;
}

}  // namespace

informe::Informe InformeListadoSimple(const DatosListado& d) {
    informe::Informe inf = base(d);
    // In the 22 mm title band the title sits at 4.2 mm and the column headings at 16.9 mm.
    inf.titulo.alto = 22.0;
    inf.titulo.textos = {tituloListado(d, 2.1, 4.2),
                         texto(QStringLiteral("Nº"), 0, 16.9, 10, true),
                         texto(QStringLiteral("Grupo"), 10.8, 16.9, 10, true),
                         texto(QStringLiteral("Nombre"), 25.7, 16.9, 10, true),
                         texto(QStringLiteral("Asignaturas"), 93.1, 16.9, 10, true)};
    // One section with no header, so the column headings appear only on page one. Row numbers come
    // from ConstruyeListado and run on across blocks.
    informe::Seccion s;
    for (const BloqueListado& b : d.bloques)
        for (const FilaListado& f : b.filas)
            s.detalles.push_back(Banda{5.0,
                                       {campo(std::to_string(f.numero), 0, 11.6, false), campo(f.grupo, 10.6, 13.0, false),
                                        campo(f.nombre, 25.4, 68.0, true), campo(f.asigs, 93.1, 95.5, true)}});
    inf.secciones.push_back(std::move(s));
    return inf;
}

informe::Informe InformeListadoPorGrupos(const DatosListado& d) {
    informe::Informe inf = base(d);
    // A 17.7 mm title band holding only the title.
    inf.titulo.alto = 17.7;
    inf.titulo.textos = {tituloListado(d, 0, 2.1)};
    for (const BloqueListado& b : d.bloques) {
        informe::Seccion s;
        // The first group still stays on page one, because Pintor ignores paginaNueva on the first
        // section.
        s.paginaNueva = true;
        // A 14.8 mm header: the group line at 2.1 mm and the column headings at 8.5 mm. Pintor
        // repeats it on every page the group runs onto.
        s.cabecera = Banda{14.8,
                           {texto(QStringLiteral("Grupo:"), 0, 2.1, 10), texto(q(b.grupo), 12.7, 2.1, 10),
                            texto(QStringLiteral("Nº"), 2.1, 8.5, 10, true),
                            texto(QStringLiteral("Nombre"), 17.2, 8.5, 10, true),
                            texto(QStringLiteral("Asignaturas"), 93.1, 8.5, 10, true)}};
        for (const FilaListado& f : b.filas)
            s.detalles.push_back(Banda{5.0,
                                       {campo(std::to_string(f.numero), 0, 11.6, false),
                                        campo(f.nombre, 16.9, 74.3, true), campo(f.asigs, 93.1, 95.5, true)}});
        inf.secciones.push_back(std::move(s));
    }
    return inf;
}

informe::Informe InformeListado(const DatosListado& d) {
    return d.porGrupos ? InformeListadoPorGrupos(d) : InformeListadoSimple(d);
}

}  // namespace vorazo
