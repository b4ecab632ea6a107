// The real import killed at random moments, then the folder opened again.
//
//   corte_importacion RUNS WORK [TDBFCHECK] [ORIGEN]
//
// Each run starts the import of the demo school in a child process, into the
// existing folder "Datos" (even runs) or into a new folder (odd runs), and
// kills it with SIGKILL after a random delay within the length of the
// quickest whole import seen, twice over (a child starts slower). The next opening then finishes or undoes what was left (the listing
// of the program folder and the clean-up of the chosen folder), and:
// - "Datos" is there, and each of its tables holds either its rows from before
//   the import or those a whole import gives; a new folder is either absent
//   or complete;
// - no work folder and no temporary file of the engine is left;
// - every table opens with the engine (every tag walked) and passes its check,
//   and with the independent readers: Perl XBase's dbf_dump and TDbf
//   (TDBFCHECK, compiled by the compatibility check) when they are installed;
// - the folder can then be chosen as a data folder.
// A few dozen runs belong to the test suite; run it with a larger RUNS for a
// longer search; ORIGEN, the number the random delays start from (printed by
// every run), repeats a run. Prints "N passed, M failed"; exit 1 when a run failed.
#include "corte_comun.h"
#include "dbase/dbase.h"
#include "grupos/shell/carpetas.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/datos_logica.h"
#include "grupos/shell/importar.h"
#include "grupos/servicios/reemplazo.h"
#include "tools/demo_escuela.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Answers every question with yes; the import asks nothing further.
class SiATodo : public vorazo::Dialogos {
public:
    bool confirma(const std::string&) override { return true; }
    void atencion(const std::string& t) override { avisos.push_back(t); }
    void mensaje(const std::string&) override {}
    std::optional<std::string> pideTexto(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void error(const std::string& t) override { avisos.push_back(t); }
    std::vector<std::string> avisos;
};

using corte::huella;

std::map<std::string, std::string> huellas(const fs::path& dir) {
    std::map<std::string, std::string> r;
    for (const auto& t : vorazo::catalogo()) r[t.base] = huella(dir, t.base);
    return r;
}

class Corte {
public:
    Corte(fs::path trabajo, const fs::path& tdbfcheck)
        : trabajo_(std::move(trabajo)), lectores_(trabajo_ / "enlaces", tdbfcheck) {
        fs::remove_all(trabajo_);
        vtemp_ = trabajo_ / "VTEMP";
        programa_ = trabajo_ / "programa";
        fs::create_directories(programa_);
        demo::escribeIntercambio(demo::escuelaDemo(), vtemp_);
        ::setenv("VORAZO_VTEMP", vtemp_.c_str(), 1);

        // What a whole import gives, and how long it takes.
        const auto t0 = std::chrono::steady_clock::now();
        vorazo::ImportaCarpeta(vtemp_, trabajo_ / "referencia");
        duracion_ = std::chrono::steady_clock::now() - t0;
        despues_ = huellas(trabajo_ / "referencia");
    }

    // "Datos" as it is before each run: imported, then a row more in every table.
    void preparaDatos() {
        const fs::path datos = programa_ / "Datos";
        fs::remove_all(datos);
        const auto t0 = std::chrono::steady_clock::now();
        vorazo::ImportaCarpeta(vtemp_, datos);
        duracion_ = std::min(duracion_, std::chrono::steady_clock::now() - t0);
        for (const auto& t : vorazo::catalogo()) {
            dbase::Cursor c(datos, t.base);
            c.append();
            c.setInt(t.base == "conex" ? "NCON" : "N", 999);
            c.post();
        }
        antes_ = huellas(datos);
    }

    bool ronda(int n, std::mt19937_64& azar) {
        const bool existente = n % 2 == 0;
        const std::string nombre = existente ? "Datos" : "Nueva" + std::to_string(n);
        const fs::path carpeta = programa_ / nombre;
        if (existente) preparaDatos();
        const auto total = std::chrono::duration_cast<std::chrono::microseconds>(duracion_).count();
        const long espera = std::uniform_int_distribution<long>(0, static_cast<long>(total * 2))(azar);

        if (const std::string mal = corte::cortaHijo([&] { vorazo::ImportaCarpeta(vtemp_, carpeta); }, espera, "la importación");
            !mal.empty())
            return falla(n, mal);

        // The next opening.
        const auto lista = vorazo::ListaCarpetasDatos(programa_);
        vorazo::RecuperaCarpetas(programa_, carpeta);
        for (const auto& e : fs::directory_iterator(programa_)) {
            const std::string x = e.path().filename().string();
            if (!x.empty() && x[0] == '.') return falla(n, "queda la carpeta de trabajo " + x);
        }
        const bool esta = fs::is_directory(carpeta);
        if (esta != (std::find(lista.begin(), lista.end(), nombre) != lista.end()))
            return falla(n, "la lista de carpetas no coincide con el disco");
        if (!esta) {
            if (existente) return falla(n, "la carpeta Datos ha desaparecido");
            ++cuenta_["carpeta nueva ausente"];
            return true;  // a new folder cut before it was complete: absent
        }
        for (const auto& e : fs::directory_iterator(carpeta))
            if (e.path().filename().string().find(".tmp") != std::string::npos)
                return falla(n, "queda el fichero temporal " + e.path().filename().string());
        for (const auto& t : vorazo::catalogo()) {
            std::string h;
            try {
                h = huella(carpeta, t.base);
            } catch (const dbase::Error& e) {
                return falla(n, t.base + ": " + e.what());
            }
            const bool comoDespues = h == despues_.at(t.base);
            const bool comoAntes = existente && h == antes_.at(t.base);
            if (!comoDespues && !comoAntes) return falla(n, "la tabla " + t.base + " no está ni como antes ni como después");
        }
        if (!compruebaTablas(n, carpeta)) return false;
        ++cuenta_[!existente ? "carpeta nueva completa" : huellas(carpeta) == antes_ ? "Datos como antes" : "Datos como después"];
        vorazo::EstadoAsistente estado2;
        estado2.DirPrograma = programa_;
        SiATodo d;
        try {
            if (!vorazo::SeleccionaDatos(estado2, d, nombre)) return falla(n, "la carpeta no se puede elegir");
        } catch (const dbase::Error& e) {
            return falla(n, std::string("al elegir la carpeta: ") + e.what());
        }
        if (!existente) fs::remove_all(carpeta);
        return true;
    }

    bool compruebaTablas(int n, const fs::path& carpeta) {
        for (const auto& t : vorazo::catalogo())
            if (const std::string e = lectores_.comprueba(carpeta, t.base); !e.empty()) return falla(n, e);
        return true;
    }

    void resumen() const {
        for (const auto& [que, veces] : cuenta_) std::cout << "  " << que << ": " << veces << "\n";
    }

    const corte::Lectores& lectores() const { return lectores_; }

private:
    bool falla(int n, const std::string& que) {
        std::cout << "FALLO en la ronda " << n << ": " << que << "\n";
        return false;
    }

    fs::path trabajo_;
    corte::Lectores lectores_;
    fs::path vtemp_, programa_;
    std::chrono::steady_clock::duration duracion_{};
    std::map<std::string, std::string> antes_, despues_;
    std::map<std::string, int> cuenta_;
};

}  // namespace

int main(int argc, char** argv) { return corte::principal<Corte>(argc, argv, "corte_importacion"); }
