// TIPOS and TIPGRUP replaced as one, killed at random moments, then the
// folder opened again.
//
//   corte_tipos RUNS WORK [TDBFCHECK] [ORIGEN]
//
// The demo school's folder, with subtypes and group subtypes in every course,
// goes through one of the three writes that replace both tables, in turn: the
// renumbering when step 5 opens, the merge of the working copies when it is
// left (after a change of groups written onto the students), and the
// organiser's write. Each runs in a child process killed with SIGKILL after a
// random delay within twice the length of the whole write. Then the folder is
// chosen again as the data folder, and:
// - TIPOS and TIPGRUP both hold their rows from before the write, or both
//   those the whole write gives;
// - no side table, journal or temporary file is left;
// - both (and ALUM) open with the engine and the independent readers: Perl
//   XBase's dbf_dump and TDbf (TDBFCHECK) when they are installed;
// - once step 5 has opened again, the students' groups and divisions follow
//   the working copies: a further write-back changes nothing.
// A few dozen runs belong to the test suite; a larger RUNS searches longer;
// ORIGEN, printed by every run, repeats one. Prints "N passed, M failed".
#include "../shell/dialogos_prueba.h"
#include "corte_comun.h"
#include "dbase/dbase.h"
#include "grupos/organiser/carga_organizar.h"
#include "grupos/shell/datos_logica.h"
#include "grupos/servicios/estado.h"
#include "grupos/types/tipos_logica.h"
#include "tools/demo_escuela.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using corte::huella;
using vorazo::tipos::LogicaTipos;

enum class Escritura { Renumeracion, Fusion, Organizador };
const char* nombreDe(Escritura e) {
    switch (e) {
    case Escritura::Renumeracion: return "renumeración";
    case Escritura::Fusion: return "fusión";
    default: return "organizador";
    }
}

vorazo::EstadoAsistente estadoDe(const fs::path& dir, const std::string& tnc) {
    vorazo::EstadoAsistente e;
    e.DirDatos = dir;
    e.TNCSel = tnc;
    return e;
}

// The large course's group subtypes with their groups A and B exchanged, for
// a change that every student of a group notices.
std::string otroGrupo(const std::string& g) { return g == "A" ? "B" : "A"; }

class Corte {
public:
    Corte(fs::path trabajo, const fs::path& tdbfcheck)
        : trabajo_(std::move(trabajo)), lectores_(trabajo_ / "enlaces", tdbfcheck) {
        fs::remove_all(trabajo_);
        programa_ = trabajo_ / "programa";
        fs::create_directories(programa_);
        const fs::path vtemp = trabajo_ / "VTEMP";
        demo::escribeIntercambio(demo::escuelaDemo(), vtemp);
        preparaPlantillas(vtemp);
        for (Escritura e : {Escritura::Renumeracion, Escritura::Fusion, Escritura::Organizador}) {
            // What the whole write gives, and how long it takes.
            const fs::path ref = trabajo_ / "referencia";
            copia(plantillaDe(e), ref);
            const auto t0 = std::chrono::steady_clock::now();
            escribe(e, ref);
            duracion_[e] = std::chrono::steady_clock::now() - t0;
            despues_[e] = {huella(ref, "tipos"), huella(ref, "tipgrup")};
            antes_[e] = {huella(plantillaDe(e), "tipos"), huella(plantillaDe(e), "tipgrup")};
            if (despues_[e] == antes_[e]) throw dbase::Error(std::string("la escritura no cambia nada: ") + nombreDe(e));
        }
    }

    bool ronda(int n, std::mt19937_64& azar) {
        const Escritura e = static_cast<Escritura>(n % 3);
        const fs::path datos = programa_ / "Datos";
        copia(plantillaDe(e), datos);
        const auto total = std::chrono::duration_cast<std::chrono::microseconds>(duracion_.at(e)).count();
        const long espera = std::uniform_int_distribution<long>(0, static_cast<long>(total * 2))(azar);

        if (const std::string mal = corte::cortaHijo([&] { escribe(e, datos); }, espera, "la escritura"); !mal.empty())
            return falla(n, e, mal);

        // The next opening: the folder chosen in step 1.
        vorazo::EstadoAsistente estado1;
        estado1.DirPrograma = programa_;
        prueba::DialogosPrueba d;
        try {
            if (!vorazo::SeleccionaDatos(estado1, d, "Datos")) return falla(n, e, "la carpeta no se puede elegir");
        } catch (const dbase::Error& x) {
            return falla(n, e, std::string("al elegir la carpeta: ") + x.what());
        }
        for (const auto& f : fs::directory_iterator(datos)) {
            std::string x = f.path().filename().string();
            std::transform(x.begin(), x.end(), x.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (x.find("nueva") != std::string::npos || x.find("vieja") != std::string::npos ||
                x.find(".tmp") != std::string::npos || x.rfind(".vorazo", 0) == 0)
                return falla(n, e, "queda el fichero " + f.path().filename().string());
        }
        std::pair<std::string, std::string> ahora;
        try {
            ahora = {huella(datos, "tipos"), huella(datos, "tipgrup")};
        } catch (const dbase::Error& x) {
            return falla(n, e, x.what());
        }
        const bool comoAntes = ahora == antes_.at(e), comoDespues = ahora == despues_.at(e);
        if (!comoAntes && !comoDespues) {
            const bool tiposNueva = ahora.first == despues_.at(e).first, tipGrupNueva = ahora.second == despues_.at(e).second;
            return falla(n, e, std::string("TIPOS y TIPGRUP no están las dos como antes ni las dos como después (TIPOS ") +
                                   (tiposNueva ? "nueva" : ahora.first == antes_.at(e).first ? "vieja" : "distinta") +
                                   ", TIPGRUP " +
                                   (tipGrupNueva ? "nueva" : ahora.second == antes_.at(e).second ? "vieja" : "distinta") + ")");
        }
        for (const char* t : {"tipos", "tipgrup", "alum"})
            if (const std::string x = lectores_.comprueba(datos, t); !x.empty()) return falla(n, e, x);

        // Step 5 opened again: the students follow the working copies.
        std::string alumAbierto;
        const std::string alumAntes = huella(datos, "alum");
        {
            const auto estado5 = estadoDe(datos, demo::kTncCursoGrande);
            LogicaTipos l(datos, estado5, d);
            l.Abrir();
            alumAbierto = huella(datos, "alum");
            l.AsignarGruposAlumnos(true);
        }
        if (huella(datos, "alum") != alumAbierto)
            return falla(n, e, "al abrir el paso 5 los grupos de ALUM no siguen a las copias de trabajo");
        if (!d.errores.empty()) return falla(n, e, d.errores.front());
        ++cuenta_[std::string(nombreDe(e)) + (comoDespues ? ": como después" : ": como antes") +
                  (alumAbierto != alumAntes ? ", ALUM puesto al día" : "")];
        return true;
    }

    void resumen() const {
        for (const auto& [que, veces] : cuenta_) std::cout << "  " << que << ": " << veces << "\n";
    }

    const corte::Lectores& lectores() const { return lectores_; }

private:
    static void copia(const fs::path& de, const fs::path& a) {
        fs::remove_all(a);
        fs::copy(de, a, fs::copy_options::recursive);
    }

    const fs::path& plantillaDe(Escritura e) const { return e == Escritura::Renumeracion ? sinNumerar_ : cargada_; }

    // Two folders: the masters with numbers the next load changes, and the
    // same once step 5 has loaded the large course (and written its groups
    // onto the students).
    void preparaPlantillas(const fs::path& vtemp) {
        sinNumerar_ = trabajo_ / "sin-numerar";
        cargada_ = trabajo_ / "cargada";
        demo::preparaDatosDemo(vtemp, sinNumerar_);
        prueba::DialogosPrueba d;
        std::vector<std::string> cursos;
        {
            dbase::Cursor c(sinNumerar_, "cursos", dbase::OpenMode::ReadOnly);
            for (c.first(); !c.isEmpty() && !c.eof(); c.next()) cursos.push_back(c.getString("TNC"));
        }
        for (const auto& tnc : cursos) {  // every course classified, its subtypes merged into TIPOS
            const auto estado = estadoDe(sinNumerar_, tnc);
            LogicaTipos l(sinNumerar_, estado, d);
            l.Abrir();
            l.CalcularTipos(std::nullopt);
            l.Cerrar();
        }
        // Every other subtype placed in a group, alternately A and B; numbers high and backwards.
        {
            dbase::Cursor t(sinNumerar_, "tipos");
            dbase::Cursor g(sinNumerar_, "tipgrup");
            t.setTag("");
            int i = 0;
            for (t.first(); !t.isEmpty() && !t.eof(); t.next(), ++i) {
                t.edit();
                t.setInt("N", 9000 - i);
                t.post();
                if (i % 2) continue;
                const std::string grupo = i % 4 ? "B" : "A";
                g.append();
                g.setInt("N", 8000 - i);
                for (const char* c : {"NALUM", "TNC", "OPCION", "REPITE"}) g.setString(c, t.getString(c));
                g.setString("GRUPO", grupo);
                g.setString("TNCG", t.getString("TNC") + grupo);
                for (int k = 1; k <= 20; ++k) {
                    const std::string asig = t.getString("ASIG" + std::to_string(k));
                    g.setString("ASIG" + std::to_string(k), asig);
                    if (!asig.empty()) g.setString("DIV" + std::to_string(k), i % 3 ? "a" : "b");
                }
                g.post();
            }
        }
        copia(sinNumerar_, cargada_);
        const auto estado = estadoDe(cargada_, demo::kTncCursoGrande);
        LogicaTipos l(cargada_, estado, d);
        l.Abrir();
        if (!d.errores.empty()) throw dbase::Error(d.errores.front());
    }

    // One of the three writes, as the program makes it.
    static void escribe(Escritura e, const fs::path& dir) {
        prueba::DialogosPrueba d;
        const auto estado = estadoDe(dir, demo::kTncCursoGrande);
        if (e == Escritura::Organizador) {
            // The run's result: the course's group subtypes in the other group.
            organizador::Resultados r;
            r.escribir = true;
            auto g = std::make_unique<dbase::Cursor>(dir, "tipgrup", dbase::OpenMode::ReadOnly);
            g->setFilter({{"TNC", std::string(demo::kTncCursoGrande)}});
            for (g->first(); !g->isEmpty() && !g->eof(); g->next()) {
                organizador::FilaTipGrupResultado f;
                f.NAlum = static_cast<int>(g->getInt("NALUM"));
                f.Grupo = otroGrupo(g->getString("GRUPO"));
                f.Opcion = g->getString("OPCION");
                f.Repite = g->getBool("REPITE");
                for (int k = 0; k < 20; ++k) {
                    f.Asig[k] = g->getString("ASIG" + std::to_string(k + 1));
                    f.Div[k] = g->getString("DIV" + std::to_string(k + 1));
                }
                r.tipGrup.push_back(f);
            }
            g.reset();
            vorazo::organizar::EscribeResultados(dir, demo::kTncCursoGrande, r);
            return;
        }
        LogicaTipos l(dir, estado, d);
        if (!l.CargarTiposCurso()) throw dbase::Error(d.errores.front());
        if (e == Escritura::Fusion) {
            {
                dbase::Cursor g(dir, "tipgrup2");
                for (g.first(); !g.isEmpty() && !g.eof(); g.next()) {
                    g.edit();
                    g.setString("GRUPO", otroGrupo(g.getString("GRUPO")));
                    g.setString("TNCG", g.getString("TNC") + g.getString("GRUPO"));
                    g.post();
                }
            }
            l.AsignarGruposAlumnos(true);
            if (!l.Cerrar()) throw dbase::Error(d.errores.front());
        }
    }

    bool falla(int n, Escritura e, const std::string& que) {
        std::cout << "FALLO en la ronda " << n << " (" << nombreDe(e) << "): " << que << "\n";
        return false;
    }

    fs::path trabajo_;
    corte::Lectores lectores_;
    fs::path programa_, sinNumerar_, cargada_;
    std::map<Escritura, std::chrono::steady_clock::duration> duracion_;
    std::map<Escritura, std::pair<std::string, std::string>> antes_, despues_;
    std::map<std::string, int> cuenta_;
};

}  // namespace

int main(int argc, char** argv) { return corte::principal<Corte>(argc, argv, "corte_tipos"); }
