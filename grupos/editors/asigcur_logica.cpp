/*
 * Brings the ASIGCUR rows of the selected course into line with the subjects its students hold in
 * ALUM, sorts them into optional, common and not-used kinds, and keeps one ASIGCUR cursor filtered
 * to each kind. abre() must run first: it rebuilds the rows, then creates the three cursors and
 * links each to its event set, and the accessors, nuevoRegistro and propagation all work on those
 * cursors. A new CUENTA or NASALUM on an optional row spreads to the other rows of its BLOPT block
 * through a cursor of its own. cierra() writes group-based defaults once, and only when the
 * course's group count was read for this course.
 */
#include "grupos/editors/asigcur_logica.h"

#include "grupos/editors/listas_logica.h"
#include "grupos/servicios/estado.h"

#include <algorithm>

namespace vorazo::editores {

// Set by abre() to the course's highest N and raised by one for each new record, so new rows keep
// getting fresh numbers: with N up to 7, the next row gets 8.
int LogicaAsigCur::MaxN = 0;
// Static, so it can still hold an earlier window's course. gruposConocidos_ records whether this
// window read it.
int LogicaAsigCur::NGrupCurso = 0;

namespace {

// Letter case is ignored, so "mat" is found in a list holding "MAT".
bool contieneSinMayusculas(const std::vector<std::string>& lista, const std::string& s) {
    return std::any_of(lista.begin(), lista.end(), [&](const std::string& x) { return igualSinMayusculas(x, s); });
}

// slot(3) gives "ASIG3".
std::string slot(int n) { return "ASIG" + std::to_string(n); }

}  // namespace

AsignaturasCurso LeeAsignaturasCurso(const std::filesystem::path& dirDatos, const std::string& tnc) {
    AsignaturasCurso r;
    dbase::Cursor alum(dirDatos, "alum", dbase::OpenMode::ReadOnly);
    alum.setTag("");
    alum.setFilter({{"TNC", tnc}});
    // Set before excluded students are skipped. A course whose students are all excluded still
    // counts as having students, ends up with an empty subject list, and so has every row
    // classified as not used.
    r.hayAlumnos = !alum.isEmpty();

    // Slots of every non-excluded student, read once.
    std::vector<std::vector<std::string>> alumnos;
    // The isEmpty test stops the loop on an empty set before eof is consulted.
    for (alum.first(); !alum.isEmpty() && !alum.eof(); alum.next()) {
        if (alum.getBool("ANULAR")) continue;
        std::vector<std::string> asigs;
        // Blank slots are kept here and dropped when delCurso is built.
        for (int n = 1; n <= 20; ++n) asigs.push_back(alum.getString(slot(n)));
        alumnos.push_back(std::move(asigs));
    }
    // The first spelling met is kept. With "mat" met before "MAT", only "mat" is added.
    for (const auto& asigs : alumnos)
        for (const auto& a : asigs)
            if (!a.empty() && !contieneSinMayusculas(r.delCurso, a)) r.delCurso.push_back(a);

    // Common: held by every non-excluded student, compared exactly.
    for (const auto& a : r.delCurso) {
        // This test is exact, unlike the one that builds delCurso. If one student holds "mat" and
        // another "MAT", delCurso keeps "mat", the second student fails the test, and the subject
        // is not common.
        const bool todos = std::all_of(alumnos.begin(), alumnos.end(), [&](const std::vector<std::string>& asigs) {
            return std::find(asigs.begin(), asigs.end(), a) != asigs.end();
        });
        if (todos && !alumnos.empty()) r.comunes.push_back(a);
    }
    return r;
}

std::optional<int> GruposDelCurso(const std::filesystem::path& dirDatos, const std::string& tnc) {
    dbase::Cursor cursos(dirDatos, "Cursos", dbase::OpenMode::ReadOnly);
    cursos.setTag("TNC");
    // CURSOS is searched on its TNC index.
    if (!cursos.findKey(tnc)) return std::nullopt;
    return static_cast<int>(cursos.getInt("NGRUP"));
}

LogicaAsigCur::LogicaAsigCur(const std::filesystem::path& dirDatos, EstadoAsistente& estado)
    : dir_(dirDatos), estado_(estado) {
    eventosOpt_.nuevoRegistro = [this](dbase::Cursor&) { nuevoRegistro(Optativa); };
    eventosCom_.nuevoRegistro = [this](dbase::Cursor&) { nuevoRegistro(Comun); };
    eventosNoUs_.nuevoRegistro = [this](dbase::Cursor&) { nuevoRegistro(NoUsada); };
    // Only the optional subjects carry their block's settings.
    eventosOpt_.campoCambiado = [this](dbase::Cursor& c, const std::string& campo) {
        // Field names are compared without regard to letter case.
        if (igualSinMayusculas(campo, "CUENTA")) cambiaCuenta(c.getBool("CUENTA"));
        else if (igualSinMayusculas(campo, "NASALUM")) cambiaNasalum(static_cast<int>(c.getInt("NASALUM")));
    };
}

std::string LogicaAsigCur::titulo() const {
    return "Asignaturas de [" + estado_.RutaDatos + "] " + estado_.TNCSel;
}

dbase::Filter LogicaAsigCur::filtro(TipoAsig tipo) const {
    return {{"TNC", estado_.TNCSel}, {"TIPO", static_cast<double>(tipo)}};
}

// NoUsada, and any value outside the enum, falls through to noUs_.
dbase::Cursor& LogicaAsigCur::tabla(TipoAsig tipo) {
    switch (tipo) {
        case Optativa: return *opt_;
        case Comun: return *com_;
        case NoUsada: break;
    }
    return *noUs_;
}

// Links and cursors are dropped first, so calling abre() again starts from scratch.
std::string LogicaAsigCur::abre() {
    const std::string& tnc = estado_.TNCSel;
    enlaces_.clear();
    opt_.reset();
    com_.reset();
    noUs_.reset();

    // The highest line number of the course before anything is added.
    {
        // Read before anything is appended or renumbered. On the N index, last() stands on the
        // highest number.
        dbase::Cursor a(dir_, "asigcur");
        a.setFilter({{"TNC", tnc}});
        a.setTag("N");
        a.last();
        MaxN = a.isEmpty() ? 0 : static_cast<int>(a.getInt("N"));
    }

    try {
        // Rows without a subject code go, whatever their course.
        {
            // Left unfiltered, so blank rows of every course are removed. Bookmarks are collected
            // first and removed afterwards, so deleting never disturbs the scan.
            dbase::Cursor a(dir_, "asigcur");
            a.setTag("");
            std::vector<dbase::Cursor::Bookmark> blancas;
            for (a.first(); !a.isEmpty() && !a.eof(); a.next())
                if (recorta(a.getString("ASIG")).empty()) blancas.push_back(a.bookmark());
            for (auto b : blancas)
                if (a.gotoBookmark(b)) a.remove();
        }

        const AsignaturasCurso asigs = [&] {
            AsignaturasCurso r = LeeAsignaturasCurso(dir_, tnc);
            // With no students, every existing row's ASIG enters delCurso while comunes stays
            // empty, so the loop below makes every row of the course optional and numbers it.
            if (!r.hayAlumnos) {
                // Without students the course's own rows are its subjects.
                dbase::Cursor a(dir_, "asigcur", dbase::OpenMode::ReadOnly);
                a.setTag("");
                a.setFilter({{"TNC", tnc}});
                for (a.first(); !a.isEmpty() && !a.eof(); a.next()) r.delCurso.push_back(a.getString("ASIG"));
            }
            return r;
        }();

        opt_ = std::make_unique<dbase::Cursor>(dir_, "asigcur");
        dbase::Cursor& a = *opt_;
        a.setFilter({{"TNC", tnc}});
        a.setTag("ASIG");
        for (const auto& s : asigs.delCurso) {
            if (a.findKey(s)) continue;
            a.append();
            // Fills TNC, N (from ++MaxN), TIPO and MOSTRAR in the appended buffer; the lines below
            // then set the remaining fields.
            nuevoRegistro(Optativa);
            a.setString("TNC", tnc);
            a.setString("ASIG", s);
            a.setDouble("HORAS", 0);
            a.setBool("CUENTA", true);
            a.setBool("MOSTRAR", true);
            a.setInt("TIPO", Optativa);
            a.post();
        }

        // Only optional rows consume a number, in ASIG index order. For ART (optional), FRA
        // (common) and MUS (optional), ART gets 1 and MUS gets 2, while FRA keeps its N.
        int contador = 1;
        for (a.first(); !a.isEmpty() && !a.eof(); a.next()) {
            const std::string s = a.getString("ASIG");
            a.edit();
            // The common check comes first, so a common subject never becomes optional.
            if (contieneSinMayusculas(asigs.comunes, s)) {
                a.setInt("TIPO", Comun);
            } else if (contieneSinMayusculas(asigs.delCurso, s)) {
                a.setInt("TIPO", Optativa);
                a.setInt("N", contador++);
            } else {
                a.setInt("TIPO", NoUsada);
            }
            a.post();
        }
    } catch (const dbase::Error& e) {
        // The error is rethrown unless a fresh cursor finds the table read-only.
        if (!dbase::Cursor(dir_, "asigcur").readOnly()) throw;
        // A damaged file refuses the first write: the rows it holds whole
        // are shown with the kinds they had.
        if (opt_ && opt_->state() != dbase::Cursor::State::Browse) opt_->cancel();
        if (!opt_) opt_ = std::make_unique<dbase::Cursor>(dir_, "asigcur");
        // A non-empty reason also keeps cierra() from writing.
        soloLectura_ = e.what();
    }

    // Reached on both paths: each cursor gets its kind's filter, with optional rows ordered by N
    // and the other two lists by ASIG.
    dbase::Cursor& a = *opt_;
    a.setFilter(filtro(Optativa));
    a.setTag("N");
    a.first();
    com_ = std::make_unique<dbase::Cursor>(dir_, "asigcur");
    com_->setFilter(filtro(Comun));
    com_->setTag("ASIG");
    com_->first();
    noUs_ = std::make_unique<dbase::Cursor>(dir_, "asigcur");
    noUs_->setFilter(filtro(NoUsada));
    noUs_->setTag("ASIG");
    noUs_->first();
    enlaces_.push_back(std::make_unique<widgets::EnlaceEventos>(opt_.get(), &eventosOpt_));
    enlaces_.push_back(std::make_unique<widgets::EnlaceEventos>(com_.get(), &eventosCom_));
    enlaces_.push_back(std::make_unique<widgets::EnlaceEventos>(noUs_.get(), &eventosNoUs_));
    return soloLectura_;
}

// Runs inside an append, so it fills the new record's buffer of the list of that kind.
void LogicaAsigCur::nuevoRegistro(TipoAsig tipo) {
    dbase::Cursor& t = tabla(tipo);
    t.setString("TNC", estado_.TNCSel);
    t.setInt("N", ++MaxN);
    t.setInt("TIPO", tipo);
    t.setBool("MOSTRAR", true);
}

void LogicaAsigCur::propaga(const std::function<void(dbase::Cursor&)>& asigna) {
    dbase::Cursor& a = *opt_;
    // Editing means the row is in an edit or append state. In browse state with no rows, there is
    // nothing to change.
    const bool editando = a.state() != dbase::Cursor::State::Browse;
    if (!editando && a.isEmpty()) return;
    const long long bloque = a.getInt("BLOPT");
    // Without a block the row being edited keeps the new value in its buffer
    // until it is posted. With a block all is done at once: the edited row
    // is posted, then every other row of the block.
    if (editando) {
        asigna(a);
        // Without a block, the value stays unposted in the buffer until the row is left.
        if (bloque == 0) return;
        widgets::grabaFila(a);
    } else {
        a.edit();
        asigna(a);
        widgets::grabaFila(a);
    }
    if (bloque == 0) return;
    // The row just posted is left out by its record number, since it already holds the value.
    asignaBloque(bloque, a.recNo(), asigna);
}

// A separate cursor leaves opt_'s position and edit state untouched. The Bloque variants pass 0 as
// propia, so the edited row is set as well.
void LogicaAsigCur::asignaBloque(long long bloque, std::uint32_t propia,
                                 const std::function<void(dbase::Cursor&)>& asigna) {
    dbase::Cursor otras(dir_, "asigcur");
    otras.setTag("");
    dbase::Filter f = filtro(Optativa);
    f.push_back({"BLOPT", static_cast<double>(bloque)});
    otras.setFilter(f);
    std::vector<dbase::Cursor::Bookmark> filas;
    for (otras.first(); !otras.isEmpty() && !otras.eof(); otras.next())
        if (otras.recNo() != propia) filas.push_back(otras.bookmark());
    for (auto b : filas) {
        // A row whose bookmark can no longer be reached is skipped.
        if (!otras.gotoBookmark(b)) continue;
        otras.edit();
        asigna(otras);
        otras.post();
    }
}

void LogicaAsigCur::cambiaCuenta(bool valor) {
    propaga([valor](dbase::Cursor& c) { c.setBool("CUENTA", valor); });
}

void LogicaAsigCur::cambiaNasalum(int valor) {
    propaga([valor](dbase::Cursor& c) { c.setInt("NASALUM", valor); });
}

void LogicaAsigCur::cambiaCuentaBloque(long long bloque, bool valor) {
    // Block 0 means no block, so nothing is changed.
    if (bloque != 0) asignaBloque(bloque, 0, [valor](dbase::Cursor& c) { c.setBool("CUENTA", valor); });
}

void LogicaAsigCur::cambiaNasalumBloque(long long bloque, int valor) {
    if (bloque != 0) asignaBloque(bloque, 0, [valor](dbase::Cursor& c) { c.setInt("NASALUM", valor); });
}

std::optional<int> LogicaAsigCur::leeGruposCurso() {
    auto n = GruposDelCurso(dir_, estado_.TNCSel);
    // When the course is not found, NGrupCurso keeps its previous value and gruposConocidos_ stays
    // as it was.
    if (n) {
        NGrupCurso = *n;
        gruposConocidos_ = true;
    }
    return n;
}

void LogicaAsigCur::cierra() {
    if (cerrada_) return;
    cerrada_ = true;
    for (auto* t : {opt_.get(), com_.get(), noUs_.get()})
        if (t) widgets::grabaFila(*t);
    // Another course's number of groups must not reach this course's subjects.
    if (!gruposConocidos_) leeGruposCurso();
    // Nothing is written when the course's group count is unknown or the table is read-only.
    if (!gruposConocidos_ || !soloLectura_.empty()) return;
    dbase::Cursor a(dir_, "asigcur");
    a.setTag("");
    for (TipoAsig tipo : {Comun, NoUsada}) {
        a.setFilter(filtro(tipo));
        for (a.first(); !a.isEmpty() && !a.eof(); a.next()) {
            a.edit();
            // With 4 groups, each common and not-used row gets NDIV 4, NPROF 4 and MAXALUM 0.
            a.setInt("NDIV", NGrupCurso);
            a.setInt("MAXALUM", 0);
            a.setInt("NPROF", NGrupCurso);
            a.post();
        }
    }
}

}  // namespace vorazo::editores
