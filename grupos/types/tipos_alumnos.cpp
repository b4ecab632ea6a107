// The student lists of the foot of the types window.
#include "grupos/types/tipos_comun.h"
#include "grupos/types/tipos_logica.h"

#include "grupos/servicios/estado.h"

namespace vorazo::tipos {

using namespace detalle;

// ---- Student lists ---------------------------------------------------------------------------

LineaVista lineaDe(const dbase::Cursor& fila, bool cabecera) {
    LineaVista l;
    l.cabecera = cabecera;
    if (fila.isEmpty()) return l;
    l.N = static_cast<int>(fila.getInt("N"));
    if (fila.hasField("GRUPO")) l.GRUPO = fila.getString("GRUPO");
    l.OPCION = fila.getString("OPCION");
    l.REPITE = fila.getBool("REPITE");
    return l;
}

// With no current line the list is neither cleared nor rebuilt, so the caller gets the previous
// list back unchanged.
const std::vector<std::string>& LogicaTipos::ListarAlumnosGrupo(const std::optional<LineaVista>& actual) {
    if (!actual) return ListaAlumnos;
    const std::string& tncSel = estado_.TNCSel;
    ListaAlumnos.clear();
    const std::string grupo = sinBlancos(actual->GRUPO);
    // The students are read in their own block, so the "alum" cursor is closed before "tipgrup2"
    // is opened below.
    std::vector<Alumno> alumnos;
    {
        dbase::Cursor alum(dir_, "alum", dbase::OpenMode::ReadOnly);
        alumnos = leeAlumnos(tncSel, alum);
    }
    auto lista = [&](const Alumno& a) {
        // Numbers each entry from the list's current size, giving "1 - name", "2 - name" and so on
        // in the order the students were read.
        ListaAlumnos.push_back(std::to_string(ListaAlumnos.size() + 1) + " - " + a.nombre);
    };
    // A header line lists every student whose trimmed group matches, whatever their option, repeat
    // flag or subjects.
    if (actual->cabecera) {
        for (const auto& a : alumnos)
            if (sinBlancos(a.grupo) == grupo) lista(a);
        return ListaAlumnos;
    }
    std::optional<TipGrup> fila;
    {
        dbase::Cursor tg(dir_, "tipgrup2", dbase::OpenMode::ReadOnly);
        tg.setTag("N");
        if (tg.findKey(static_cast<double>(actual->N))) fila = leeTipGrup(tg);
    }
    // A missing group-subtype row, or one with NALUM of zero, yields an empty list.
    if (!fila || fila->NALUM == 0) return ListaAlumnos;
    const auto referencia = fila->lista();
    const std::string opcion = sinBlancos(actual->OPCION);
    // A student must match the line's group, repeat flag and trimmed option, and mismoConjunto
    // must accept their subject list against the row's.
    for (const auto& a : alumnos)
        if (sinBlancos(a.grupo) == grupo && a.repite == actual->REPITE && sinBlancos(a.opcion) == opcion &&
            mismoConjunto(a.lista(), referencia))
            lista(a);
    return ListaAlumnos;
}

const std::vector<std::string>& LogicaTipos::ListarAlumnosTipo(const std::optional<LineaVista>& actual) {
    if (!actual) return ListaAlumnos;
    const std::string& tncSel = estado_.TNCSel;
    ListaAlumnos.clear();
    std::optional<Subtipo> fila;
    {
        dbase::Cursor t(dir_, "tipos2", dbase::OpenMode::ReadOnly);
        t.setTag("N");
        if (t.findKey(static_cast<double>(actual->N))) fila = leeSubtipo(t);
    }
    if (!fila) return ListaAlumnos;
    const bool tipo = actual->cabecera;
    // A subtype line with NALUM of zero lists nobody, but a header line is still filled.
    if (!tipo && fila->NALUM == 0) return ListaAlumnos;
    std::vector<AsigCurso> asigs;
    {
        dbase::Cursor ac(dir_, "asigcur", dbase::OpenMode::ReadOnly);
        asigs = leeAsigCur(ac, tncSel);
    }
    // Keeps only slots whose course subject is found and has TIPO 1; on a header line the subject
    // must also have CUENTA set.
    auto relevantes = [&](const std::array<std::string, kSlots>& slots) {
        std::vector<std::string> r;
        for (const auto& s : slots) {
            if (s.empty()) continue;
            const AsigCurso* a = buscaAsig(asigs, s);
            if (!a || a->TIPO != 1 || (tipo && !a->CUENTA)) continue;
            r.push_back(s);
        }
        return r;
    };
    const auto referencia = relevantes(fila->asig);
    const std::string opcion = sinBlancos(actual->OPCION);
    dbase::Cursor alum(dir_, "alum", dbase::OpenMode::ReadOnly);
    for (const Alumno& a : leeAlumnos(tncSel, alum)) {
        // Only students with no group are considered.
        if (!a.grupo.empty()) continue;
        // Subtype lines always check the repeat flag and option; header lines check each one only
        // when its check box is ticked.
        const bool mirarRepite = !tipo || casillas.CBRepite;
        const bool mirarOpcion = !tipo || casillas.CBOpcion;
        if (mirarRepite && a.repite != actual->REPITE) continue;
        if (mirarOpcion && sinBlancos(a.opcion) != opcion) continue;
        if (!mismoConjunto(relevantes(a.asig), referencia)) continue;
        ListaAlumnos.push_back(std::to_string(ListaAlumnos.size() + 1) + " - " + a.nombre);
    }
    return ListaAlumnos;
}

}  // namespace vorazo::tipos
