// The connection table and the two summary grids of the types window.
#include "grupos/types/tipos_comun.h"
#include "grupos/types/tipos_logica.h"

#include "grupos/servicios/estado.h"

#include <algorithm>
#include <cmath>

namespace vorazo::tipos {

using namespace detalle;

namespace {

// Weekly hours: HORAS rounded to the nearest integer, a half to the even neighbour.
int horasDe(const std::vector<AsigCurso>& asigs, std::string_view codigo) {
    const AsigCurso* a = buscaAsig(asigs, codigo);
    // A code that is not among the course's subjects counts 0 hours, so it adds nothing to any
    // total.
    if (!a) return 0;
    return static_cast<int>(std::nearbyint(a->HORAS));
}

CeldasRejilla rejillaVacia(std::size_t filas, std::size_t columnas) {
    return CeldasRejilla(filas, std::vector<std::string>(columnas));
}

}  // namespace

// ---- Connection table --------------------------------------------------------------------

void LogicaTipos::CalcularConexiones() {
    // CONEX is emptied before the early return, so a course with no group subtypes ends with no
    // connections instead of the last ones.
    vacia(dir_, "conex");
    dbase::Cursor tg(dir_, "tipgrup2");
    tg.setTag("");
    if (tg.isEmpty()) return;
    // All rows are read before any is edited, and each keeps its bookmark, so the blank-stripping
    // edits below do not disturb the walk over TIPGRUP2.
    std::vector<TipGrup> filas;
    recorre(tg, [&](dbase::Cursor& c) { filas.push_back(leeTipGrup(c)); });
    dbase::Cursor conex(dir_, "conex");
    for (const auto& f : filas) {
        bool cambia = false;
        std::array<std::string, kSlots> limpios = f.con;
        for (std::size_t k = 0; k < kSlots; ++k) {
            // A slot with no subject writes nothing, even when it holds a connection or a
            // division; a slot with a subject but neither of them writes no CONEX row either.
            if (f.asig[k].empty()) continue;
            const std::string con = sinBlancos(f.con[k]);
            const std::string div = sinBlancos(f.div[k]);
            if (con.empty() && div.empty()) continue;
            conex.append();
            conex.setString("TNC", f.TNC);
            // TNCCON is the course key followed by the trimmed connection code, so under that tag
            // the rows of one connection lie together for RellenarSGTipGrup.
            conex.setString("TNCCON", f.TNC + con);
            conex.setString("CON", con);
            conex.setString("GRUPO", f.GRUPO);
            // RellenarSGTipGrup reads the first four characters of ASIGDIV back as the subject
            // code.
            conex.setString("ASIGDIV", u8(cuatro(f.asig[k])) + "." + div);
            conex.setInt("NALUM1", f.NALUM);
            conex.setInt("NALUM2", f.NALUM);
            conex.post();
            if (con != f.con[k]) {
                limpios[k] = con;
                cambia = true;
            }
        }
        // Only a row whose connection codes carried blanks is rewritten, and only its changed
        // slots; if its bookmark cannot be reached, the row is left as it was.
        if (!cambia || !tg.gotoBookmark(f.marca)) continue;
        tg.edit();
        for (std::size_t k = 0; k < kSlots; ++k)
            if (limpios[k] != f.con[k]) tg.setString(kCon[k], limpios[k]);
        tg.post();
    }
}

// ---- Summary grids -------------------------------------------------------------------------

void LogicaTipos::RellenarSGTipos() {
    dbase::Cursor tipos(dir_, "tipos2", dbase::OpenMode::ReadOnly);
    tipos.setTag("");
    // With no subtype the grid is cleared rather than left with the last counts.
    CeldasRejilla r = rejillaVacia(100, 2);
    r[0] = {"AsigDv", "Alum"};
    if (tipos.isEmpty()) {
        CeldasSGTipos = std::move(r);
        return;
    }
    long long total = 0;
    ListaTextos asigs;
    std::vector<long long> alumnos;
    const bool mostrar = casillas.CBMostrarComunes;
    // Each subject adds the NALUM of every subtype row it appears in. Codes that differ only in
    // letter case share one row, and rows follow first appearance. Common subjects are skipped
    // unless CBMostrarComunes is set.
    recorre(tipos, [&](dbase::Cursor& c) {
        const long long n = c.getInt("NALUM");
        total += n;
        for (const auto& campo : kAsig) {
            const std::string a = c.getString(campo);
            if (a.empty() || (!mostrar && ListaAsigComunesTodas.contiene(a))) continue;
            int i = asigs.indexOf(a);
            if (i < 0) {
                asigs.add(a);
                alumnos.push_back(0);
                i = asigs.count() - 1;
            }
            alumnos[static_cast<std::size_t>(i)] += n;
        }
    });
    r[1] = {"Total", std::to_string(total)};
    // Every subject gets its row, however many there are.
    if (r.size() < 2 + alumnos.size()) r.resize(2 + alumnos.size(), std::vector<std::string>(2));
    for (int i = 0; i < asigs.count(); ++i)
        r[2 + static_cast<std::size_t>(i)] = {asigs[i], std::to_string(alumnos[static_cast<std::size_t>(i)])};
    CeldasSGTipos = std::move(r);
}

bool LogicaTipos::RellenarSGTipGrup(const std::optional<std::string>& grupo) {
    const std::string& tncSel = estado_.TNCSel;
    // Rows 1 on are emptied; the title row keeps what an earlier fill wrote.
    std::vector<std::string> titulos =
        CeldasSGTipGrup.empty() ? std::vector<std::string>(3) : CeldasSGTipGrup.front();
    CeldasSGTipGrup = rejillaVacia(100, 3);
    CeldasSGTipGrup[0] = titulos;

    std::vector<TipGrup> filas;
    {
        dbase::Cursor tg(dir_, "tipgrup2", dbase::OpenMode::ReadOnly);
        tg.setTag("");
        // False leaves only the title row, either because there are no group subtypes or because
        // no group is selected.
        if (tg.isEmpty()) return false;
        if (!grupo) return false;
        recorre(tg, [&](dbase::Cursor& c) { filas.push_back(leeTipGrup(c)); });
    }
    // Sorting by N makes the keys appear in the order of the row numbers.
    ordenaPorN(filas);
    std::vector<AsigCurso> asigs;
    {
        dbase::Cursor ac(dir_, "asigcur", dbase::OpenMode::ReadOnly);
        asigs = leeAsigCur(ac, tncSel);
    }
    const std::string tncg = tncSel + *grupo;
    const bool mostrar = casillas.CBMostrarComunes;
    long long total = 0, horas = 0;
    ListaTextos claves, clavesCon;
    std::vector<long long> alumnos, horasClave;
    for (const auto& f : filas) {
        if (f.TNCG != tncg) continue;
        total += f.NALUM;
        for (std::size_t k = 0; k < kSlots; ++k) {
            const std::string& a = f.asig[k];
            if (a.empty() || (!mostrar && ListaAsigComunesTodas.contiene(a))) continue;
            // The key is the subject, a dot and the division. Rows sharing a key add up their
            // students, and the key's hours are taken from its first row.
            const std::string base = u8(cuatro(a)) + "." + f.div[k];
            const int h = horasDe(asigs, a);
            const int i = claves.indexOf(base);
            if (i < 0) {
                claves.add(base);
                alumnos.push_back(f.NALUM);
                horasClave.push_back(h);
            } else {
                alumnos[static_cast<std::size_t>(i)] += f.NALUM;
            }
            // Each distinct subject-division-connection adds its hours once; for example, two rows
            // with the same subject, division and connection add that subject's hours a single
            // time.
            const std::string conClave = base + "." + f.con[k];
            if (!clavesCon.contiene(conClave)) {
                clavesCon.add(conClave);
                horas += h;
            }
        }
    }

    // Connection correction over the same group's CONEX rows, in TNCCON order:
    // each connection counts the largest hours of its subject-divisions.
    {
        dbase::Cursor conex(dir_, "conex", dbase::OpenMode::ReadOnly);
        conex.setTag("TNCCON");
        // The hours of each run of one connection code are replaced by its largest value. For
        // example, subject-divisions of 3 and 2 hours first count 5, and the correction gives 5 -
        // 5 + 3 = 3. At the first change, suma and maximo are 0, so nothing is altered.
        std::string actual = "#";
        long long suma = 0, maximo = 0;
        ListaTextos vistas;
        recorre(conex, [&](dbase::Cursor& c) {
            if (c.getString("GRUPO") != *grupo || c.getString("TNC") != tncSel) return;
            const std::string con = c.getString("CON");
            if (con != actual) {
                horas = horas - suma + maximo;
                actual = con;
                suma = maximo = 0;
                vistas.clear();
            }
            const std::string asigDiv = c.getString("ASIGDIV");
            // A subject-division repeated within one connection counts only once.
            if (vistas.contiene(asigDiv)) return;
            vistas.add(asigDiv);
            const long long h = horasDe(asigs, sinBlancos(u8(u32(asigDiv).substr(0, 4))));
            suma += h;
            maximo = std::max(maximo, h);
        });
        // This closes the last run, which no change of code ended.
        horas = horas - suma + maximo;
    }

    CeldasRejilla& r = CeldasSGTipGrup;
    r[0] = {"Asig", "Alum", "Horas"};
    r[1] = {"Total", std::to_string(total), std::to_string(horas)};
    // More than 98 keys make the grid grow beyond its 100 rows.
    if (r.size() < 2 + alumnos.size()) r.resize(2 + alumnos.size(), std::vector<std::string>(3));
    for (int i = 0; i < claves.count(); ++i) {
        const auto u = static_cast<std::size_t>(i);
        r[2 + u] = {claves[i], std::to_string(alumnos[u]), std::to_string(horasClave[u])};
    }
    return true;
}

}  // namespace vorazo::tipos
