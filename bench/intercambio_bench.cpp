// Measures the import from the exchange folder and the export back to it on a
// school of 5,000 students in 40 courses with 300 course subjects, next to a
// plain copy of the same files.
//
//   intercambio_bench [CARPETA_DE_TRABAJO]
#include "dbase/dbase.h"
#include "grupos/shell/capacidades.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/exportar.h"
#include "grupos/shell/importar.h"
#include "tools/demo_escuela.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

double segundosDesde(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class F>
double mide(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return segundosDesde(t0);
}

// Copies every file of the folders into `destino`, as a plain file copy would.
double copiaSimple(const std::vector<fs::path>& carpetas, const fs::path& destino, std::uintmax_t& bytes) {
    fs::remove_all(destino);
    fs::create_directories(destino);
    bytes = 0;
    return mide([&] {
        int n = 0;
        for (const auto& c : carpetas)
            for (const auto& e : fs::directory_iterator(c))
                if (e.is_regular_file()) {
                    fs::copy_file(e.path(), destino / (std::to_string(n++) + e.path().filename().string()));
                    bytes += e.file_size();
                }
    });
}

// Groups and divisions as the types step would leave them: four groups per
// course, the students spread over them, one group subtype per group.
void reparteGrupos(const fs::path& datos) {
    dbase::Cursor alum(datos, "ALUM");
    dbase::Cursor tipgrup(datos, "TIPGRUP");
    std::map<std::string, int> vistos, porCurso;
    const char* grupos[] = {"A", "B", "C", "D"};
    alum.first();
    while (!alum.eof()) {
        const std::string tnc = alum.getString("TNC");
        const char* g = grupos[porCurso[tnc]++ % 4];
        alum.edit();
        alum.setString("GRUPO", g);
        for (int i = 1; i <= 20; ++i)
            if (!alum.getString("ASIG" + std::to_string(i)).empty()) alum.setString("DIV" + std::to_string(i), g);
        alum.post();
        if (vistos[tnc + g]++ == 0) {
            tipgrup.append();
            tipgrup.setInt("N", static_cast<long long>(vistos.size()));
            tipgrup.setString("TNC", tnc);
            tipgrup.setString("GRUPO", g);
            tipgrup.setString("TNCG", tnc + g);
            tipgrup.post();
        }
        alum.next();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path raiz = argc > 1 ? fs::path(argv[1])
                                   : fs::temp_directory_path() / ("vorazo_bench_intercambio_" +
                                                                  std::to_string(::getpid()));
    const fs::path vtemp = raiz / "VTEMP";
    const fs::path datos = raiz / "programa" / "datos";
    fs::remove_all(raiz);
    fs::create_directories(datos);
    try {
        const demo::EscuelaDemo escuela = demo::escuelaGrande(40, 5000, 300);
        const double tGenera = mide([&] { demo::escribeIntercambio(escuela, vtemp); });
        std::printf("Escuela: %zu alumnos, %zu cursos, %zu filas de Asigcurt (300 asignaturas de curso), "
                    "%zu profesores; generada en %.3f s\n",
                    escuela.alumnos.size(), escuela.cursos.size(), escuela.horas.size(), escuela.profesores.size(),
                    tGenera);

        std::uintmax_t bytes = 0;
        const double tCopiaInt = copiaSimple({vtemp}, raiz / "copia1", bytes);
        std::printf("copia simple de la carpeta de intercambio (%.0f KB):      %8.3f s\n", bytes / 1024.0, tCopiaInt);

        double tCrea = 0, tTablas = 0, tCapac = 0;
        const double tImporta = mide([&] {
            tCrea = mide([&] { vorazo::CreaTablas(datos); });
            tTablas = mide([&] { vorazo::ImportaTablas(vtemp, datos); });
            tCapac = mide([&] { vorazo::CapacidadesIniciales(datos); });
        });
        std::printf("importación completa:                                    %8.3f s "
                    "(CreaTablas %.3f, tablas %.3f, capacidades %.3f)\n",
                    tImporta, tCrea, tTablas, tCapac);

        // The import as the program runs it: the exchange tables checked, the
        // folder built beside its place and swapped in, into a new folder and
        // over the one just made.
        const double tNueva = mide([&] { vorazo::ImportaCarpeta(vtemp, raiz / "importada"); });
        const double tSobre = mide([&] { vorazo::ImportaCarpeta(vtemp, raiz / "importada"); });
        std::printf("importación comprobada y en su sitio (nueva / sobre otra): %6.3f / %.3f s\n", tNueva, tSobre);

        const double tReparte = mide([&] { reparteGrupos(datos); });
        std::printf("(preparación: grupos y divisiones de los alumnos en %.3f s)\n", tReparte);

        const double tCopiaExp = copiaSimple({datos, vtemp}, raiz / "copia2", bytes);
        std::printf("copia simple de las tablas de datos e intercambio (%.0f KB): %8.3f s\n", bytes / 1024.0,
                    tCopiaExp);
        const double tExporta1 = mide([&] { vorazo::ExportaTablas(datos, vtemp); });
        std::printf("exportación completa (primera):                          %8.3f s\n", tExporta1);
        const double tExporta2 = mide([&] { vorazo::ExportaTablas(datos, vtemp); });
        std::printf("exportación completa (otra vez, sin cambios):            %8.3f s\n", tExporta2);

        // What the export wrote, so that a fast figure is not an empty one.
        std::size_t conGrupo = 0, alumnos = 0, grupos = 0;
        {
            dbase::Cursor a(vtemp, "alumnost", dbase::OpenMode::ReadOnly);
            for (a.first(); !a.isEmpty() && !a.eof(); a.next()) {
                ++alumnos;
                conGrupo += !a.getString("GRUPO").empty() && !a.getString("DIV1").empty();
            }
            dbase::Cursor g(vtemp, "grupost", dbase::OpenMode::ReadOnly);
            grupos = g.recordCount();
        }
        std::printf("comprobación: %zu de %zu alumnos de alumnost con grupo y divisiones; %zu filas en grupost\n",
                    conGrupo, alumnos, grupos);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "intercambio_bench: %s\n", e.what());
        return 1;
    }
    if (argc <= 1) fs::remove_all(raiz);
    return 0;
}
