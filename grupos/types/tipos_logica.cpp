#include "grupos/types/tipos_logica.h"

#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"
#include "grupos/servicios/reemplazo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace vorazo::tipos {

int UltimoNTipos = 0;
int UltimoNTipGrup = 0;

namespace {

constexpr int kSlots = 20;
constexpr int kMaxN = 32767;  // N is a small-integer field

using Nombres = std::array<std::string, kSlots>;
Nombres nombres(const char* raiz) {
    Nombres r;
    for (int n = 0; n < kSlots; ++n) r[static_cast<std::size_t>(n)] = raiz + std::to_string(n + 1);
    return r;
}
const Nombres kAsig = nombres("ASIG");
const Nombres kDiv = nombres("DIV");
const Nombres kCon = nombres("CON");

char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = minuscula(c);
    return r;
}

bool igualSinMayusculas(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i])) return false;
    return true;
}

int comparaSinMayusculas(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(minuscula(a[i]));
        const auto y = static_cast<unsigned char>(minuscula(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Blanks around a value (the connection codes and divisions of CONEX, codes of the lists).
std::string sinBlancos(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

// The option letter: blanks and control characters removed at both ends.
std::string letraOpcion(std::string_view s) {
    std::size_t a = 0, b = s.size();
    auto fuera = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (a < b && fuera(s[a])) ++a;
    while (b > a && fuera(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

// ---- Fixed-column lines, counted in characters (codes may hold non-ASCII letters) ----

std::u32string u32(std::string_view s) {
    std::u32string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int n = 1;
        if (c >= 0xF0) n = 4, cp = c & 0x07;
        else if (c >= 0xE0) n = 3, cp = c & 0x0F;
        else if (c >= 0xC0) n = 2, cp = c & 0x1F;
        if (i + static_cast<std::size_t>(n) > s.size()) n = 1, cp = c;
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        r.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return r;
}

std::string u8(const std::u32string& s) {
    std::string r;
    r.reserve(s.size());
    for (char32_t c : s) {
        if (c < 0x80) {
            r.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            r.push_back(static_cast<char>(0xC0 | (c >> 6)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            r.push_back(static_cast<char>(0xE0 | (c >> 12)));
            r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            r.push_back(static_cast<char>(0xF0 | (c >> 18)));
            r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return r;
}

// "%-4s": left-aligned in four characters.
std::u32string cuatro(std::string_view codigo) {
    std::u32string r = u32(codigo);
    if (r.size() < 4) r.append(4 - r.size(), U' ');
    return r;
}

void sinBlancosFinales(std::u32string& s) {
    while (!s.empty() && s.back() == U' ') s.pop_back();
}

// Puts `texto` into `linea` at `pos` when it fits whole; a line never grows.
bool coloca(std::u32string& linea, std::size_t pos, const std::u32string& texto) {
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
        if (llena || texto.size() + pieza.size() > capacidad) {
            llena = true;
            return;
        }
        texto += pieza;
    }
};

constexpr std::size_t kLineaTipo = 249;   // subtype strings
constexpr std::size_t kLineaGrupo = 499;  // group column lines
constexpr std::size_t kSecuencia = 999;   // group sequences

// ---- Rows held in memory ---------------------------------------------------

// The non-empty subjects of the slots, in slot order.
std::vector<std::string> noVacias(const std::array<std::string, kSlots>& asig) {
    std::vector<std::string> r;
    for (const auto& a : asig)
        if (!a.empty()) r.push_back(a);
    return r;
}

struct Alumno {
    dbase::Cursor::Bookmark marca = 0;
    std::string nombre, grupo, opcion;
    bool repite = false, anular = false;
    std::array<std::string, kSlots> asig, div;
    std::vector<std::string> lista() const { return noVacias(asig); }
};

std::vector<Alumno> leeAlumnos(const std::string& tnc, dbase::Cursor& alum) {
    alum.setTag("");
    alum.setFilter({{"TNC", tnc}});
    std::vector<Alumno> r;
    for (alum.first(); !alum.isEmpty() && !alum.eof(); alum.next()) {
        Alumno a;
        a.marca = alum.bookmark();
        a.nombre = alum.getString("NOMBRE");
        a.grupo = alum.getString("GRUPO");
        a.opcion = alum.getString("OPCION");
        a.repite = alum.getBool("REPITE");
        a.anular = alum.getBool("ANULAR");
        for (int n = 0; n < kSlots; ++n) {
            a.asig[static_cast<std::size_t>(n)] = alum.getString(kAsig[static_cast<std::size_t>(n)]);
            a.div[static_cast<std::size_t>(n)] = alum.getString(kDiv[static_cast<std::size_t>(n)]);
        }
        r.push_back(std::move(a));
    }
    return r;
}

struct Subtipo {  // a TIPOS2 row; a TIPGRUP2 row holds the same and more
    dbase::Cursor::Bookmark marca = 0;
    int N = 0, NALUM = 0;
    std::string TNC, OPCION;
    bool REPITE = false;
    std::array<std::string, kSlots> asig;
    std::vector<std::string> lista() const { return noVacias(asig); }
};

Subtipo leeSubtipo(const dbase::Cursor& c) {
    Subtipo s;
    s.marca = c.bookmark();
    s.N = static_cast<int>(c.getInt("N"));
    s.NALUM = static_cast<int>(c.getInt("NALUM"));
    s.TNC = c.getString("TNC");
    s.OPCION = c.getString("OPCION");
    s.REPITE = c.getBool("REPITE");
    for (int n = 0; n < kSlots; ++n) s.asig[static_cast<std::size_t>(n)] = c.getString(kAsig[static_cast<std::size_t>(n)]);
    return s;
}

struct TipGrup : Subtipo {  // a TIPGRUP2 row
    std::string TNCG, GRUPO;
    std::array<std::string, kSlots> div, con;
};

TipGrup leeTipGrup(const dbase::Cursor& c) {
    TipGrup t;
    static_cast<Subtipo&>(t) = leeSubtipo(c);
    t.TNCG = c.getString("TNCG");
    t.GRUPO = c.getString("GRUPO");
    for (int n = 0; n < kSlots; ++n) {
        const auto i = static_cast<std::size_t>(n);
        t.div[i] = c.getString(kDiv[i]);
        t.con[i] = c.getString(kCon[i]);
    }
    return t;
}

// The texts of the row at `marca`, written only when one of them changes
// (every write costs the memo file and the index).
void escribeSiCambian(dbase::Cursor& c, dbase::Cursor::Bookmark marca,
                      std::initializer_list<std::pair<const char*, const std::string&>> campos) {
    if (!c.gotoBookmark(marca)) return;
    if (std::all_of(campos.begin(), campos.end(), [&](const auto& x) { return c.getString(x.first) == x.second; }))
        return;
    c.edit();
    for (const auto& [campo, valor] : campos) c.setString(campo, valor);
    c.post();
}

// Rows of a cursor in its current order.
template <class F>
void recorre(dbase::Cursor& c, F&& f) {
    for (c.first(); !c.isEmpty() && !c.eof(); c.next()) f(c);
}

// Rows in N order (ties in record order), as an index on N gives them.
template <class T>
void ordenaPorN(std::vector<T>& v) {
    std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.N < b.N; });
}

struct AsigCurso {  // an ASIGCUR row of the course, in ASIG order
    dbase::Cursor::Bookmark marca = 0;
    std::string ASIG;
    bool CUENTA = false;
    int TIPO = 0, CONTADOR = 0;
    double HORAS = 0;
};

std::vector<AsigCurso> leeAsigCur(dbase::Cursor& c, const std::string& tnc) {
    c.setTag("ASIG");
    c.setFilter({{"TNC", tnc}});
    std::vector<AsigCurso> r;
    recorre(c, [&](dbase::Cursor& x) {
        AsigCurso a;
        a.marca = x.bookmark();
        a.ASIG = x.getString("ASIG");
        a.CUENTA = x.getBool("CUENTA");
        a.TIPO = static_cast<int>(x.getInt("TIPO"));
        a.CONTADOR = static_cast<int>(x.getInt("CONTADOR"));
        a.HORAS = x.getDouble("HORAS");
        r.push_back(std::move(a));
    });
    return r;
}

// The first course subject (in ASIG order) whose code equals `codigo` exactly.
const AsigCurso* buscaAsig(const std::vector<AsigCurso>& asigs, std::string_view codigo) {
    for (const auto& a : asigs)
        if (a.ASIG == codigo) return &a;
    return nullptr;
}

// Subject sets: as many entries, and every entry of `de` in `en` (letter case ignored).
bool mismoConjunto(const std::vector<std::string>& de, const std::vector<std::string>& en) {
    if (de.size() != en.size()) return false;
    for (const auto& a : de)
        if (std::none_of(en.begin(), en.end(), [&](const std::string& b) { return igualSinMayusculas(a, b); }))
            return false;
    return true;
}

// The key of a subject set for the quick match: the codes in small letters,
// sorted. For a list without repeated codes (letter case ignored) the set test
// above holds exactly when both keys are equal; a list with a repeated code
// goes through the set test itself.
struct ClaveConjunto {
    std::string clave;
    bool repetidos = false;
};
ClaveConjunto claveConjunto(const std::vector<std::string>& lista) {
    std::vector<std::string> v;
    v.reserve(lista.size());
    for (const auto& a : lista) v.push_back(minusculas(a));
    std::sort(v.begin(), v.end());
    ClaveConjunto r;
    r.repetidos = std::adjacent_find(v.begin(), v.end()) != v.end();
    for (const auto& a : v) {
        r.clave += a;
        r.clave += '\0';
    }
    return r;
}

// Weekly hours: HORAS rounded to the nearest integer, a half to the even neighbour.
int horasDe(const std::vector<AsigCurso>& asigs, std::string_view codigo) {
    const AsigCurso* a = buscaAsig(asigs, codigo);
    if (!a) return 0;
    return static_cast<int>(std::nearbyint(a->HORAS));
}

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

// Empties a table unless it is empty already (each emptying writes its index file).
void vacia(const std::filesystem::path& dir, const char* tabla) {
    bool vacia = false;
    {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag("");
        vacia = c.isEmpty();
    }
    if (!vacia) dbase::emptyTable(dir, tabla);
}

}  // namespace

// ---- Lists ------------------------------------------------------------------

int ListaTextos::indexOf(std::string_view s) const {
    auto it = indice_.find(minusculas(s));
    return it == indice_.end() ? -1 : it->second;
}

void ListaTextos::add(std::string s) {
    if (!ordenada_) {
        indice_.emplace(minusculas(s), static_cast<int>(v_.size()));
        v_.push_back(std::move(s));
        return;
    }
    auto it = std::upper_bound(v_.begin(), v_.end(), s, [](const std::string& a, const std::string& b) {
        return comparaSinMayusculas(a, b) < 0;
    });
    v_.insert(it, std::move(s));
    indice_.clear();
    for (std::size_t i = v_.size(); i-- > 0;) indice_[minusculas(v_[i])] = static_cast<int>(i);
}

// ---- Labels of the display strings --------------------------------------------

std::string etiquetaOpcion(std::string_view opcion) {
    return opcion.empty() ? std::string("Op:  ") : "Op:" + std::string(opcion) + " ";
}

std::string etiquetaRepite(bool repite) { return repite ? "Rep:SI" : "Rep:NO"; }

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

CamposTipGrup TTipGrupCalcFields(const std::string& m, const std::string& m1, const std::string& m2,
                                  const std::string& m3) {
    auto corta = [](const std::string& s, std::size_t ancho) {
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

// ---- The object ---------------------------------------------------------------

LogicaTipos::LogicaTipos(const std::filesystem::path& dirDatos, const EstadoAsistente& estado, Dialogos& dialogos)
    : dir_(dirDatos), estado_(estado), dialogos_(dialogos) {
    CeldasSGTipos.assign(100, std::vector<std::string>(2));
    CeldasSGTipGrup.assign(100, std::vector<std::string>(3));
}

LogicaTipos::~LogicaTipos() = default;

std::string LogicaTipos::titulo() const {
    return "Tipos de " + estado_.TurnoSel + " " + estado_.NivelSel + " " + estado_.CursoSel;
}

const std::string& LogicaTipos::tnc() const { return estado_.TNCSel; }

void LogicaTipos::Abrir() {
    listasLibres_ = false;
    CargarTiposCurso();
    AlumnosAlDia();
    CalcularCadenasTipos();
    RellenarSGTipos();
    RellenarSGTipGrup(std::nullopt);
    CalcularConexiones();
}

void LogicaTipos::CalcularTipos(const std::optional<std::string>& grupo) {
    ClasificarAlumnos();
    trasNuevasFilas(grupo);
}

void LogicaTipos::trasNuevasFilas(const std::optional<std::string>& grupo) {
    CalcularCadenasTipos();
    AsignarGruposAlumnos(true);
    RellenarSGTipos();
    // The group's hours are corrected by the connections: they are rebuilt
    // first, or the grid would count them from the table as it was before.
    CalcularConexiones();
    RellenarSGTipGrup(grupo);
}

void LogicaTipos::CambiarCasillas(const Casillas& nuevas, const std::optional<std::string>& grupo) {
    casillas = nuevas;
    CalcularCadenasTipos();
    RellenarSGTipGrup(grupo);
    RellenarSGTipos();
}

void LogicaTipos::TrasOrganizar(bool huboEjecucion, const std::optional<std::string>& grupo) {
    // Without a run the masters still hold the last load: reloading would drop
    // every change made in step 5 since then.
    if (!huboEjecucion) return;
    CargarTiposCurso();
    trasNuevasFilas(grupo);
}

bool LogicaTipos::Cerrar() {
    if (!listasLibres_) {
        for (ListaTextos* l : {&ListaAsigTodas, &ListaAsigAlumnos, &ListaAsigComunes, &ListaAsigNoComunes,
                               &ListaAsigComunesTodas, &ListaAsigNoComunesTodas, &ListaAsigCuenta, &ListaAsigOptCuenta,
                               &ListaConexiones})
            l->clear();
        ListaAlumnos.clear();
        listasLibres_ = true;
    }
    return !cargado_ || GuardarTiposCurso();
}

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

// ---- Classification --------------------------------------------------------------

RespuestaBorrar LogicaTipos::ClasificarAlumnos() {
    const std::string& tncSel = estado_.TNCSel;
    RespuestaBorrar respuesta = RespuestaBorrar::Si;
    {
        const bool hayFilas = !dbase::Cursor(dir_, "tipgrup2", dbase::OpenMode::ReadOnly).isEmpty() ||
                              !dbase::Cursor(dir_, "tipos2", dbase::OpenMode::ReadOnly).isEmpty();
        if (hayFilas) {
            switch (dialogos_.preguntaSiNoCancelar("Borrar tipos?")) {
            case Dialogos::SiNoCancelar::Si: respuesta = RespuestaBorrar::Si; break;
            case Dialogos::SiNoCancelar::No: respuesta = RespuestaBorrar::No; break;
            case Dialogos::SiNoCancelar::Cancelar: return RespuestaBorrar::Cancelar;
            }
            if (respuesta == RespuestaBorrar::Si) {
                vacia(dir_, "tipos2");
                vacia(dir_, "tipgrup2");
                vacia(dir_, "conex");
            }
        }
    }

    dbase::Cursor tipos(dir_, "tipos2");
    tipos.setTag("");
    std::vector<Subtipo> filas;
    recorre(tipos, [&](dbase::Cursor& c) { filas.push_back(leeSubtipo(c)); });
    std::vector<std::vector<std::string>> listas;
    // First row (stored order) of each flag, option and set key.
    std::unordered_map<std::string, std::size_t> primeraDe;
    auto claveFila = [](bool repite, const std::string& opcion, const std::string& conjunto) {
        return std::string(repite ? "T" : "F") + opcion + '\x01' + conjunto;
    };
    for (std::size_t i = 0; i < filas.size(); ++i) {
        listas.push_back(filas[i].lista());
        primeraDe.emplace(claveFila(filas[i].REPITE, filas[i].OPCION, claveConjunto(listas.back()).clave), i);
    }
    const std::size_t existentes = filas.size();
    std::vector<int> alumnosAnadidos(filas.size(), 0);

    // New subtypes take numbers from 10000 up, above every renumbered master row
    // and never one that a working or master row already holds.
    NumerosLibres libres(dir_, "tipos2", "tipos");
    int siguiente = std::max(10000, UltimoNTipos + 1);
    auto nuevoNumero = [&]() {
        siguiente = libres.Toma(siguiente);
        return siguiente++;
    };

    {
        dbase::Cursor alum(dir_, "alum", dbase::OpenMode::ReadOnly);
        for (const Alumno& a : leeAlumnos(tncSel, alum)) {
            if (a.anular) continue;
            const auto lista = a.lista();
            const ClaveConjunto conjunto = claveConjunto(lista);
            std::size_t i = 0;
            if (!conjunto.repetidos) {
                auto it = primeraDe.find(claveFila(a.repite, a.opcion, conjunto.clave));
                i = it == primeraDe.end() ? filas.size() : it->second;
            } else {
                for (; i < filas.size(); ++i) {
                    const Subtipo& f = filas[i];
                    if (f.REPITE == a.repite && f.OPCION == a.opcion && mismoConjunto(lista, listas[i])) break;
                }
            }
            if (i < filas.size()) {
                ++filas[i].NALUM;
                if (i < existentes) ++alumnosAnadidos[i];
                continue;
            }
            Subtipo s;
            s.N = nuevoNumero();
            s.NALUM = 1;
            s.TNC = tncSel;  // the student's own TNC, which the filter makes equal
            s.REPITE = a.repite;
            s.OPCION = a.opcion;
            for (std::size_t k = 0; k < lista.size(); ++k) s.asig[k] = lista[k];
            primeraDe.emplace(claveFila(s.REPITE, s.OPCION, claveConjunto(lista).clave), filas.size());
            filas.push_back(s);
            listas.push_back(lista);
        }
    }

    for (std::size_t i = 0; i < existentes; ++i) {
        if (!alumnosAnadidos[i]) continue;
        if (!tipos.gotoBookmark(filas[i].marca)) continue;
        tipos.edit();
        tipos.setInt("NALUM", filas[i].NALUM);
        tipos.post();
    }
    for (std::size_t i = existentes; i < filas.size(); ++i) {
        const Subtipo& s = filas[i];
        tipos.append();
        tipos.setInt("N", s.N);
        tipos.setInt("NALUM", s.NALUM);
        tipos.setString("TNC", s.TNC);
        tipos.setBool("REPITE", s.REPITE);
        tipos.setString("OPCION", s.OPCION);
        for (int k = 0; k < kSlots; ++k)
            if (!s.asig[static_cast<std::size_t>(k)].empty())
                tipos.setString(kAsig[static_cast<std::size_t>(k)], s.asig[static_cast<std::size_t>(k)]);
        tipos.post();
    }
    return respuesta;
}

// ---- Write-back onto the students ------------------------------------------------------

void LogicaTipos::AsignarGruposAlumnos(bool limpiar) { escribeGruposAlumnos(limpiar, true); }

void LogicaTipos::AlumnosAlDia() {
    if (!cargado_) return;
    // Without group subtypes step 5 has placed nobody: the groups the students
    // hold then are the user's own (typed in the students' list, or brought
    // from an older folder) and are kept until step 5 places them.
    {
        dbase::Cursor tg(dir_, "tipgrup2", dbase::OpenMode::ReadOnly);
        tg.setTag("");
        tg.setFilter({{"TNC", estado_.TNCSel}});
        if (tg.isEmpty()) return;
    }
    // In step, ALUM is not even opened for writing.
    if (escribeGruposAlumnos(true, false)) AsignarGruposAlumnos(true);
}

bool LogicaTipos::escribeGruposAlumnos(bool limpiar, bool escribir) {
    const std::string& tncSel = estado_.TNCSel;
    std::vector<TipGrup> filas;
    {
        dbase::Cursor tg(dir_, "tipgrup2", dbase::OpenMode::ReadOnly);
        tg.setTag("");
        tg.setFilter({{"TNC", tncSel}});
        recorre(tg, [&](dbase::Cursor& c) { filas.push_back(leeTipGrup(c)); });
    }
    ordenaPorN(filas);
    // The room of each row, as long as the rows are: no fixed limit.
    std::vector<int> plazas;
    std::vector<std::vector<std::string>> listas;
    std::vector<std::string> opciones;
    plazas.reserve(filas.size());
    // The rows (N order) of each flag, option and set key, for the students without repeated codes.
    std::unordered_map<std::string, std::vector<std::size_t>> filasDe;
    auto claveFila = [](bool repite, const std::string& opcion, const std::string& conjunto) {
        return std::string(repite ? "T" : "F") + opcion + '\x01' + conjunto;
    };
    for (std::size_t i = 0; i < filas.size(); ++i) {
        const auto& f = filas[i];
        plazas.push_back(f.NALUM);
        listas.push_back(f.lista());
        opciones.push_back(letraOpcion(f.OPCION));
        filasDe[claveFila(f.REPITE, opciones.back(), claveConjunto(listas.back()).clave)].push_back(i);
    }
    std::vector<std::size_t> todas(filas.size());
    for (std::size_t i = 0; i < todas.size(); ++i) todas[i] = i;
    const std::vector<std::size_t> ninguna;

    // The row's division of a student's subject: the slot with the same code,
    // or else with the code in other letter case (the row was matched so).
    auto divisionDe = [](const TipGrup& f, const std::string& s) -> const std::string* {
        for (int j = 0; j < kSlots; ++j)
            if (f.asig[static_cast<std::size_t>(j)] == s) return &f.div[static_cast<std::size_t>(j)];
        for (int j = 0; j < kSlots; ++j)
            if (igualSinMayusculas(f.asig[static_cast<std::size_t>(j)], s)) return &f.div[static_cast<std::size_t>(j)];
        return nullptr;
    };

    dbase::Cursor alum(dir_, "alum", escribir ? dbase::OpenMode::Shared : dbase::OpenMode::ReadOnly);
    const std::vector<Alumno> alumnos = leeAlumnos(tncSel, alum);
    bool cambia = false;
    auto asigna = [&](const Alumno& a) {
        if (cambia && !escribir) return;  // one difference answers the question
        std::string grupo;
        std::array<std::string, kSlots> div;
        if (!limpiar) {
            grupo = a.grupo;
            div = a.div;
        }
        const std::string opcion = letraOpcion(a.opcion);
        const auto lista = a.lista();
        const ClaveConjunto conjunto = claveConjunto(lista);
        const std::vector<std::size_t>* candidatas = &todas;
        if (!conjunto.repetidos) {
            auto it = filasDe.find(claveFila(a.repite, opcion, conjunto.clave));
            candidatas = it == filasDe.end() ? &ninguna : &it->second;
        }
        for (std::size_t i : *candidatas) {
            if (plazas[i] <= 0) continue;  // a negative count gives no place either
            const TipGrup& f = filas[i];
            if (opciones[i] != opcion || f.REPITE != a.repite || !mismoConjunto(lista, listas[i])) continue;
            --plazas[i];
            grupo = f.GRUPO;
            for (int k = 0; k < kSlots; ++k) {
                const std::string& s = a.asig[static_cast<std::size_t>(k)];
                if (s.empty()) continue;
                if (const std::string* d = divisionDe(f, s)) div[static_cast<std::size_t>(k)] = *d;
            }
            break;
        }
        // Only the rows whose values change are written.
        if (grupo == a.grupo && div == a.div) return;
        cambia = true;
        if (!escribir) return;
        if (!alum.gotoBookmark(a.marca)) return;
        alum.edit();
        alum.setString("GRUPO", grupo);
        for (int k = 0; k < kSlots; ++k)
            if (div[static_cast<std::size_t>(k)] != a.div[static_cast<std::size_t>(k)])
                alum.setString(kDiv[static_cast<std::size_t>(k)], div[static_cast<std::size_t>(k)]);
        alum.post();
    };
    // The subtypes count only the students who are not excluded, so the places
    // are theirs: they are served first, each in stored order, and an excluded
    // student takes a place only where one is left.
    for (const bool excluidos : {false, true})
        for (const Alumno& a : alumnos)
            if (a.anular == excluidos) asigna(a);
    return cambia;
}

// ---- Subject lists and display keys ------------------------------------------------------

void LogicaTipos::CalcularCadenasTipos() {
    const std::string& tncSel = estado_.TNCSel;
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
        dbase::Cursor asigcur(dir_, "asigcur");
        std::vector<AsigCurso> asigs = leeAsigCur(asigcur, tncSel);
        std::vector<int> cuenta(asigs.size(), 0);
        std::unordered_map<std::string, std::size_t> primera;  // exact code -> first row in ASIG order
        for (std::size_t i = asigs.size(); i-- > 0;) primera[asigs[i].ASIG] = i;
        for (const auto& s : subtipos)
            for (const auto& a : s.asig) {
                if (a.empty()) continue;
                auto it = primera.find(a);
                if (it != primera.end()) ++cuenta[it->second];
            }
        for (std::size_t i = 0; i < asigs.size(); ++i) {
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
        for (const auto& g : grupos)
            for (const auto& c : g.con)
                if (!c.empty() && !ListaConexiones.contiene(c)) ListaConexiones.add(c);

        // 4. Subjects of the students, then the counted ones in descending CONTADOR.
        if (!alumnos.empty()) {
            for (const auto& a : alumnos)
                for (const auto& s : a.asig) {
                    if (s.empty()) continue;
                    if (!ListaAsigTodas.contiene(s)) ListaAsigTodas.add(s);
                    if (!a.anular && !ListaAsigAlumnos.contiene(s)) ListaAsigAlumnos.add(s);
                }
            std::vector<const AsigCurso*> porContador;
            for (const auto& a : asigs) porContador.push_back(&a);
            std::stable_sort(porContador.begin(), porContador.end(),
                             [](const AsigCurso* x, const AsigCurso* y) { return x->CONTADOR > y->CONTADOR; });
            for (const AsigCurso* a : porContador) {
                if (!ListaAsigTodas.contiene(a->ASIG) || a->CONTADOR == 0 || !a->CUENTA) continue;
                ListaAsigCuenta.add(a->ASIG);
                if (a->TIPO == 1) ListaAsigOptCuenta.add(a->ASIG);
            }
        } else {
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
                coloca(col, 20 + 5 * static_cast<std::size_t>(e.columna), e.pieza);
                if (e.contada) {
                    cu.anade(e.pieza);
                    coloca(cucol, 13 + 5 * static_cast<std::size_t>(e.columna), e.pieza);
                }
            }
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
                const std::u32string pieza = cuatro(e.codigo) + U'.' + (dv.empty() ? U" " : u32(dv)) + U':' +
                                             (cn.empty() ? U" " : u32(cn)) + U' ';
                const std::u32string celda = pieza.substr(0, 9);
                const int j = cn.empty() ? -1 : ListaConexiones.indexOf(cn);
                if (j >= 0) coloca(conex, 13 + 9 * static_cast<std::size_t>(j), celda);
                if (!e.mostrada) continue;
                seq.anade(pieza);
                coloca(col, 13 + 9 * static_cast<std::size_t>(e.columna), celda);
                if (j < 0) {
                    coloca(sueltas, 9 * static_cast<std::size_t>(e.columna), celda);
                    piezasSueltas.push_back(pieza);
                }
            }
            sinBlancosFinales(conex);
            const std::size_t lleno = std::min(kLineaGrupo, 12 + 9 * nCon);
            if (conex.size() < lleno) conex.append(lleno - conex.size(), U' ');
            sinBlancosFinales(seq.texto);
            sinBlancosFinales(col);
            sinBlancosFinales(sueltas);
            std::u32string m2 = conex + U' ' + sueltas;
            std::u32string m3 = conex + U' ';
            Secuencia piezas{{}, kSecuencia - m3.size()};
            for (const auto& p : piezasSueltas) piezas.anade(p);
            sinBlancosFinales(piezas.texto);
            m3 += piezas.texto;
            const std::string M = u8(seq.texto), M1 = u8(col), M2 = u8(m2), M3 = u8(m3);
            escribeSiCambian(tg, g.marca, {{"ASIGSDCM", M}, {"ASIGSDCM1", M1}, {"ASIGSDCM2", M2}, {"ASIGSDCM3", M3}});
        }
    }
}

// ---- Connection table --------------------------------------------------------------------

void LogicaTipos::CalcularConexiones() {
    vacia(dir_, "conex");
    dbase::Cursor tg(dir_, "tipgrup2");
    tg.setTag("");
    if (tg.isEmpty()) return;
    std::vector<TipGrup> filas;
    recorre(tg, [&](dbase::Cursor& c) { filas.push_back(leeTipGrup(c)); });
    dbase::Cursor conex(dir_, "conex");
    for (const auto& f : filas) {
        bool cambia = false;
        std::array<std::string, kSlots> limpios = f.con;
        for (std::size_t k = 0; k < kSlots; ++k) {
            if (f.asig[k].empty()) continue;
            const std::string con = sinBlancos(f.con[k]);
            const std::string div = sinBlancos(f.div[k]);
            if (con.empty() && div.empty()) continue;
            conex.append();
            conex.setString("TNC", f.TNC);
            conex.setString("TNCCON", f.TNC + con);
            conex.setString("CON", con);
            conex.setString("GRUPO", f.GRUPO);
            conex.setString("ASIGDIV", u8(cuatro(f.asig[k])) + "." + div);
            conex.setInt("NALUM1", f.NALUM);
            conex.setInt("NALUM2", f.NALUM);
            conex.post();
            if (con != f.con[k]) {
                limpios[k] = con;
                cambia = true;
            }
        }
        if (!cambia || !tg.gotoBookmark(f.marca)) continue;
        tg.edit();
        for (std::size_t k = 0; k < kSlots; ++k)
            if (limpios[k] != f.con[k]) tg.setString(kCon[k], limpios[k]);
        tg.post();
    }
}

// ---- Summary grids -------------------------------------------------------------------------

namespace {

CeldasRejilla rejillaVacia(std::size_t filas, std::size_t columnas) {
    return CeldasRejilla(filas, std::vector<std::string>(columnas));
}

}  // namespace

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
        if (tg.isEmpty()) return false;
        if (!grupo) return false;
        recorre(tg, [&](dbase::Cursor& c) { filas.push_back(leeTipGrup(c)); });
    }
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
            if (vistas.contiene(asigDiv)) return;
            vistas.add(asigDiv);
            const long long h = horasDe(asigs, sinBlancos(u8(u32(asigDiv).substr(0, 4))));
            suma += h;
            maximo = std::max(maximo, h);
        });
        horas = horas - suma + maximo;
    }

    CeldasRejilla& r = CeldasSGTipGrup;
    r[0] = {"Asig", "Alum", "Horas"};
    r[1] = {"Total", std::to_string(total), std::to_string(horas)};
    if (r.size() < 2 + alumnos.size()) r.resize(2 + alumnos.size(), std::vector<std::string>(3));
    for (int i = 0; i < claves.count(); ++i) {
        const auto u = static_cast<std::size_t>(i);
        r[2 + u] = {claves[i], std::to_string(alumnos[u]), std::to_string(horasClave[u])};
    }
    return true;
}

// ---- Student lists ---------------------------------------------------------------------------

const std::vector<std::string>& LogicaTipos::ListarAlumnosGrupo(const std::optional<LineaVista>& actual) {
    if (!actual) return ListaAlumnos;
    const std::string& tncSel = estado_.TNCSel;
    ListaAlumnos.clear();
    const std::string grupo = sinBlancos(actual->GRUPO);
    std::vector<Alumno> alumnos;
    {
        dbase::Cursor alum(dir_, "alum", dbase::OpenMode::ReadOnly);
        alumnos = leeAlumnos(tncSel, alum);
    }
    auto lista = [&](const Alumno& a) {
        ListaAlumnos.push_back(std::to_string(ListaAlumnos.size() + 1) + " - " + a.nombre);
    };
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
    if (!fila || fila->NALUM == 0) return ListaAlumnos;
    const auto referencia = fila->lista();
    const std::string opcion = sinBlancos(actual->OPCION);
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
    if (!tipo && fila->NALUM == 0) return ListaAlumnos;
    std::vector<AsigCurso> asigs;
    {
        dbase::Cursor ac(dir_, "asigcur", dbase::OpenMode::ReadOnly);
        asigs = leeAsigCur(ac, tncSel);
    }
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
        if (!a.grupo.empty()) continue;
        const bool mirarRepite = !tipo || casillas.CBRepite;
        const bool mirarOpcion = !tipo || casillas.CBOpcion;
        if (mirarRepite && a.repite != actual->REPITE) continue;
        if (mirarOpcion && sinBlancos(a.opcion) != opcion) continue;
        if (!mismoConjunto(relevantes(a.asig), referencia)) continue;
        ListaAlumnos.push_back(std::to_string(ListaAlumnos.size() + 1) + " - " + a.nombre);
    }
    return ListaAlumnos;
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
