// The working copies (TIPOS2, TIPGRUP2): their load with the renumbering of
// the masters, their merge back, the numbers of new working rows and the
// window's small handlers on TIPOS2 rows.
#include "grupos/types/tipos_comun.h"
#include "grupos/types/tipos_logica.h"

#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"
#include "grupos/servicios/reemplazo.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace vorazo::tipos {

using namespace detalle;

int UltimoNTipos = 0;
int UltimoNTipGrup = 0;

namespace {

constexpr int kMaxN = 32767;  // N is a small-integer field

// ---- Whole-table replacement of the masters ---------------------------------

// A row of a master table, field by field in the catalogue's order.
struct Valor {
    bool blanco = true;
    std::string texto;
    long long entero = 0;
    bool logico = false;
    bool operator==(const Valor&) const = default;
};
using FilaMaestra = std::vector<Valor>;

FilaMaestra leeFila(const dbase::Cursor& c, const std::vector<dbase::FieldDef>& campos) {
    FilaMaestra f(campos.size());
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const auto& fd = campos[i];
        Valor& v = f[i];
        v.blanco = c.isBlank(fd.name);
        if (v.blanco) continue;
        switch (fd.type) {
        case dbase::FieldType::Numeric:
        case dbase::FieldType::Float: v.entero = c.getInt(fd.name); break;
        case dbase::FieldType::Logical: v.logico = c.getBool(fd.name); break;
        default: v.texto = c.getString(fd.name); break;
        }
    }
    return f;
}

void escribeFila(dbase::Cursor& c, const std::vector<dbase::FieldDef>& campos, const FilaMaestra& f) {
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const auto& fd = campos[i];
        const Valor& v = f[i];
        if (v.blanco) {
            c.setBlank(fd.name);
            continue;
        }
        switch (fd.type) {
        case dbase::FieldType::Numeric:
        case dbase::FieldType::Float: c.setInt(fd.name, v.entero); break;
        case dbase::FieldType::Logical: c.setBool(fd.name, v.logico); break;
        default: c.setString(fd.name, v.texto); break;
        }
    }
}

int campo(const std::vector<dbase::FieldDef>& campos, std::string_view nombre) {
    for (std::size_t i = 0; i < campos.size(); ++i)
        if (campos[i].name == nombre) return static_cast<int>(i);
    throw dbase::Error("Falta el campo " + std::string(nombre));
}

Valor entero(long long n) {
    Valor v;
    v.blanco = false;
    v.entero = n;
    return v;
}

std::string textoDe(const FilaMaestra& f, int i) { return f[static_cast<std::size_t>(i)].texto; }
long long enteroDe(const FilaMaestra& f, int i) { return f[static_cast<std::size_t>(i)].entero; }

// The rows of a master table in record order.
struct Maestra {
    std::string base;                     // "tipos" / "tipgrup"
    std::vector<dbase::FieldDef> campos;  // the catalogue's layout
    std::vector<FilaMaestra> filas;       // record order
    std::vector<std::size_t> ordenTnc;    // positions in `filas`, in the order of the TNC tag
    bool cambiada = false;
};

// One pass in the order of the TNC tag (the engine's collation of the course
// keys), the rows then put back in record order.
Maestra leeMaestra(const std::filesystem::path& dir, const std::string& base) {
    Maestra m;
    m.base = base;
    m.campos = tablaCatalogo(base).def.fields;
    dbase::Cursor c(dir, base, dbase::OpenMode::ReadOnly);
    c.setTag("TNC");
    std::vector<std::pair<std::uint32_t, FilaMaestra>> leidas;
    recorre(c, [&](dbase::Cursor& x) { leidas.emplace_back(x.recNo(), leeFila(x, m.campos)); });
    std::vector<std::size_t> porRegistro(leidas.size());
    for (std::size_t i = 0; i < porRegistro.size(); ++i) porRegistro[i] = i;
    std::sort(porRegistro.begin(), porRegistro.end(),
              [&](std::size_t a, std::size_t b) { return leidas[a].first < leidas[b].first; });
    m.ordenTnc.resize(leidas.size());
    m.filas.reserve(leidas.size());
    for (std::size_t k = 0; k < porRegistro.size(); ++k) {
        m.ordenTnc[porRegistro[k]] = k;
        m.filas.push_back(std::move(leidas[porRegistro[k]].second));
    }
    return m;
}

const std::string kNueva = "_nueva";
const std::string kVieja = "_vieja";

// Writes the rows into a new table beside the master; everything is on disk when it returns.
void escribeNueva(const std::filesystem::path& dir, const Maestra& m) {
    const std::string nombre = m.base + kNueva;
    dbase::createTable(dir, nombre, tablaCatalogo(m.base).def);
    dbase::Cursor c(dir, nombre, dbase::OpenMode::Exclusive);
    for (const auto& f : m.filas) {
        c.append();
        escribeFila(c, m.campos, f);
        c.post();
    }
    dbase::flushAll();
}

// Replaces the changed masters by their new tables: every one or none.
void sustituyeMaestras(const std::filesystem::path& dir, std::vector<Maestra*> maestras) {
    maestras.erase(std::remove_if(maestras.begin(), maestras.end(), [](Maestra* m) { return !m->cambiada; }),
                   maestras.end());
    std::vector<std::string> bases;
    for (const Maestra* m : maestras) bases.push_back(m->base);
    SustituyeTablas(dir, bases, kNueva, kVieja, [&] {
        for (const Maestra* m : maestras) escribeNueva(dir, *m);
    });
}

std::string mensajeError(const std::exception& e) { return e.what(); }

}  // namespace

// ---- Load and merge --------------------------------------------------------------

bool LogicaTipos::CargarTiposCurso() {
    const std::string& tncSel = estado_.TNCSel;
    cargado_ = false;
    try {
        vacia(dir_, "conex");

        Maestra tipos = leeMaestra(dir_, "tipos");
        Maestra tipgrup = leeMaestra(dir_, "tipgrup");
        const int nT = campo(tipos.campos, "N"), tncT = campo(tipos.campos, "TNC");
        const int nG = campo(tipgrup.campos, "N"), tncG = campo(tipgrup.campos, "TNC");

        if (tipos.filas.size() + tipgrup.filas.size() > static_cast<std::size_t>(kMaxN))
            throw dbase::Error("TIPOS y TIPGRUP tienen juntas más de " + std::to_string(kMaxN) + " filas");

        // The new numbers: TNC order (ties in record order), one running number for both tables.
        int numero = 1;
        auto renumera = [&](Maestra& m, int n) {
            for (std::size_t i : m.ordenTnc) {
                FilaMaestra& f = m.filas[i];
                if (f[static_cast<std::size_t>(n)].blanco || enteroDe(f, n) != numero) {
                    f[static_cast<std::size_t>(n)] = entero(numero);
                    m.cambiada = true;
                }
                ++numero;
            }
        };
        renumera(tipos, nT);
        const int ultimoTipos = numero - 1;
        renumera(tipgrup, nG);
        const int ultimoTipGrup = tipgrup.filas.empty() ? 0 : numero - 1;

        sustituyeMaestras(dir_, {&tipos, &tipgrup});
        UltimoNTipos = ultimoTipos;
        UltimoNTipGrup = ultimoTipGrup;

        // The working copies, in the masters' TNC order.
        auto copia = [&](const Maestra& m, const char* trabajo, int n, int tnc) {
            vacia(dir_, trabajo);
            std::vector<const FilaMaestra*> delCurso;
            for (const auto& f : m.filas)
                if (textoDe(f, tnc) == tncSel) delCurso.push_back(&f);
            std::stable_sort(delCurso.begin(), delCurso.end(),
                             [&](const FilaMaestra* a, const FilaMaestra* b) { return enteroDe(*a, n) < enteroDe(*b, n); });
            dbase::Cursor c(dir_, trabajo);
            for (const FilaMaestra* f : delCurso) {
                c.append();
                escribeFila(c, m.campos, *f);
                c.post();
            }
        };
        copia(tipos, "tipos2", nT, tncT);
        copia(tipgrup, "tipgrup2", nG, tncG);
        cargado_ = true;
    } catch (const std::exception& e) {
        // Rows left in the working copies (another course's, or half a copy)
        // must not be shown as this course's.
        for (const char* trabajo : {"tipos2", "tipgrup2"}) {
            try {
                dbase::emptyTable(dir_, trabajo);
            } catch (...) {
            }
        }
        dialogos_.error("No se han podido cargar los tipos del curso " + tncSel + ": " + mensajeError(e) +
                        ". TIPOS y TIPGRUP no han perdido ninguna fila; al cerrar la ventana no se guardará nada.");
        return false;
    }
    return true;
}

bool LogicaTipos::GuardarTiposCurso() {
    if (!cargado_) return false;
    const std::string& tncSel = estado_.TNCSel;
    try {
        Maestra tipos = leeMaestra(dir_, "tipos");
        Maestra tipgrup = leeMaestra(dir_, "tipgrup");

        auto funde = [&](Maestra& m, const std::string& trabajo) {
            const int n = campo(m.campos, "N"), tnc = campo(m.campos, "TNC");
            std::vector<FilaMaestra> copias;
            {
                dbase::Cursor c(dir_, trabajo, dbase::OpenMode::ReadOnly);
                c.setTag("");
                recorre(c, [&](dbase::Cursor& x) { copias.push_back(leeFila(x, m.campos)); });
            }
            std::stable_sort(copias.begin(), copias.end(),
                             [&](const FilaMaestra& a, const FilaMaestra& b) { return enteroDe(a, n) < enteroDe(b, n); });
            // The numbers of the course's master rows, and the first working row of each number.
            std::unordered_set<long long> delCurso;
            for (const auto& f : m.filas)
                if (textoDe(f, tnc) == tncSel) delCurso.insert(enteroDe(f, n));
            std::map<long long, std::size_t> copiaDe;
            for (std::size_t i = 0; i < copias.size(); ++i) copiaDe.emplace(enteroDe(copias[i], n), i);

            // Append pass: a working row whose number no master row of the course
            // holds. One whose number only another course's row holds is appended
            // too: passing it over would lose its students.
            std::vector<FilaMaestra> nuevas;
            for (const auto& w : copias)
                if (!delCurso.count(enteroDe(w, n))) nuevas.push_back(w);
            // Refresh-or-delete pass over the course's master rows.
            std::vector<FilaMaestra> quedan;
            for (auto& f : m.filas) {
                if (textoDe(f, tnc) != tncSel) {
                    quedan.push_back(std::move(f));
                    continue;
                }
                auto it = copiaDe.find(enteroDe(f, n));
                if (it == copiaDe.end()) {
                    m.cambiada = true;
                    continue;
                }
                if (!(f == copias[it->second])) m.cambiada = true;
                quedan.push_back(copias[it->second]);
            }
            if (!nuevas.empty()) m.cambiada = true;
            for (auto& f : nuevas) quedan.push_back(std::move(f));
            m.filas = std::move(quedan);
        };
        funde(tipos, "tipos2");
        funde(tipgrup, "tipgrup2");
        sustituyeMaestras(dir_, {&tipos, &tipgrup});
    } catch (const std::exception& e) {
        dialogos_.error("No se han podido guardar los tipos del curso " + tncSel + ": " + mensajeError(e) +
                        ". TIPOS y TIPGRUP se han quedado como estaban.");
        return false;
    }
    return true;
}

// ---- Small handlers ------------------------------------------------------------------------

void LogicaTipos::MarcarSeleccionado(int N) {
    dbase::Cursor t(dir_, "tipos2");
    t.setTag("N");
    if (!t.findKey(static_cast<double>(N))) return;
    t.edit();
    t.setBool("SELEC", true);
    t.setString("TNC", estado_.TNCSel);
    t.post();
}

int LogicaTipos::NuevoNTipos() const {
    NumerosLibres libres(dir_, "tipos2", "tipos");
    return libres.Toma(libres.MayorDelTrabajo() + 1);
}

void LogicaTipos::TTiposNewRecord(dbase::Cursor& tipos) const { tipos.setInt("N", NuevoNTipos()); }

void LogicaTipos::TTiposBeforePost(dbase::Cursor& tipos) const { tipos.setString("TNC", estado_.TNCSel); }

// ---- Numbers of new working rows ----------------------------------------------

NumerosLibres::NumerosLibres(const std::filesystem::path& dir, std::string_view trabajo, std::string_view maestra)
    : trabajo_(trabajo) {
    for (std::string_view tabla : {trabajo, maestra}) {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag("");
        recorre(c, [&](dbase::Cursor& x) {
            const long long n = x.getInt("N");
            usados_.insert(n);
            if (tabla == trabajo) mayorTrabajo_ = std::max(mayorTrabajo_, n);
        });
    }
}

int NumerosLibres::Toma(long long desde) {
    long long n = desde;
    while (usados_.count(n)) ++n;
    if (n > kMaxN) {
        std::string tabla = trabajo_;
        for (char& c : tabla) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        throw dbase::Error("No quedan números libres para filas nuevas en " + tabla);
    }
    usados_.insert(n);
    return static_cast<int>(n);
}

int NumeroNuevo(const std::filesystem::path& dir, std::string_view trabajo, std::string_view maestra, int& contador) {
    contador = NumerosLibres(dir, trabajo, maestra).Toma(static_cast<long long>(contador) + 1);
    return contador;
}

int NuevoNTipos(const std::filesystem::path& dir) { return NumeroNuevo(dir, "tipos2", "tipos", UltimoNTipos); }
int NuevoNTipGrup(const std::filesystem::path& dir) { return NumeroNuevo(dir, "tipgrup2", "tipgrup", UltimoNTipGrup); }

int LogicaTipos::SiguienteNTipos() { return tipos::NuevoNTipos(dir_); }
int LogicaTipos::SiguienteNTipGrup() { return tipos::NuevoNTipGrup(dir_); }

}  // namespace vorazo::tipos
