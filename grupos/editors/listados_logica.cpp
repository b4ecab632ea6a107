/*
 * The windowless logic of the student listings: the title, the subjects column, the row filter,
 * the table read and the grouping into blocks. LeeAlumnosListado narrows the table to the course
 * (and to the typed group when split). ConstruyeListado then runs FilaSeImprime on each row,
 * numbers the rows that print and opens a block at each change of group. The read order therefore
 * decides the blocks.
 */
#include "grupos/editors/listados_logica.h"

#include "dbase/dbase.h"

namespace vorazo {

std::string TituloListado(const std::string& tncSel, const OpcionesListado& o) {
    std::string t = "Listado de alumnos de " + tncSel;
    if (!o.grupo.empty()) t += " del grupo " + o.grupo;
    if (!o.asignatura.empty()) t += " con la asignatura " + o.asignatura;
    // The division is added only together with a subject, matching what FilaSeImprime accepts.
    if (!o.asignatura.empty() && !o.division.empty()) t += " división " + o.division;
    return t;
}

namespace {

// Cuts a UTF-8 text to `n` characters, never inside a character.
std::string cortaCaracteres(const std::string& s, std::size_t n) {
    // Counts the lead bytes only. When the (n+1)th character's lead byte is reached, the text is
    // cut just before it. Example: for "añob" with n 2, the bytes are a, C3, B1, o, b; the cut
    // falls at o, giving "añ". A text of n characters or fewer comes back whole.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (chars == n) return s.substr(0, i);
        ++chars;
    }
    return s;
}

}  // namespace

std::string TextoAsigs(const AlumnoListado& a, bool mostrarAsig) {
    if (!mostrarAsig) return {};
    // The first slot is always taken, even when empty; later slots are added only when non-empty.
    std::string t = a.asig[0];
    for (std::size_t n = 1; n < a.asig.size(); ++n)
        if (!a.asig[n].empty()) t += ", " + a.asig[n];
    return cortaCaracteres(t, kLargoAsigs);
}

bool FilaSeImprime(const OpcionesListado& o, const AlumnoListado& a) {
    if (!o.grupo.empty() && o.grupo != a.grupo) return false;
    const bool conAsig = !o.asignatura.empty();
    const bool conDiv = !o.division.empty();
    if (!conAsig && !conDiv) return true;
    if (!conAsig) return false;  // a division alone names no slot
    for (std::size_t n = 0; n < a.asig.size(); ++n) {
        if (a.asig[n] != o.asignatura) continue;
        // Any slot whose subject matches is enough, or, when a division is typed, any slot where
        // both match.
        if (!conDiv || a.div[n] == o.division) return true;
    }
    return false;
}

std::vector<AlumnoListado> LeeAlumnosListado(const std::filesystem::path& dirDatos, const std::string& tncSel,
                                             const OpcionesListado& o) {
    // With no course selected there is nothing to list: the rows without a
    // course are not a course of their own.
    if (tncSel.empty()) return {};
    // The table is opened read-only; the listing only reads.
    dbase::Cursor alum(dirDatos, "alum", dbase::OpenMode::ReadOnly);
    dbase::Filter filtro{{"TNC", tncSel}};
    // Only the split mode narrows by group in the table. In the plain mode the group is checked
    // later by FilaSeImprime.
    if (o.separarGrupos) {
        if (!o.grupo.empty()) filtro.push_back({"GRUPO", o.grupo});
        alum.setOrder({"TNC", "GRUPO", "NOMBRE"});
    } else {
        alum.setTag("NOMBRE");
    }
    alum.setFilter(std::move(filtro));

    std::vector<std::string> camposAsig, camposDiv;
    // The 20 field names ASIG1..ASIG20 and DIV1..DIV20 are built once, outside the record loop.
    for (int n = 1; n <= 20; ++n) {
        camposAsig.push_back("ASIG" + std::to_string(n));
        camposDiv.push_back("DIV" + std::to_string(n));
    }
    std::vector<AlumnoListado> r;
    r.reserve(alum.recordCount());
    // The isEmpty test stops the loop on a table whose filter left no record.
    for (alum.first(); !alum.isEmpty() && !alum.eof(); alum.next()) {
        AlumnoListado a;
        a.grupo = alum.getString("GRUPO");
        a.nombre = alum.getString("NOMBRE");
        for (std::size_t n = 0; n < 20; ++n) {
            a.asig[n] = alum.getString(camposAsig[n]);
            a.div[n] = alum.getString(camposDiv[n]);
        }
        r.push_back(std::move(a));
    }
    return r;
}

DatosListado ConstruyeListado(const std::string& tncSel, const OpcionesListado& o,
                              const std::vector<AlumnoListado>& alumnos) {
    DatosListado d;
    d.titulo = TituloListado(tncSel, o);
    d.porGrupos = o.separarGrupos;
    // Set from the rows as read, before filtering, so a course whose rows are all filtered out is
    // not reported as empty.
    d.sinDatos = alumnos.empty();
    int numero = 0;
    for (const AlumnoListado& a : alumnos) {
        // A block opens before the filter is applied, so a group whose rows all fail keeps an
        // empty block. The plain mode opens a single block with an empty group name at its first
        // row.
        if (d.bloques.empty() || (d.porGrupos && d.bloques.back().grupo != a.grupo))
            d.bloques.push_back(BloqueListado{d.porGrupos ? a.grupo : std::string(), {}});
        if (!FilaSeImprime(o, a)) continue;
        // The number grows only for rows that print and runs across blocks.
        d.bloques.back().filas.push_back(FilaListado{++numero, a.grupo, a.nombre, TextoAsigs(a, o.mostrarAsig)});
    }
    return d;
}

std::string AvisoListadoVacio(const std::string& tncSel, const OpcionesListado& o) {
    if (tncSel.empty())
        return "No hay ningún curso seleccionado. Seleccione un curso antes de pedir un listado de alumnos.";
    // Names the group only when the split listing was narrowed to a typed group.
    if (o.separarGrupos && !o.grupo.empty())
        return "El grupo " + o.grupo + " del curso " + tncSel + " no tiene alumnos: no hay nada que listar.";
    return "El curso " + tncSel + " no tiene alumnos: no hay nada que listar.";
}

}  // namespace vorazo
