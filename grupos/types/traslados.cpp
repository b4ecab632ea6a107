#include "grupos/types/traslados.h"

#include <array>
#include <charconv>
#include <unordered_set>
#include <vector>

namespace vorazo::tipos {

namespace {

constexpr int kSlots = 20;
constexpr long long kMaxN = 32767;  // N is a small-integer field

using Slots = std::array<std::string, kSlots>;

const std::string& asig(int k) {
    static const auto nombres = [] {
        std::array<std::string, kSlots> r;
        for (int i = 0; i < kSlots; ++i) r[static_cast<std::size_t>(i)] = "ASIG" + std::to_string(i + 1);
        return r;
    }();
    return nombres[static_cast<std::size_t>(k)];
}

Slots leeSlots(const dbase::Cursor& c) {
    Slots s;
    for (int k = 0; k < kSlots; ++k) s[static_cast<std::size_t>(k)] = c.getString(asig(k));
    return s;
}

std::vector<std::string> noVacias(const Slots& s) {
    std::vector<std::string> r;
    for (const auto& a : s)
        if (!a.empty()) r.push_back(a);
    return r;
}

// The source of a move as the matching rule sees it.
struct Fuente {
    std::string OPCION;
    bool REPITE = false;
    Slots slots;
    std::vector<std::string> asigs;  // the non-empty subjects
};

Fuente fuenteDe(const dbase::Cursor& c) {
    Fuente f;
    f.OPCION = c.getString("OPCION");
    f.REPITE = c.getBool("REPITE");
    f.slots = leeSlots(c);
    f.asigs = noVacias(f.slots);
    return f;
}

// Same option letter and repeating flag, and the same subjects in any slot
// order and letter case: equal counts, every subject of the source among the
// candidate's (looked up as the window's lists look codes up).
bool coincide(const dbase::Cursor& candidato, const Fuente& f) {
    if (candidato.getString("OPCION") != f.OPCION) return false;
    if (candidato.getBool("REPITE") != f.REPITE) return false;
    ListaTextos suyas;
    for (const auto& a : noVacias(leeSlots(candidato))) suyas.add(a);
    if (suyas.count() != static_cast<int>(f.asigs.size())) return false;
    for (const auto& a : f.asigs)
        if (!suyas.contiene(a)) return false;
    return true;
}

int nalum(const dbase::Cursor& c) { return static_cast<int>(c.getInt("NALUM")); }

void ponNalum(dbase::Cursor& c, long long valor) {
    c.edit();
    c.setInt("NALUM", valor);
    c.post();
}

// The sum of NALUM over the rows whose `campo` equals `clave`.
int total(const std::filesystem::path& dir, const char* tabla, const char* campo, const std::string& clave) {
    dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
    c.setTag("N");
    long long suma = 0;
    for (c.first(); !c.isEmpty() && !c.eof(); c.next())
        if (c.getString(campo) == clave) suma += nalum(c);
    return static_cast<int>(suma);
}

// A count that would not fit NALUM is refused before anything is written, so
// that a move never stops halfway with the students taken from one row and
// given to none.
void compruebaCabe(const std::filesystem::path& dir, const char* destino, int numero) {
    dbase::Cursor c(dir, destino, dbase::OpenMode::ReadOnly);
    c.setTag("");
    for (c.first(); !c.isEmpty() && !c.eof(); c.next())
        if (c.getInt("NALUM") + numero > kMaxN)
            throw dbase::Error("No se pueden trasladar " + std::to_string(numero) +
                               " alumnos: una fila de " + std::string(destino) + " pasaría de " +
                               std::to_string(kMaxN) + " alumnos");
}

// One UTF-8 character; false on malformed input.
bool siguiente(std::string_view s, std::size_t& i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = 0;
    if (b < 0x80) {
        cp = b;
    } else if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        n = 1;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        n = 2;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        n = 3;
    } else {
        return false;
    }
    ++i;
    for (int k = 0; k < n; ++k, ++i) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    return true;
}

}  // namespace

// ---- The transfer dialog's rules ----------------------------------------------------

std::optional<int> leeNumero(std::string_view texto) {
    while (!texto.empty() && texto.front() == ' ') texto.remove_prefix(1);
    while (!texto.empty() && texto.back() == ' ') texto.remove_suffix(1);
    if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
    if (texto.empty()) return std::nullopt;
    int valor = 0;
    const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (ec != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
    return valor;
}

bool cabeEnCp1252(std::string_view texto) {
    // The characters of 0x80..0x9F that code page 1252 holds.
    static const std::unordered_set<char32_t> altos = {
        0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
        0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (std::size_t i = 0; i < texto.size();) {
        char32_t cp = 0;
        if (!siguiente(texto, i, cp)) return false;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) continue;
        if (!altos.count(cp)) return false;
    }
    return true;
}

int ValidaTraslado(int modo, std::string_view textoNumero, int superior, std::string_view grupo,
                   AvisosTraslado& avisos) {
    const int numero = leeNumero(textoNumero).value_or(0);
    if (numero > superior || numero < 1) {
        avisos.mensaje(kNumeroIncorrecto);
        return kResultadoCancelar;
    }
    if (modo == kModoHaciaGrupo) {
        // Stored in another code page the code would become another group.
        if (!cabeEnCp1252(grupo)) {
            avisos.mensaje(kGrupoNoRepresentable);
            return 0;  // the dialog stays open
        }
        if (grupo.empty()) return avisos.okCancelar(kSinGrupo) ? kResultadoOK : kResultadoCancelar;
    }
    return kResultadoOK;
}

// ---- Moves towards a group ----------------------------------------------------------

namespace {

// Where a move puts its students: a matching row, or a new row with the
// number already taken. Found before the source is written, so that nothing
// between the two writes can fail but the engine itself.
struct Destino {
    std::optional<dbase::Cursor::Bookmark> fila;
    int nuevoN = 0;
};

// The first row of the group matching the subtype `f`, in N order.
Destino destinoEnGrupo(LogicaTipos& logica, const Fuente& f, const std::string& grupo) {
    dbase::Cursor tg(logica.dirDatos(), "tipgrup2", dbase::OpenMode::ReadOnly);
    tg.setTag("N");
    for (tg.first(); !tg.isEmpty() && !tg.eof(); tg.next())
        if (tg.getString("GRUPO") == grupo && coincide(tg, f)) return {tg.bookmark(), 0};
    return {std::nullopt, NuevoNTipGrup(logica.dirDatos())};
}

// The first subtype matching `f`, in N order.
Destino destinoEnTipos(LogicaTipos& logica, const Fuente& f) {
    dbase::Cursor t(logica.dirDatos(), "tipos2", dbase::OpenMode::ReadOnly);
    t.setTag("N");
    for (t.first(); !t.isEmpty() && !t.eof(); t.next())
        if (coincide(t, f)) return {t.bookmark(), 0};
    return {std::nullopt, NuevoNTipos(logica.dirDatos())};
}

// `numero` students of the subtype `f` into the group: added to the matching
// row, or a new row with the subtype's subjects in their slots.
void aGrupo(LogicaTipos& logica, const Fuente& f, int numero, const std::string& grupo, const Destino& d) {
    dbase::Cursor tg(logica.dirDatos(), "tipgrup2");
    if (d.fila) {
        if (!tg.gotoBookmark(*d.fila)) throw dbase::Error("La fila de TIPGRUP2 del grupo ha desaparecido");
        ponNalum(tg, static_cast<long long>(nalum(tg)) + numero);
        return;
    }
    tg.append();
    tg.setInt("N", d.nuevoN);
    tg.setInt("NALUM", numero);
    tg.setString("OPCION", f.OPCION);
    tg.setBool("REPITE", f.REPITE);
    tg.setString("GRUPO", grupo);
    tg.setString("TNC", logica.tnc());
    tg.setString("TNCG", logica.tnc() + grupo);
    for (int k = 0; k < kSlots; ++k)
        if (!f.slots[static_cast<std::size_t>(k)].empty()) tg.setString(asig(k), f.slots[static_cast<std::size_t>(k)]);
    tg.post();
}

// `numero` students with the subjects, option and flag of `f` back to the
// matching subtype, or to a new one; true when one was made.
bool aTipos(LogicaTipos& logica, const Fuente& f, int numero, const Destino& d) {
    dbase::Cursor t(logica.dirDatos(), "tipos2");
    if (d.fila) {
        if (!t.gotoBookmark(*d.fila)) throw dbase::Error("La fila de TIPOS2 del subtipo ha desaparecido");
        ponNalum(t, static_cast<long long>(nalum(t)) + numero);
        return false;
    }
    t.append();
    t.setInt("N", d.nuevoN);
    t.setInt("NALUM", numero);
    t.setString("OPCION", f.OPCION);
    t.setBool("REPITE", f.REPITE);
    t.setString("TNC", logica.tnc());
    // Only the subjects the course's students take come over, each to its slot.
    for (const auto& a : logica.ListaAsigAlumnos)
        for (int k = 0; k < kSlots; ++k)
            if (f.slots[static_cast<std::size_t>(k)] == a) t.setString(asig(k), a);
    t.post();
    return true;
}

}  // namespace

void Traslados::SubtipoAGrupo(int N, int numero, const std::string& grupo) {
    if (numero >= 1) compruebaCabe(logica_.dirDatos(), "tipgrup2", numero);
    Fuente f;
    Destino destino;
    {
        dbase::Cursor t(logica_.dirDatos(), "tipos2");
        t.setTag("N");
        if (!t.findKey(static_cast<double>(N))) return;
        if (numero < 1 || numero > nalum(t)) return;
        f = fuenteDe(t);
        destino = destinoEnGrupo(logica_, f, grupo);
        // A subtype that reaches 0 stays, to be filled again by a move back.
        ponNalum(t, static_cast<long long>(nalum(t)) - numero);
    }
    aGrupo(logica_, f, numero, grupo, destino);
}

void Traslados::TipoAGrupo(const std::string& claveTipo, int numero, const std::string& grupo) {
    const auto& dir = logica_.dirDatos();
    if (numero < 1 || numero > total(dir, "tipos2", "ASIGSCU", claveTipo)) return;
    compruebaCabe(dir, "tipgrup2", numero);
    dbase::Cursor t(dir, "tipos2");
    t.setTag("N");
    int resto = numero;
    for (t.first(); !t.isEmpty() && !t.eof() && resto > 0; t.next()) {
        if (t.getString("ASIGSCU") != claveTipo) continue;
        const int tiene = nalum(t);
        if (tiene < 1) continue;
        const int parte = std::min(tiene, resto);
        const Fuente f = fuenteDe(t);
        const Destino destino = destinoEnGrupo(logica_, f, grupo);
        ponNalum(t, tiene - parte);
        resto -= parte;
        aGrupo(logica_, f, parte, grupo, destino);
    }
}

// ---- Moves back to the subtypes ----------------------------------------------------

void Traslados::FilaATipos(int N, int numero, bool conCadenas) {
    if (numero >= 1) compruebaCabe(logica_.dirDatos(), "tipos2", numero);
    Fuente f;
    Destino destino;
    {
        dbase::Cursor tg(logica_.dirDatos(), "tipgrup2");
        tg.setTag("N");
        if (!tg.findKey(static_cast<double>(N))) return;
        const int tiene = nalum(tg);
        if (numero < 1 || numero > tiene) return;
        f = fuenteDe(tg);
        destino = destinoEnTipos(logica_, f);
        if (tiene - numero < 1)
            tg.remove();
        else
            ponNalum(tg, tiene - numero);
    }
    if (aTipos(logica_, f, numero, destino) && conCadenas) logica_.CalcularCadenasTipos();
}

void Traslados::GrupoATipos(const std::string& tncg, int numero) {
    const auto& dir = logica_.dirDatos();
    if (numero < 1 || numero > total(dir, "tipgrup2", "TNCG", tncg)) return;
    compruebaCabe(dir, "tipos2", numero);
    {
        dbase::Cursor tg(dir, "tipgrup2");
        tg.setTag("N");
        int resto = numero;
        for (tg.first(); !tg.isEmpty() && !tg.eof() && resto > 0; tg.next()) {
            if (tg.getString("TNCG") != tncg) continue;
            const int tiene = nalum(tg);
            if (tiene < 1) continue;
            const int parte = std::min(tiene, resto);
            const Fuente f = fuenteDe(tg);
            const Destino destino = destinoEnTipos(logica_, f);
            ponNalum(tg, tiene - parte);
            resto -= parte;
            aTipos(logica_, f, parte, destino);
        }
        // Every emptied row goes, in the whole table.
        std::vector<dbase::Cursor::Bookmark> vacias;
        for (tg.first(); !tg.isEmpty() && !tg.eof(); tg.next())
            if (tg.getInt("NALUM") == 0) vacias.push_back(tg.bookmark());
        for (auto b : vacias)
            if (tg.gotoBookmark(b)) tg.remove();
    }
    logica_.CalcularCadenasTipos();
}

// ---- The two commands ---------------------------------------------------------------

std::optional<PeticionTraslado> Traslados::PreparaAbajo(const std::optional<LineaVista>& actual) const {
    if (!actual) return std::nullopt;
    const auto& dir = logica_.dirDatos();
    dbase::Cursor t(dir, "tipos2", dbase::OpenMode::ReadOnly);
    t.setTag("N");
    if (!t.findKey(static_cast<double>(actual->N))) return std::nullopt;
    PeticionTraslado p;
    p.modo = kModoHaciaGrupo;
    p.cabecera = actual->cabecera;
    p.N = actual->N;
    if (!actual->cabecera) {
        p.titulo = "Trasladar SubTipo a Grupo";
        p.numero = nalum(t);
        p.descripcion = t.getString("ASIGS");
    } else {
        p.clave = t.getString("ASIGSCU");
        p.titulo = "Trasladar Tipo a Grupo";
        p.numero = total(dir, "tipos2", "ASIGSCU", p.clave);
        p.descripcion = p.clave;
    }
    return p;
}

std::optional<PeticionTraslado> Traslados::PreparaArriba(const std::optional<LineaVista>& actual) const {
    if (!actual) return std::nullopt;
    const auto& dir = logica_.dirDatos();
    dbase::Cursor tg(dir, "tipgrup2", dbase::OpenMode::ReadOnly);
    tg.setTag("N");
    if (!tg.findKey(static_cast<double>(actual->N))) return std::nullopt;
    PeticionTraslado p;
    p.modo = kModoHaciaTipos;
    p.cabecera = actual->cabecera;
    p.N = actual->N;
    if (!actual->cabecera) {
        p.titulo = "Trasladar grupo->tipos";
        p.numero = nalum(tg);
        p.descripcion = TTipGrupCalcFields(tg).ASIGSDC;
    } else {
        p.clave = tg.getString("TNCG");
        p.titulo = "Trasladar Grupo a Tipos";
        p.numero = total(dir, "tipgrup2", "TNCG", p.clave);
        p.descripcion = "Grupo: " + tg.getString("GRUPO");
    }
    return p;
}

bool Traslados::EjecutaAbajo(const PeticionTraslado& p, const RespuestaTraslado& r) {
    if (r.numero < 1 || r.numero > p.numero) return false;
    if (p.cabecera)
        TipoAGrupo(p.clave, r.numero, r.grupo);
    else
        SubtipoAGrupo(p.N, r.numero, r.grupo);
    return true;
}

bool Traslados::EjecutaArriba(const PeticionTraslado& p, const RespuestaTraslado& r) {
    if (r.numero < 1 || r.numero > p.numero) return false;
    if (p.cabecera)
        GrupoATipos(p.clave, r.numero);
    else
        FilaATipos(p.N, r.numero);
    return true;
}

bool Traslados::TrasladarAbajo(const std::optional<LineaVista>& actual, const DialogoTraslado& dialogo) {
    const auto p = PreparaAbajo(actual);
    if (!p) return false;
    const auto r = dialogo(*p);
    return r && EjecutaAbajo(*p, *r);
}

bool Traslados::TrasladarArriba(const std::optional<LineaVista>& actual, const DialogoTraslado& dialogo) {
    const auto p = PreparaArriba(actual);
    if (!p) return false;
    const auto r = dialogo(*p);
    return r && EjecutaArriba(*p, *r);
}

bool Traslados::RecalculaAbajo(const std::optional<std::string>& grupo) {
    logica_.CalcularCadenasTipos();
    logica_.AsignarGruposAlumnos(true);
    logica_.RellenarSGTipos();
    logica_.CalcularConexiones();  // before the grid, whose hours it corrects
    return logica_.RellenarSGTipGrup(grupo);
}

bool Traslados::RecalculaArriba(const std::optional<std::string>& grupo) {
    // The display keys ran inside the move, where it made a subtype.
    logica_.AsignarGruposAlumnos(true);
    logica_.RellenarSGTipos();
    logica_.CalcularConexiones();  // before the grid, whose hours it corrects
    return logica_.RellenarSGTipGrup(grupo);
}

// ---- The two editors -------------------------------------------------------------

std::vector<std::string> OpcionesFiltro(const std::filesystem::path& dir, std::string_view tabla,
                                        std::string_view campo) {
    std::vector<std::string> r{kTodos};
    ListaTextos vistos;
    dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
    c.setTag("");
    for (c.first(); !c.isEmpty() && !c.eof(); c.next()) {
        std::string v = c.getString(campo);
        if (vistos.contiene(v)) continue;
        vistos.add(v);
        r.push_back(std::move(v));
    }
    return r;
}

dbase::Filter FiltroEditor(std::string_view campo, const std::string& texto) {
    if (texto == kTodos) return {};
    return {dbase::Condition{std::string(campo), texto}};
}

void NuevaFilaTipos(dbase::Cursor& fila, const std::string& tnc, const std::string& descripcion) {
    fila.setString("TNC", tnc);
    fila.setString("ASIGS", descripcion);
    fila.setInt("N", NuevoNTipos(fila.path().parent_path()));
}

// ---- After the two editors ------------------------------------------------------

bool RecalculaTrasEditarTipGrup(LogicaTipos& logica, const std::optional<std::string>& grupo) {
    const bool arriba = logica.RellenarSGTipGrup(grupo);
    logica.CalcularCadenasTipos();
    logica.AsignarGruposAlumnos(true);
    logica.CalcularConexiones();
    return arriba;
}

void RecalculaTrasEditarTipos(LogicaTipos& logica) {
    logica.RellenarSGTipos();
    logica.CalcularCadenasTipos();
    logica.AsignarGruposAlumnos(true);
}

}  // namespace vorazo::tipos
