// Makes a demo department folder for SelvarDep: the four tables with a few
// teachers (each with a full preference string), the department's subjects
// and the subjects each teacher takes, with the totals already counted.
//
//   demo_departamento DIR [--nuevo]
//
// A folder that already holds the department is left as it is (the user's
// changes survive another run of the start script) unless --nuevo is given.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "selvardep/estructura.h"
#include "selvardep/preferencias.h"
#include "selvardep/recalcula.h"
#include "selvardep/tablas.h"

namespace {

using namespace selvardep;

// A week of cells for NDIAS x NHORAS x 2, with a few marks that differ per teacher.
std::string preferencias(int nDias, int nHoras, int semilla) {
    // The string holds two cells for each hour of each day, 5 x 7 x 2 = 70 for this department.
    // Every cell starts as kDisponible, and only the marks below overwrite it.
    std::string s(static_cast<std::size_t>(nDias * nHoras * 2), kDisponible);
    for (int dia = 0; dia < nDias; ++dia) {
        for (int h = 0; h < nHoras; ++h) {
            for (int mitad = 0; mitad < 2; ++mitad) {
                // IndiceCelda places the cell from its hour and its half-day column dia * 2 +
                // mitad. Since v does not depend on mitad, both halves of a day always get the
                // same mark.
                const int i = IndiceCelda(h, dia * 2 + mitad, nHoras);
                const int v = (dia * 7 + h * 3 + semilla * 5) % 11;
                // The no-class mark wins over the others and falls on the last hour of one day per
                // teacher; seed 1 gives day 1, hour 6. Otherwise v == 0 gives kNoUsar and v of 3
                // or 7 gives kPosibleNoUsar; for seed 0, day 0, hour 0, v is 0.
                if (h == nHoras - 1 && dia == (semilla % nDias)) s[static_cast<std::size_t>(i)] = kNoHayClase;
                else if (v == 0) s[static_cast<std::size_t>(i)] = kNoUsar;
                else if (v == 3 || v == 7) s[static_cast<std::size_t>(i)] = kPosibleNoUsar;
            }
        }
    }
    return s;
}

void crea(const std::filesystem::path& dir) {
    creaTablasDepartamento(dir);
    // These must match NDIAS and NHORAS written to Depart, because the same two values size every
    // teacher's preference string.
    const int nDias = 5, nHoras = 7;
    {
        // Each cursor lives in its own block, so it goes out of scope before the next table is
        // opened.
        dbase::Cursor d(dir, "Depart");
        d.append();
        d.setString("DEPART", "Matemáticas");
        d.setInt("NDIAS", nDias);
        d.setInt("NHORAS", nHoras);
        d.setInt("USARMH", 1);
        d.post();
    }
    {
        struct Asig { const char* nombre; int grupos, horas; };
        const Asig asignaturas[] = {{"Matemáticas 1º ESO", 4, 4},  {"Matemáticas 2º ESO", 4, 4},
                                    {"Matemáticas 3º ESO", 3, 4},  {"Matemáticas 4º ESO (A)", 2, 4},
                                    {"Matemáticas 4º ESO (B)", 2, 4}, {"Matemáticas I (Bachillerato)", 2, 4},
                                    {"Estadística", 1, 2}};
        dbase::Cursor a(dir, "asigdepart");
        for (const Asig& x : asignaturas) {
            a.append();
            a.setString("ASIGTEXT", x.nombre);
            a.setInt("NGRUPOS", x.grupos);
            a.setInt("NHORAS", x.horas);
            // THORAS is the subject's total hours, e.g. 4 groups x 4 hours = 16 for the first row.
            a.setInt("THORAS", x.grupos * x.horas);
            a.post();
        }
    }
    {
        struct Prof { const char* abrev; const char* nombre; };
        const Prof profesores[] = {{"ALG", "Alonso García, Lucía"}, {"BMR", "Benítez Moreno, Ramón"},
                                   {"CPE", "Castro Peña, Elena"},   {"DRJ", "Díaz Ruiz, Jorge"}};
        dbase::Cursor p(dir, "Profe");
        int semilla = 0;
        for (const Prof& x : profesores) {
            p.append();
            p.setString("ABREV", x.abrev);
            p.setString("NOMBRE", x.nombre);
            // semilla++ gives the four teachers seeds 0 to 3, so their marks differ. divideCadena
            // splits the one string into the two fields CUAD1 and CUAD2.
            const CadenaDividida partes = divideCadena(preferencias(nDias, nHoras, semilla++));
            p.setString("CUAD1", partes.cuad1);
            p.setString("CUAD2", partes.cuad2);
            p.post();
        }
    }
    {
        struct Fila { const char* asig; int grupos; const char* prof; };
        // ASIGTEXT must spell a subject of asigdepart exactly, and PROF a teacher's ABREV, because
        // these rows link the two.
        const Fila filas[] = {{"Matemáticas 1º ESO", 2, "ALG"},  {"Matemáticas 2º ESO", 2, "ALG"},
                              {"Estadística", 1, "ALG"},         {"Matemáticas 1º ESO", 2, "BMR"},
                              {"Matemáticas 3º ESO", 3, "BMR"},  {"Matemáticas 2º ESO", 2, "CPE"},
                              {"Matemáticas 4º ESO (A)", 2, "CPE"}, {"Matemáticas I (Bachillerato)", 2, "DRJ"},
                              {"Matemáticas 4º ESO (B)", 1, "DRJ"}};
        dbase::Cursor f(dir, "AsigDeProf");
        for (const Fila& x : filas) {
            f.append();
            f.setString("ASIGTEXT", x.asig);
            f.setInt(kNGruposProf, x.grupos);
            f.setString("PROF", x.prof);
            f.post();
        }
    }
    // Runs only after all four tables are filled, so the counted totals see every row.
    recuentaTotales(buscaTablas(dir));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: demo_departamento CARPETA [--nuevo]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Any second argument other than exactly --nuevo is ignored, as is anything after it.
    const bool nuevo = argc > 2 && std::strcmp(argv[2], "--nuevo") == 0;
    try {
        std::filesystem::create_directories(dir);
        bool completo = true;
        // The folder counts as complete only when all four table files are found. If any one is
        // missing, the whole department is written again.
        for (const char* f : {kFicheroDepart, kFicheroProfes, kFicheroAsigDeProf, kFicheroAsigDepart})
            completo = completo && dbase::findFile(dir, f).has_value();
        if (completo && !nuevo) {
            std::printf("El departamento de %s ya existe; se deja como está.\n", dir.string().c_str());
            return 0;
        }
        crea(dir);
        // Called once, after every table written by crea has been filled.
        dbase::flushAll();
        std::printf("Departamento de demostración creado en %s\n", dir.string().c_str());
        return 0;
    } catch (const std::exception& e) {
        // Any error from the filesystem or the tables gives exit code 1, bad usage gives 2, and
        // success gives 0.
        std::fprintf(stderr, "demo_departamento: %s\n", e.what());
        return 1;
    }
}
