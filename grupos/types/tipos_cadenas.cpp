// The subject lists, the display strings of the subtypes and the display
// memos of the group subtypes, with the lists and labels they are made of.
#include "grupos/types/tipos_comun.h"
#include "grupos/types/tipos_logica.h"

#include "grupos/servicios/estado.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

namespace vorazo::tipos {

using namespace detalle;

namespace {

// Compares byte by byte after minuscula. When one string is a prefix of the other, the shorter
// sorts first, so "ab" < "ABC" gives -1.
int comparaSinMayusculas(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(minuscula(a[i]));
        const auto y = static_cast<unsigned char>(minuscula(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void sinBlancosFinales(std::u32string& s) {
    while (!s.empty() && s.back() == U' ') s.pop_back();
}

// Puts `texto` into `linea` at `pos` when it fits whole; a line never grows.
bool coloca(std::u32string& linea, std::size_t pos, const std::u32string& texto) {
    // Rejects the whole text rather than writing part of it. With a line of 249, text of 5 at
    // position 245 needs 250 and is refused.
    if (pos + texto.size() > linea.size()) return false;
    std::copy(texto.begin(), texto.end(), linea.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

// A run of subject texts within `capacidad` characters: the first one that
// does not fit ends it, so it is always cut between two of them.
struct Secuencia {
    std::u32string texto;
    std::size_t capacidad;
    bool llena = false;
    void anade(const std::u32string& pieza) {
        // Once one piece fails, llena stays set, so a later, shorter piece is not appended either
        // and the run stays a prefix of the pieces offered.
        if (llena || texto.size() + pieza.size() > capacidad) {
            llena = true;
            return;
        }
        texto += pieza;
    }
};

// Capacities are counted in UTF-32 characters, not bytes, and include any prefix the text starts
// with.
constexpr std::size_t kLineaTipo = 249;   // subtype strings
constexpr std::size_t kLineaGrupo = 499;  // group column lines
constexpr std::size_t kSecuencia = 999;   // group sequences

// The texts of the row at `marca`, written only when one of them changes
// (every write costs the memo file and the index).
void escribeSiCambian(dbase::Cursor& c, dbase::Cursor::Bookmark marca,
                      std::initializer_list<std::pair<const char*, const std::string&>> campos) {
    // A bookmark that cannot be reached writes nothing.
    if (!c.gotoBookmark(marca)) return;
    // When every field already holds its new value, the row is left without an edit.
    if (std::all_of(campos.begin(), campos.end(), [&](const auto& x) { return c.getString(x.first) == x.second; }))
        return;
    c.edit();
    for (const auto& [campo, valor] : campos) c.setString(campo, valor);
    c.post();
}

}  // namespace

// ---- Lists ------------------------------------------------------------------

int ListaTextos::indexOf(std::string_view s) const {
    // Lookups use the lower-cased key, so the search ignores case; -1 means absent.
    auto it = indice_.find(minusculas(s));
    return it == indice_.end() ? -1 : it->second;
}

void ListaTextos::add(std::string s) {
    if (!ordenada_) {
        // In an unsorted list, emplace keeps the first index when two entries differ only in case.
        indice_.emplace(minusculas(s), static_cast<int>(v_.size()));
        v_.push_back(std::move(s));
        return;
    }
    // upper_bound puts the new entry after any that compare equal ignoring case, so equal entries
    // keep their insertion order.
    auto it = std::upper_bound(v_.begin(), v_.end(), s, [](const std::string& a, const std::string& b) {
        return comparaSinMayusculas(a, b) < 0;
    });
    v_.insert(it, std::move(s));
    indice_.clear();
    // The index is rebuilt from the back, so each lower-cased key ends up mapped to its lowest
    // position.
    for (std::size_t i = v_.size(); i-- > 0;) indice_[minusculas(v_[i])] = static_cast<int>(i);
}

// ---- Labels of the display strings --------------------------------------------

std::string etiquetaOpcion(std::string_view opcion) {
    // Both results are five characters for an empty or one-character option ("Op:  ", "Op:A "),
    // which matches the five blanks used when the option is hidden.
    return opcion.empty() ? std::string("Op:  ") : "Op:" + std::string(opcion) + " ";
}

std::string etiquetaRepite(bool repite) { return repite ? "Rep:SI" : "Rep:NO"; }

CamposTipGrup TTipGrupCalcFields(const std::string& m, const std::string& m1, const std::string& m2,
                                  const std::string& m3) {
    auto corta = [](const std::string& s, std::size_t ancho) {
        // UTF-8 never has fewer bytes than code points, so a byte size within the width needs no
        // decoding.
        if (s.size() <= ancho) return s;  // never more characters than bytes
        std::u32string u = u32(s);
        if (u.size() <= ancho) return s;
        u.resize(ancho);
        return u8(u);
    };
    return {corta(m, 1000), corta(m1, 1000), corta(m2, 2000), corta(m3, 1000)};
}

CamposTipGrup TTipGrupCalcFields(const dbase::Cursor& tipGrup) {
    if (tipGrup.isEmpty()) return {};
    return TTipGrupCalcFields(tipGrup.getString("ASIGSDCM"), tipGrup.getString("ASIGSDCM1"),
                              tipGrup.getString("ASIGSDCM2"), tipGrup.getString("ASIGSDCM3"));
}

// ---- Subject lists and display keys ------------------------------------------------------

void LogicaTipos::CalcularCadenasTipos() {
    const std::string& tncSel = estado_.TNCSel;
    // All nine lists are emptied before being rebuilt from the tables.
    for (ListaTextos* l : {&ListaAsigTodas, &ListaAsigAlumnos, &ListaAsigComunes, &ListaAsigNoComunes,
                           &ListaAsigComunesTodas, &ListaAsigNoComunesTodas, &ListaAsigCuenta, &ListaAsigOptCuenta,
                           &ListaConexiones})
        l->clear();
    listasLibres_ = false;

    dbase::Cursor tipos(dir_, "tipos2");
    tipos.setTag("");
    std::vector<Subtipo> subtipos;
    recorre(tipos, [&](dbase::Cursor& c) { subtipos.push_back(leeSubtipo(c)); });

    std::vector<Alumno> alumnos;
    {
        dbase::Cursor alum(dir_, "alum", dbase::OpenMode::ReadOnly);
        alumnos = leeAlumnos(tncSel, alum);
    }

    // 2. CONTADOR: subtypes holding each course subject (a code held twice counts twice).
    {
        // Opened writable because CONTADOR is rewritten below.
        dbase::Cursor asigcur(dir_, "asigcur");
        std::vector<AsigCurso> asigs = leeAsigCur(asigcur, tncSel);
        std::vector<int> cuenta(asigs.size(), 0);
        std::unordered_map<std::string, std::size_t> primera;  // exact code -> first row in ASIG order
        // Walking backwards leaves the lowest row for a code that appears twice; rows 2 and 5 with
        // the same code map to 2.
        for (std::size_t i = asigs.size(); i-- > 0;) primera[asigs[i].ASIG] = i;
        for (const auto& s : subtipos)
            for (const auto& a : s.asig) {
                if (a.empty()) continue;
                auto it = primera.find(a);
                // Subtype codes with no exact course row are not counted.
                if (it != primera.end()) ++cuenta[it->second];
            }
        for (std::size_t i = 0; i < asigs.size(); ++i) {
            // The in-memory count is updated even when the bookmark fails, so the sort below still
            // sees the new counts.
            if (asigs[i].CONTADOR == cuenta[i]) continue;
            asigs[i].CONTADOR = cuenta[i];
            if (!asigcur.gotoBookmark(asigs[i].marca)) continue;
            asigcur.edit();
            asigcur.setInt("CONTADOR", cuenta[i]);
            asigcur.post();
        }

        // 3. Connections of the group subtypes.
        std::vector<TipGrup> grupos;
        {
            dbase::Cursor tg(dir_, "tipgrup2", dbase::OpenMode::ReadOnly);
            tg.setTag("");
            recorre(tg, [&](dbase::Cursor& c) { grupos.push_back(leeTipGrup(c)); });
        }
        // Each non-empty connection label of any group subtype is added once.
        for (const auto& g : grupos)
            for (const auto& c : g.con)
                if (!c.empty() && !ListaConexiones.contiene(c)) ListaConexiones.add(c);

        // 4. Subjects of the students, then the counted ones in descending CONTADOR.
        if (!alumnos.empty()) {
            // ListaAsigTodas takes every student's subjects; ListaAsigAlumnos skips students with
            // anular set.
            for (const auto& a : alumnos)
                for (const auto& s : a.asig) {
                    if (s.empty()) continue;
                    if (!ListaAsigTodas.contiene(s)) ListaAsigTodas.add(s);
                    if (!a.anular && !ListaAsigAlumnos.contiene(s)) ListaAsigAlumnos.add(s);
                }
            std::vector<const AsigCurso*> porContador;
            for (const auto& a : asigs) porContador.push_back(&a);
            // stable_sort keeps course order among ties, so counts 3, 5, 3 become 5, then the
            // first 3, then the second.
            std::stable_sort(porContador.begin(), porContador.end(),
                             [](const AsigCurso* x, const AsigCurso* y) { return x->CONTADOR > y->CONTADOR; });
            for (const AsigCurso* a : porContador) {
                // A subject is skipped when no student holds it, when nothing counts it, or when
                // CUENTA is off; TIPO 1 subjects also go to ListaAsigOptCuenta.
                if (!ListaAsigTodas.contiene(a->ASIG) || a->CONTADOR == 0 || !a->CUENTA) continue;
                ListaAsigCuenta.add(a->ASIG);
                if (a->TIPO == 1) ListaAsigOptCuenta.add(a->ASIG);
            }
        } else {
            // With no students, every course subject fills both lists, and every CUENTA subject
            // fills both counted lists whatever its TIPO or count.
            for (const auto& a : asigs) {
                ListaAsigTodas.add(a.ASIG);
                ListaAsigAlumnos.add(a.ASIG);
                if (a.CUENTA) {
                    ListaAsigCuenta.add(a.ASIG);
                    ListaAsigOptCuenta.add(a.ASIG);
                }
            }
        }

        // 5-6. Common and not common, judged exactly over the students (or the subtypes).
        auto tiene = [](const auto& slots, const std::string& s) {
            return std::find(slots.begin(), slots.end(), s) != slots.end();
        };
        // A subject is common when every considered student holds it. With no students, every
        // subtype must hold it instead, so with neither students nor subtypes every subject counts
        // as common.
        auto reparte = [&](const ListaTextos& de, bool todos, ListaTextos& comunes, ListaTextos& otras) {
            for (const auto& s : de) {
                bool comun = true;
                if (!alumnos.empty()) {
                    for (const auto& a : alumnos) {
                        if (!todos && a.anular) continue;
                        if (!tiene(a.asig, s)) {
                            comun = false;
                            break;
                        }
                    }
                } else {
                    for (const auto& t : subtipos)
                        if (!tiene(t.asig, s)) {
                            comun = false;
                            break;
                        }
                }
                (comun ? comunes : otras).add(s);
            }
        };
        reparte(ListaAsigAlumnos, false, ListaAsigComunes, ListaAsigNoComunes);
        reparte(ListaAsigTodas, true, ListaAsigComunesTodas, ListaAsigNoComunesTodas);

        // 7. The four strings of every subtype.
        const bool mostrar = casillas.CBMostrarComunes;
        // The column of a shown subject is its position in all subjects when commons are shown,
        // otherwise its position among the not-common ones.
        const ListaTextos& columnas = mostrar ? ListaAsigTodas : ListaAsigNoComunesTodas;
        // Per entry of ListaAsigTodas: shown, counted, column (-1 when not shown).
        struct Entrada {
            std::string codigo;
            bool mostrada = false, contada = false;
            int columna = -1;
            std::u32string pieza;
        };
        std::vector<Entrada> entradas;
        for (const auto& s : ListaAsigTodas) {
            if (s.empty()) break;
            Entrada e;
            e.codigo = s;
            // When commons are hidden, only subjects not common to all students are shown; a shown
            // subject is always in columnas, so its column is never -1.
            e.mostrada = mostrar || ListaAsigNoComunesTodas.contiene(s);
            e.contada = e.mostrada && ListaAsigCuenta.contiene(s);
            e.columna = e.mostrada ? columnas.indexOf(s) : -1;
            e.pieza = cuatro(s) + U' ';
            entradas.push_back(std::move(e));
        }

        for (const auto& s : subtipos) {
            const std::u32string op = u32(etiquetaOpcion(s.OPCION)), rep = u32(etiquetaRepite(s.REPITE));
            const std::u32string prefSub = U"SubTp: " + op + rep + U"--";
            const std::u32string prefTipo = (casillas.CBOpcion ? op : std::u32string(5, U' ')) +
                                            (casillas.CBRepite ? rep : std::u32string(6, U' ')) + U"--";
            Secuencia asigs{prefSub, kLineaTipo}, cu{prefTipo, kLineaTipo};
            std::u32string col(kLineaTipo, U' '), cucol(kLineaTipo, U' ');
            coloca(col, 0, prefSub);
            coloca(cucol, 0, prefTipo);
            for (const auto& e : entradas) {
                if (!tiene(s.asig, e.codigo) || !e.mostrada) continue;
                asigs.anade(e.pieza);
                // Columns are five characters apart. A five-character piece at column 45 would
                // start at 245 and end past 249, so coloca leaves it out.
                coloca(col, 20 + 5 * static_cast<std::size_t>(e.columna), e.pieza);
                if (e.contada) {
                    cu.anade(e.pieza);
                    coloca(cucol, 13 + 5 * static_cast<std::size_t>(e.columna), e.pieza);
                }
            }
            // Trailing blanks of the fixed-width lines are trimmed, so unused padding is not
            // stored.
            for (auto* t : {&asigs.texto, &cu.texto, &col, &cucol}) sinBlancosFinales(*t);
            const std::string ASIGS = u8(asigs.texto), ASIGSCOL = u8(col), ASIGSCU = u8(cu.texto),
                              ASIGSCUCOL = u8(cucol);
            escribeSiCambian(tipos, s.marca,
                             {{"ASIGS", ASIGS}, {"ASIGSCOL", ASIGSCOL}, {"ASIGSCU", ASIGSCU}, {"ASIGSCUCOL", ASIGSCUCOL}});
        }

        // 8. The four memos of every group subtype.
        dbase::Cursor tg(dir_, "tipgrup2");
        tg.setTag("");
        const std::size_t nCon = static_cast<std::size_t>(ListaConexiones.count());
        for (const auto& g : grupos) {
            const std::u32string pref =
                u32(etiquetaOpcion(g.OPCION)) + u32(etiquetaRepite(g.REPITE)) + U"--";
            Secuencia seq{pref, kSecuencia};
            std::u32string col(kLineaGrupo, U' '), conex(kLineaGrupo, U' '), sueltas(kLineaGrupo, U' ');
            std::vector<std::u32string> piezasSueltas;
            coloca(col, 0, pref);
            coloca(conex, 0, pref);
            for (const auto& e : entradas) {
                std::size_t k = 0;
                while (k < kSlots && g.asig[k] != e.codigo) ++k;
                if (k == kSlots) continue;
                const std::string& dv = g.div[k];
                const std::string& cn = g.con[k];
                // Empty division or connection becomes a blank. With a four-character code form,
                // division A and connection 1, the piece is nine characters and the cell is all of
                // it.
                const std::u32string pieza = cuatro(e.codigo) + U'.' + (dv.empty() ? U" " : u32(dv)) + U':' +
                                             (cn.empty() ? U" " : u32(cn)) + U' ';
                const std::u32string celda = pieza.substr(0, 9);
                const int j = cn.empty() ? -1 : ListaConexiones.indexOf(cn);
                // The connections line is written before the shown check, so it also places
                // subjects that are hidden from the other memos.
                if (j >= 0) coloca(conex, 13 + 9 * static_cast<std::size_t>(j), celda);
                if (!e.mostrada) continue;
                seq.anade(pieza);
                coloca(col, 13 + 9 * static_cast<std::size_t>(e.columna), celda);
                // Shown subjects without a known connection go to sueltas, starting at 9 × column
                // with no prefix offset.
                if (j < 0) {
                    coloca(sueltas, 9 * static_cast<std::size_t>(e.columna), celda);
                    piezasSueltas.push_back(pieza);
                }
            }
            sinBlancosFinales(conex);
            // Pads to 12 + 9 × connections, capped at 499. With three connections that is 39, so
            // the space joined in m2 puts sueltas at 40 however much was trimmed.
            const std::size_t lleno = std::min(kLineaGrupo, 12 + 9 * nCon);
            if (conex.size() < lleno) conex.append(lleno - conex.size(), U' ');
            sinBlancosFinales(seq.texto);
            sinBlancosFinales(col);
            sinBlancosFinales(sueltas);
            std::u32string m2 = conex + U' ' + sueltas;
            std::u32string m3 = conex + U' ';
            // Capacity is reduced by m3's length so the finished M3 stays within 999 characters.
            Secuencia piezas{{}, kSecuencia - m3.size()};
            for (const auto& p : piezasSueltas) piezas.anade(p);
            sinBlancosFinales(piezas.texto);
            m3 += piezas.texto;
            const std::string M = u8(seq.texto), M1 = u8(col), M2 = u8(m2), M3 = u8(m3);
            // The memos are rewritten only when one changes; TTipGrupCalcFields later cuts them to
            // 1000, 1000, 2000 and 1000 characters for display.
            escribeSiCambian(tg, g.marca, {{"ASIGSDCM", M}, {"ASIGSDCM1", M1}, {"ASIGSDCM2", M2}, {"ASIGSDCM3", M3}});
        }
    }
}

}  // namespace vorazo::tipos
