// What the kill tests share: a table's rows as text, and the check of a
// table's files by the engine and by the independent readers (Perl XBase's
// dbf_dump and TDbf's checker, when they are installed).
#pragma once

#include "comun/programas.h"
#include "dbase/dbase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corte {

namespace fs = std::filesystem;

// The rows of a table as text, every field, in record order.
inline std::string huella(const fs::path& dir, const std::string& tabla) {
    dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
    std::string h = std::to_string(c.recordCount()) + "\n";
    for (c.first(); !c.eof(); c.next()) {
        for (const auto& f : c.fields()) h += c.getString(f.name) + "|";
        h += "\n";
    }
    return h;
}

inline std::string lee(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline std::string comillas(const fs::path& p) {
    std::string s = "'";
    for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

class Lectores {
public:
    // `enlaces`: a work folder of its own, for the links the readers open.
    Lectores(fs::path enlaces, const fs::path& tdbfcheck) : enlaces_(std::move(enlaces)), tdbfcheck_(tdbfcheck) {
        dbfDump_ = prueba::hayPrograma("dbf_dump");
        const bool timeout = prueba::hayPrograma("timeout");
        if (!dbfDump_) faltan_.push_back("dbf_dump de Perl XBase (paquete libdbd-xbase-perl)");
        if (tdbfcheck_.empty() || !fs::exists(tdbfcheck_))
            faltan_.push_back("tdbfcheck de TDbf (" +
                              (tdbfcheck_.empty() ? std::string("no se ha indicado") : tdbfcheck_.string()) +
                              "; lo compila fpc al configurar)");
        else
            tdbf_ = timeout;
        if (!timeout) faltan_.push_back("timeout de coreutils, con el que se lanza TDbf");
    }

    // Says which readers are missing. False when the test command forbids
    // passing over a check (VORAZO_NO_SKIP) and one is missing: the run must
    // fail, naming them, rather than check less than it claims.
    bool completos() const {
        for (const auto& f : faltan_)
            std::cout << (prueba::sinOmitir() ? "FALLO: falta " : "aviso: se omite lo que falta: ") << f << "\n";
        if (faltan_.empty() || !prueba::sinOmitir()) return true;
        std::cout << "VORAZO_NO_SKIP: toda comprobación debe hacerse\n";
        return false;
    }

    // The table opens with the engine (every tag walked) and passes its
    // check, then with the other readers (each state of its files only
    // once). Empty when all is well; otherwise what failed.
    std::string comprueba(const fs::path& carpeta, const std::string& tabla) {
        try {
            dbase::checkTable(carpeta, tabla);
            dbase::Cursor c(carpeta, tabla, dbase::OpenMode::ReadOnly);
            auto tags = c.tagNames();
            tags.insert(tags.begin(), "");
            for (const auto& tag : tags) {
                c.setTag(tag);
                std::size_t filas = 0;
                for (c.first(); !c.eof(); c.next()) ++filas;
                if (filas != c.recordCount()) return tabla + ": la etiqueta " + tag + " no recorre todas las filas";
            }
        } catch (const dbase::Error& e) {
            return tabla + ": " + e.what();
        }
        fs::remove_all(enlaces_);
        fs::create_directories(enlaces_);
        std::string claveFicheros;
        for (const char* ext : {".dbf", ".mdx", ".dbt"}) {
            auto p = dbase::findFile(carpeta, tabla + ext);
            if (!p) continue;
            claveFicheros += lee(*p);
            fs::create_symlink(*p, enlaces_ / (tabla + ext));
        }
        if (!vistos_.insert(std::hash<std::string>{}(claveFicheros)).second) return {};
        const fs::path dbf = enlaces_ / (tabla + ".dbf");
        if (dbfDump_ && std::system(("dbf_dump " + comillas(dbf) + " >/dev/null 2>&1").c_str()) != 0)
            return tabla + ": dbf_dump no puede leerla";
        if (tdbf_ && std::system(("cd " + comillas(enlaces_) + " && timeout 60 " + comillas(tdbfcheck_) + " " + tabla +
                                  ".dbf >/dev/null 2>&1")
                                     .c_str()) != 0)
            return tabla + ": TDbf no puede leerla o sus búsquedas fallan";
        return {};
    }

private:
    fs::path enlaces_, tdbfcheck_;
    bool dbfDump_ = false, tdbf_ = false;
    std::vector<std::string> faltan_;
    std::set<std::size_t> vistos_;
};

// Runs `trabajo` in a child process and kills it with SIGKILL after `espera`
// microseconds (or lets it end before). Empty when the child ended by the kill
// or well; otherwise what went wrong, `que` naming the work ("la importación").
template <class F>
std::string cortaHijo(F&& trabajo, long espera, const std::string& que) {
    const pid_t hijo = ::fork();
    if (hijo < 0) return "no se puede crear el proceso";
    if (hijo == 0) {
        try {
            trabajo();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(espera));
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    if (WIFEXITED(estado) && WEXITSTATUS(estado) != 0) return que + " falló sin que se la cortara";
    return {};
}

// The whole program of a kill test: RONDAS runs of `Corte` (built on a work
// folder and TDbf's checker, with `ronda(n, azar)`, `resumen()` and
// `lectores()`) from a random origin that the command line may repeat.
// Prints "N passed, M failed"; 1 when a run failed or a reader is missing
// where nothing may be passed over.
template <class Corte>
int principal(int argc, char** argv, const char* nombre) {
    if (argc < 3) {
        std::cerr << "uso: " << nombre << " RONDAS CARPETA_DE_TRABAJO [TDBFCHECK] [ORIGEN]\n";
        return 2;
    }
    const int rondas = std::atoi(argv[1]);
    const fs::path trabajo = fs::absolute(argv[2]);
    const fs::path tdbfcheck = argc > 3 ? fs::absolute(argv[3]) : fs::path();
    const unsigned long long origen = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : std::random_device{}();
    std::cout << "origen del azar " << origen << "\n";
    std::mt19937_64 azar(origen);
    int bien = 0, mal = 0;
    try {
        Corte corte(trabajo, tdbfcheck);
        if (!corte.lectores().completos()) return 1;
        for (int n = 0; n < rondas; ++n) (corte.ronda(n, azar) ? bien : mal)++;
        corte.resumen();
    } catch (const std::exception& e) {
        std::cout << "FALLO: " << e.what() << "\n";
        ++mal;
    }
    std::cout << bien << " passed, " << mal << " failed\n";
    if (mal == 0) fs::remove_all(trabajo);
    return mal == 0 ? 0 : 1;
}

}  // namespace corte
