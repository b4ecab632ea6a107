#include "grupos/organiser/carga_organizar.h"

#include "dbase/dbase.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"
#include "grupos/servicios/reemplazo.h"

#include <algorithm>
#include <cstring>

namespace vorazo::organizar {

using namespace organizador;

Numeracion& NumeracionActual() {
    static Numeracion n;
    return n;
}

// ---- Text ---------------------------------------------------------------------------

std::string ALatin1(const std::string& utf8) {
    std::string r;
    r.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            r += cp <= 0xFF ? static_cast<char>(cp) : '?';
            i += 2;
        } else {
            // Beyond Latin-1: one '?' for the whole character.
            std::size_t n = (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            r += '?';
            i += n;
        }
    }
    return r;
}

std::string DeLatin1(const std::string& latin1) {
    std::string r;
    r.reserve(latin1.size());
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            r += ch;
        } else {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

namespace {

template <class F>
void recorre(dbase::Cursor& c, F&& cada) {
    c.first();
    if (c.isEmpty()) return;
    while (!c.eof()) {
        cada(c);
        c.next();
    }
}

int entero(const dbase::Cursor& c, const std::string& campo) { return static_cast<int>(c.getInt(campo)); }

bool enLista(const std::vector<std::string>& lista, std::string_view codigo) {
    auto igual = [&](const std::string& s) {
        if (s.size() != codigo.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(codigo[i])))
                return false;
        return true;
    };
    return std::any_of(lista.begin(), lista.end(), igual);
}

// One student row from a row of TIPGRUP2 or TIPOS2 (the second has no
// divisions, connections or group).
FichaAlumno fichaDe(const dbase::Cursor& c, const char* curso, const Numeracion& num, bool enGrupo) {
    FichaAlumno f;
    f.NumAlumnos = 1;
    std::memcpy(f.Curso, curso, 4);
    if (enGrupo) f.Grupo = IndiceDeCodigo(num.grupo, ALatin1(c.getString("GRUPO")));
    const std::string opcion = ALatin1(c.getString("OPCION"));
    f.Opcion = opcion.empty() ? 0 : opcion[0];
    f.Repite = c.getBool("REPITE") ? 1 : 0;
    f.Selec = !enGrupo && c.getBool("SELEC") ? 1 : 0;
    for (int n = 1; n <= NumCasillas; ++n) {
        CasillaFicha& s = f.Casillas[n - 1];
        const std::string k = std::to_string(n);
        CopiaTexto(s.Asig, ALatin1(c.getString("ASIG" + k)));
        if (enGrupo) {
            s.Div = IndiceDeCodigo(num.division, ALatin1(c.getString("DIV" + k)));
            s.Con = IndiceDeCodigo(num.conexion, ALatin1(c.getString("CON" + k)));
        }
    }
    return f;
}

}  // namespace

// ---- Loader ----------------------------------------------------------------------------

DatosCurso CargaDatos(const std::filesystem::path& dir, const std::string& tncSel, const Numeracion& numeracion,
                      const EnlaceTipos& tipos) {
    DatosCurso d;
    for (const auto& s : tipos.listaAsigOptCuenta) d.listaAsigOptCuenta.push_back(ALatin1(s));
    for (const auto& s : tipos.listaAsigNoComunes) d.listaAsigNoComunes.push_back(ALatin1(s));
    const dbase::Filter delCurso{{"TNC", tncSel}};

    char abrev[4] = {};
    int ngrup = 0;
    {
        dbase::Cursor c(dir, "cursos", dbase::OpenMode::ReadOnly);
        c.setTag("TNC");
        c.setFilter(delCurso);
        recorre(c, [&](dbase::Cursor& x) {
            FilaCurso f;
            CopiaTexto(f.Abrev, ALatin1(x.getString("ABREV")));
            f.NGrup = entero(x, "NGRUP");
            f.MaxAlum = entero(x, "MAXALUM");
            for (int j = 0; j < MaxMaxAl; ++j) f.NMaxAl[j] = entero(x, "NMAXAL" + std::to_string(j + 1));
            std::memcpy(abrev, f.Abrev, 4);
            ngrup = f.NGrup;
            d.cursos.push_back(f);
        });
    }

    {
        dbase::Cursor c(dir, "asigcur", dbase::OpenMode::ReadOnly);
        c.setTag("TNC");
        c.setFilter(delCurso);
        recorre(c, [&](dbase::Cursor& x) {
            FilaAsigCur f;
            CopiaTexto(f.Asig, ALatin1(x.getString("ASIG")));
            std::memcpy(f.Curso, abrev, 4);
            f.NDiv = entero(x, "NDIV");
            f.MaxAlum = entero(x, "MAXALUM");
            f.NProf = entero(x, "NPROF");
            f.BlOpt = entero(x, "BLOPT");
            f.NAsAlum = entero(x, "NASALUM");
            for (int j = 0; j < MaxMaxAl; ++j) f.NMaxAl[j] = entero(x, "NMAXAL" + std::to_string(j + 1));
            // A subject common to every student, or taken by none, runs with defaults.
            if (!enLista(d.listaAsigNoComunes, std::string_view(f.Asig, strnlen(f.Asig, 4)))) {
                if (f.NDiv < 1) f.NDiv = ngrup;
                if (f.MaxAlum < 1) f.MaxAlum = 1000;
                if (f.NProf < 1) f.NProf = ngrup;
            }
            d.asigCurs.push_back(f);
        });
    }

    {
        // Only the names of the course's subjects: the organiser uses a name
        // row just to renumber the divisions of that subject, and the rest of
        // the school's names would only fill its table of 400.
        std::vector<std::string> delCursoAsigs;
        for (const auto& a : d.asigCurs) delCursoAsigs.emplace_back(a.Asig, strnlen(a.Asig, 4));
        dbase::Cursor c(dir, "nomasg", dbase::OpenMode::ReadOnly);
        c.setTag("ABREV");
        recorre(c, [&](dbase::Cursor& x) {
            FilaNomAsg f;
            CopiaTexto(f.Abrev, ALatin1(x.getString("ABREV")));
            if (!enLista(delCursoAsigs, std::string_view(f.Abrev, strnlen(f.Abrev, 4)))) return;
            CopiaTexto(f.Nombre, ALatin1(x.getString("NOMBRE")));
            d.nomAsgs.push_back(f);
        });
    }

    // One row past the limit is enough for the library to refuse the course:
    // a group subtype with a huge NALUM must not fill the memory first.
    const std::size_t tope = MaxAlumnos + 1;
    auto anade = [&](const FichaAlumno& f, int nalum) {
        for (int i = 0; i < std::max(1, nalum) && d.alumnos.size() < tope; ++i) d.alumnos.push_back(f);
    };
    {
        dbase::Cursor c(dir, "tipgrup2", dbase::OpenMode::ReadOnly);
        c.setTag("TNC");
        c.setFilter(delCurso);
        recorre(c, [&](dbase::Cursor& x) {
            const int nalum = entero(x, "NALUM");
            if (nalum != 0) anade(fichaDe(x, abrev, numeracion, true), nalum);
        });
    }
    {
        // Marks left by an earlier call that ended without a run would add
        // subtypes the user no longer selects: only today's selection counts.
        {
            dbase::Cursor c(dir, "tipos2");
            c.setFilter({{"SELEC", true}});
            while (!c.isEmpty()) {
                c.edit();
                c.setBool("SELEC", false);
                c.post();
                c.first();
            }
        }
        if (tipos.marcaSeleccionados) tipos.marcaSeleccionados();
        dbase::Cursor c(dir, "tipos2", dbase::OpenMode::ReadOnly);
        c.setTag("TNC");
        c.setFilter(delCurso);
        recorre(c, [&](dbase::Cursor& x) {
            const int nalum = entero(x, "NALUM");
            if (nalum != 0) anade(fichaDe(x, abrev, numeracion, false), nalum);
        });
    }
    return d;
}

// ---- Checks ------------------------------------------------------------------------------

std::string CompruebaCurso(Organizador& org) {
    if (org.CuentaTipos() == 0) return kSinTipos;
    const int curso = org.BuscaCurso(org.FilasCurso[0].Abrev, -1);
    if (curso < 0) return kCursoDesconocido;
    if (org.FilasCurso[curso].NGrup == 0) return kCeroGrupos;
    int ceros = 0;
    for (int k = 0; k < org.NAsigCurs; ++k) {
        const FilaAsigCur& a = org.AsigCurs[k];
        const std::string_view codigo(a.Asig, strnlen(a.Asig, 4));
        // A counted optional subject that every student takes is not in
        // ListaAsigNoComunes, yet it is placed: unset, its run would stop at the
        // first batch with no reason given.
        if (!enLista(org.ListaAsigNoComunes, codigo) && !enLista(org.ListaAsigOptCuenta, codigo)) continue;
        for (int v : {a.NDiv, a.MaxAlum, a.NProf, a.BlOpt, a.NAsAlum}) ceros += v == 0;
    }
    if (ceros != 0) return kRellenarColumnas;
    return org.CompruebaDatos();
}

// ---- Writer ---------------------------------------------------------------------------------

namespace {

const std::string kNueva = "_orgnueva";
const std::string kVieja = "_orgvieja";

// The master's rows of the other courses, field by field, into `destino`.
void copiaOtrosCursos(const std::filesystem::path& dir, const std::string& base, const std::string& tncSel,
                      dbase::Cursor& destino) {
    dbase::Cursor c(dir, base, dbase::OpenMode::ReadOnly);
    c.setTag("");
    const auto campos = destino.fields();
    recorre(c, [&](dbase::Cursor& x) {
        if (x.getString("TNC") == tncSel) return;
        destino.append();
        for (const auto& fd : campos) {
            if (!x.hasField(fd.name) || x.isBlank(fd.name)) continue;
            switch (fd.type) {
            case dbase::FieldType::Numeric: destino.setInt(fd.name, x.getInt(fd.name)); break;
            case dbase::FieldType::Float: destino.setDouble(fd.name, x.getDouble(fd.name)); break;
            case dbase::FieldType::Logical: destino.setBool(fd.name, x.getBool(fd.name)); break;
            default: destino.setString(fd.name, x.getString(fd.name)); break;
            }
        }
        destino.post();
    });
}

// A new table beside the master `base`: the other courses' rows, then the
// rows of the run, `resto` writing what only its table holds.
template <class Fila, class Resto>
void escribeNueva(const std::filesystem::path& dir, const std::string& base, const std::string& tncSel,
                  const std::vector<Fila>& filas, Resto&& resto) {
    const std::string nombre = base + kNueva;
    dbase::createTable(dir, nombre, tablaCatalogo(base).def);
    dbase::Cursor c(dir, nombre, dbase::OpenMode::Exclusive);
    copiaOtrosCursos(dir, base, tncSel, c);
    // The first new row takes the count of the rows left (the next load
    // renumbers every row anyway).
    long long n = static_cast<long long>(c.recordCount());
    for (const auto& t : filas) {
        c.append();
        c.setInt("N", n++);
        c.setInt("NALUM", t.NAlum);
        c.setString("TNC", tncSel);
        c.setString("OPCION", DeLatin1(t.Opcion));
        c.setBool("REPITE", t.Repite != 0);
        resto(c, t);
        c.post();
    }
}

void escribeTipos(const std::filesystem::path& dir, const std::string& tncSel, const Resultados& r) {
    escribeNueva(dir, "tipos", tncSel, r.tipos, [](dbase::Cursor& c, const FilaTiposResultado& t) {
        for (int j = 0; j < NumCasillas; ++j) c.setString("ASIG" + std::to_string(j + 1), DeLatin1(t.Asig[j]));
    });
}

void escribeTipGrup(const std::filesystem::path& dir, const std::string& tncSel, const Resultados& r) {
    escribeNueva(dir, "tipgrup", tncSel, r.tipGrup, [&](dbase::Cursor& c, const FilaTipGrupResultado& t) {
        const std::string grupo = DeLatin1(t.Grupo);
        c.setString("GRUPO", grupo);
        c.setString("TNCG", tncSel + grupo);
        for (int j = 0; j < NumCasillas; ++j) {
            const std::string k = std::to_string(j + 1);
            c.setString("ASIG" + k, DeLatin1(t.Asig[j]));
            c.setString("DIV" + k, DeLatin1(t.Div[j]));
            c.setString("CON" + k, DeLatin1(t.Con[j]));
        }
    });
}

}  // namespace

void EscribeResultados(const std::filesystem::path& dir, const std::string& tncSel, const Resultados& r) {
    const std::vector<std::string> bases{"tipos", "tipgrup"};
    SustituyeTablas(dir, bases, kNueva, kVieja, [&] {
        for (const auto& b : bases) BorraTablaSiEsta(dir, b + kNueva);
        escribeTipos(dir, tncSel, r);
        escribeTipGrup(dir, tncSel, r);
        dbase::flushAll();
    });
}

// ---- Entry ------------------------------------------------------------------------------------

namespace {

// The notices of the organiser: to the window while it is open, otherwise
// (loading, the checks) straight to the user.
class Reenvio : public Observador {
public:
    explicit Reenvio(Dialogos& d) : d_(d) {}
    Observador* ventana = nullptr;
    std::function<void()> antesDeAvisar;  // the hourglass goes before a message
    void MuestraProgreso(int p, int lote, const std::string& t) override {
        if (ventana) ventana->MuestraProgreso(p, lote, t);
    }
    void MuestraMemoria(long m) override {
        if (ventana) ventana->MuestraMemoria(m);
    }
    void MuestraNoColocados(const std::string& t) override {
        if (ventana) ventana->MuestraNoColocados(t);
    }
    void MuestraFin() override {
        if (ventana) ventana->MuestraFin();
    }
    void MemInsuf(const std::string& t) override {
        if (ventana) return ventana->MemInsuf(t);
        if (antesDeAvisar) antesDeAvisar();
        d_.aviso(DeLatin1(t));
    }
    void Aviso(const std::string& t) override {
        if (ventana) return ventana->Aviso(t);
        if (antesDeAvisar) antesDeAvisar();
        d_.aviso(DeLatin1(t));
    }

private:
    Dialogos& d_;
};

}  // namespace

bool OrganizarGrupos(const std::filesystem::path& dir, const EstadoAsistente& estado, Dialogos& dialogos,
                     const EnlaceTipos& tipos, VentanaOrganizador& ventana) {
    const std::string& tncSel = estado.TNCSel;
    Reenvio reenvio(dialogos);
    Organizador org(&reenvio);  // its tables go on every way out
    struct Trabajo {
        VentanaOrganizador& v;
        bool activo = false;
        void pon(bool si) {
            if (si != activo) v.trabajando(activo = si);
        }
        ~Trabajo() { pon(false); }
    } trabajo{ventana};
    reenvio.antesDeAvisar = [&trabajo] { trabajo.pon(false); };

    trabajo.pon(true);
    const DatosCurso datos = CargaDatos(dir, tncSel, NumeracionActual(), tipos);
    std::string error;
    const bool cargado = org.Carga(datos, &error);
    trabajo.pon(false);
    if (!cargado) {
        // A failed memory reservation has shown its own message.
        if (!error.empty()) dialogos.aviso(error);
        return false;
    }
    trabajo.pon(true);
    org.CreaTipos(1);
    const std::string motivo = CompruebaCurso(org);
    trabajo.pon(false);
    if (!motivo.empty()) {
        dialogos.aviso(motivo);
        return false;
    }

    // The stored codes were written with the numbering in use now: one chosen
    // in the window holds only when a result is written with it; otherwise the
    // next loading must still read them with this one.
    struct GuardaNumeracion {
        const Numeracion alAbrir = NumeracionActual();
        bool escrita = false;
        ~GuardaNumeracion() {
            if (!escrita) NumeracionActual() = alAbrir;
        }
    } numeracion;
    const Numeracion& num = NumeracionActual();
    org.LetrasGrupo = num.grupo;
    org.LetrasDivision = num.division;
    org.LetrasConexion = num.conexion;
    org.Regenerando = 0;
    org.ModoOrganizar.clear();
    reenvio.ventana = ventana.observador();
    ventana.Muestra(org, !tipos.hayTipGrup);
    reenvio.ventana = nullptr;
    if (org.ModoOrganizar.empty()) return false;

    // The numbering chosen when the window closed holds for the result.
    org.LetrasGrupo = NumeracionActual().grupo;
    org.LetrasDivision = NumeracionActual().division;
    org.LetrasConexion = NumeracionActual().conexion;
    trabajo.pon(true);
    const Resultados r = org.GrabaResultados();
    // A run whose model was never built has nothing to give: the stored rows stay.
    if (!r.escribir) return false;
    try {
        EscribeResultados(dir, tncSel, r);
        numeracion.escrita = true;
    } catch (const std::exception& e) {
        trabajo.pon(false);
        dialogos.error(std::string("No se ha podido grabar el resultado del organizador: ") + e.what() +
                       ". TIPOS y TIPGRUP se han quedado como estaban.");
        return false;
    }
    return true;
}

}  // namespace vorazo::organizar
