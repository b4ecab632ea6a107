// Makes the demo exchange folder of a secondary school and a program folder
// holding a ready data folder of it, "escuela_demo", so that a new user can
// open that folder (or import the exchange folder) and reach step 5 at once.
//
//   demo_escuela VTEMP_DIR PROGRAM_DIR [--nuevo]
//
// An exchange folder that already holds the school's students, and a data
// folder that already exists, are left as they are (what the user did there
// survives another run of the start script) unless --nuevo is given.
#include "tools/demo_escuela.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--nuevo") != 0) || argc > 4) {
        std::fprintf(stderr, "uso: %s CARPETA_INTERCAMBIO CARPETA_PROGRAMA [--nuevo]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path vtemp = argv[1];
    const std::filesystem::path programa = argv[2];
    const bool nuevo = argc == 4;
    try {
        std::filesystem::create_directories(programa);
        if (!nuevo && dbase::tableExists(vtemp, "alumnost")) {
            std::printf("La carpeta de intercambio %s ya tiene datos; se deja como está (--nuevo la rehace).\n",
                        vtemp.string().c_str());
        } else {
            const demo::EscuelaDemo escuela = demo::escuelaDemo();
            demo::escribeIntercambio(escuela, vtemp);
            std::printf("Carpeta de intercambio %s: %zu cursos, %zu alumnos, %zu asignaturas, %zu profesores, %zu aulas.\n",
                        vtemp.string().c_str(), escuela.cursos.size(), escuela.alumnos.size(),
                        escuela.asignaturas.size(), escuela.profesores.size(), escuela.aulas.size());
        }
        const std::filesystem::path datos = programa / "escuela_demo";
        if (!nuevo && std::filesystem::exists(datos)) {
            std::printf("La carpeta de datos %s ya existe; se deja como está.\n", datos.string().c_str());
            return 0;
        }
        std::filesystem::remove_all(datos);
        demo::preparaDatosDemo(vtemp, datos);
        std::printf("Carpeta de datos %s: el curso %s con sus asignaturas preparadas.\n", datos.string().c_str(),
                    demo::kTncCursoGrande);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo_escuela: %s\n", e.what());
        return 1;
    }
}
