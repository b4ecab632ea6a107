// Measures the types window's work on a generated course of 600 students, 100
// course subjects and 30 groups, in a data folder that also holds 2,400
// students and 4,500 subtype and group-subtype rows of other courses: the
// opening (load of the working copies and first recomputation), then each
// recomputation that a command of the window runs.
//
//   tipos_bench [CARPETA_DE_TRABAJO]
#include "dbase/dbase.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"
#include "grupos/types/tipos_logica.h"
#include "tools/demo_escuela.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <ctime>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using vorazo::tipos::LineaVista;
using vorazo::tipos::LogicaTipos;

namespace {

// Processor time of the whole process in milliseconds: seconds × 1000 plus nanoseconds / 1e6. For
// example, 2 s and 500,000,000 ns give 2500 ms.
double cpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall time of f; the processor time it took goes to `cpu` (the machine may be busy with other work).
double ultimaCpu = 0;
// Runs f once and returns its wall time in ms. It leaves the processor time in the global
// `ultimaCpu`, which the next call overwrites, so main copies it right away (as `cpuApertura`
// does).
template <class F>
double ms(F&& f) {
    const double c0 = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ultimaCpu = cpuMs() - c0;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Confirms everything and never supplies text. It answers yes/no/cancel questions with
// `respuesta`, which main switches between Si and No, and sends notices and errors to standard
// error.
class SinPreguntas : public vorazo::Dialogos {
public:
    SiNoCancelar respuesta = SiNoCancelar::Si;
    bool confirma(const std::string&) override { return true; }
    void atencion(const std::string& t) override { std::fprintf(stderr, "%s\n", t.c_str()); }
    void mensaje(const std::string&) override {}
    std::optional<std::string> pideTexto(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void error(const std::string& t) override { std::fprintf(stderr, "ERROR: %s\n", t.c_str()); }
    SiNoCancelar preguntaSiNoCancelar(const std::string&) override { return respuesta; }
};

// The course key is shared by the course row, its 100 subjects, its 600 students and the state's
// TNCSel.
const char* const kTnc = "MBEN1";
// Thirty one-character group names, one for each of the course's 30 groups.
const char* const kGrupos = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

// "B" followed by the index in three zero-padded digits: 7 gives "B007", 95 gives "B095"; the
// 8-byte buffer holds the result.
std::string asig(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "B%03d", i);
    return b;
}

// 8 common subjects, 10 itineraries of 8 subjects, two blocks of 6: 100 subjects.
void llenaCarpeta(const fs::path& dir) {
    vorazo::CreaTablas(dir);
    demo::Azar azar(600);
    {
        dbase::Cursor c(dir, "cursos");
        c.append();
        c.setString("TURNO", "M");
        c.setString("NIVEL", "BEN");
        c.setString("CURSO", "1");
        c.setString("TNC", kTnc);
        c.setInt("NGRUP", 30);
        c.setInt("MAXALUM", 30);
        c.post();
    }
    {
        dbase::Cursor c(dir, "asigcur");
        for (int i = 0; i < 100; ++i) {
            c.append();
            c.setInt("N", i + 1);
            c.setString("TNC", kTnc);
            c.setString("ASIG", asig(i));
            c.setDouble("HORAS", 1 + i % 4);
            c.setBool("CUENTA", true);
            // TIPO is 2 for the first eight (common) subjects and 1 for the rest.
            c.setInt("TIPO", i < 8 ? 2 : 1);
            c.setInt("NDIV", 4);
            c.setInt("MAXALUM", 30);
            c.setInt("NPROF", 4);
            // Common subjects get block 0. Subjects 8..87 fall in blocks 1..10, eight each (i=8
            // gives 1, i=87 gives 1 + 79/8 = 10). Subjects 88..93 form block 11 and 94..99 block
            // 12.
            c.setInt("BLOPT", i < 88 ? (i < 8 ? 0 : 1 + (i - 8) / 8) : (i < 94 ? 11 : 12));
            c.setInt("NASALUM", 1);
            c.post();
        }
    }
    {
        dbase::Cursor c(dir, "alum");
        int n = 0;
        // Appends one student numbered consecutively, with file number 500000 + n, a random name
        // and option, and a 6-in-100 chance of repeating. Its subjects fill ASIG1 onwards in list
        // order.
        auto alumno = [&](const std::string& tnc, const std::vector<std::string>& asigs, bool anular) {
            c.append();
            c.setInt("N", ++n);
            c.setString("EXPED", std::to_string(500000 + n));
            c.setString("NOMBRE", demo::detalle::nombreAlumno(azar));
            c.setString("TNC", tnc);
            c.setString("OPCION", azar.entre(0, 1) ? "A" : "B");
            c.setBool("REPITE", azar.entre(1, 100) <= 6);
            c.setBool("ANULAR", anular);
            for (std::size_t k = 0; k < asigs.size(); ++k) c.setString("ASIG" + std::to_string(k + 1), asigs[k]);
            c.post();
        };
        // Of 3000 rows, those with i % 5 == 0 are the 600 course students. The other 2400 go to
        // TOTRO0..TOTRO7, interleaved in stored order.
        for (int i = 0; i < 3000; ++i) {
            if (i % 5 != 0) {  // the other courses' students, mixed in stored order
                alumno("TOTRO" + std::to_string(i % 8), {"X1", "X2", "X3"}, false);
                continue;
            }
            std::vector<std::string> a;
            for (int k = 0; k < 8; ++k) a.push_back(asig(k));
            const int itinerario = azar.entre(0, 9);
            // Eighteen subjects per student: the eight common ones, the eight of one itinerary
            // (itinerary 3 gives B032..B039), then one of B088..B093 and one of B094..B099.
            for (int k = 0; k < 8; ++k) a.push_back(asig(8 + itinerario * 8 + k));
            a.push_back(asig(88 + azar.entre(0, 5)));
            a.push_back(asig(94 + azar.entre(0, 5)));
            alumno(kTnc, a, azar.entre(1, 100) <= 2);
        }
    }
    {
        // 1500 subtypes numbered 1..1500 and 3000 group subtypes numbered 1501..4500, all on the
        // other courses and all in group A.
        dbase::Cursor t(dir, "tipos");
        for (int i = 0; i < 1500; ++i) {
            t.append();
            t.setInt("N", i + 1);
            t.setInt("NALUM", 1 + i % 7);
            t.setString("TNC", "TOTRO" + std::to_string(i % 8));
            t.setString("ASIG1", "X1");
            t.post();
        }
        dbase::Cursor g(dir, "tipgrup");
        for (int i = 0; i < 3000; ++i) {
            const std::string tnc = "TOTRO" + std::to_string(i % 8);
            g.append();
            g.setInt("N", 1501 + i);
            g.setInt("NALUM", 1 + i % 5);
            g.setString("TNC", tnc);
            g.setString("GRUPO", "A");
            g.setString("TNCG", tnc + "A");
            g.setString("ASIG1", "X1");
            g.setString("DIV1", "A");
            g.post();
        }
    }
}

// The course classified and about half of each subtype placed in a group, with
// divisions and connections on the block subjects; then merged into the masters.
void colocaMitad(const fs::path& dir, const vorazo::EstadoAsistente& estado, SinPreguntas& dialogos) {
    // ClasificarAlumnos runs before tipos2 is read, so the loop below walks the course's fresh
    // subtypes. Cerrar at the end writes the edited working tables back.
    LogicaTipos l(dir, estado, dialogos);
    l.Abrir();
    l.ClasificarAlumnos();
    dbase::Cursor t(dir, "tipos2");
    dbase::Cursor g(dir, "tipgrup2");
    // New group-subtype numbers start at 20001, clear of the 1..4500 already stored.
    int n = 20000;
    for (t.first(); !t.isEmpty() && !t.eof(); t.next()) {
        const long long nalum = t.getInt("NALUM");
        // Subtypes of one student are left alone. Otherwise the floor of half moves to a group and
        // the rest stays: 5 students give 2 placed and 3 left.
        if (nalum < 2) continue;
        // The group is picked by N × 7 mod 30: N = 10 gives 70 mod 30 = 10, group 'K'.
        const std::string grupo(1, kGrupos[(t.getInt("N") * 7) % 30]);
        g.append();
        g.setInt("N", ++n);
        g.setInt("NALUM", nalum / 2);
        g.setString("TNC", kTnc);
        g.setString("GRUPO", grupo);
        g.setString("TNCG", std::string(kTnc) + grupo);
        g.setString("OPCION", t.getString("OPCION"));
        g.setBool("REPITE", t.getBool("REPITE"));
        // For each filled subject slot, the division letter is "ABCD"[k % 4] (slot 1 gets 'B',
        // slot 4 gets 'A'). Slots 17..20, the two block subjects among them, also get connection
        // numbers 1..4.
        for (int k = 1; k <= 20; ++k) {
            const std::string a = t.getString("ASIG" + std::to_string(k));
            if (a.empty()) continue;
            g.setString("ASIG" + std::to_string(k), a);
            g.setString("DIV" + std::to_string(k), std::string(1, "ABCD"[k % 4]));
            if (k > 16) g.setString("CON" + std::to_string(k), std::to_string(k - 16));
        }
        g.post();
        // The subtype keeps what was not moved, so the students are split between the two tables
        // rather than counted twice.
        t.edit();
        t.setInt("NALUM", nalum - nalum / 2);
        t.post();
    }
    l.Cerrar();
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the folder goes in the temporary directory under the process id and is
    // removed at the end. With one it is kept. The data folder is cleared before it is filled, and
    // an exception leaves it in place.
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("tipos_bench_" + std::to_string(::getpid()));
    const fs::path dir = base / "datos";
    fs::remove_all(dir);
    fs::create_directories(dir);
    try {
        vorazo::EstadoAsistente estado;
        estado.DirDatos = dir;
        estado.TurnoSel = "M";
        estado.NivelSel = "BEN";
        estado.CursoSel = "1";
        estado.TNCSel = kTnc;
        SinPreguntas dialogos;
        llenaCarpeta(dir);
        colocaMitad(dir, estado, dialogos);

        if (std::getenv("TIPOS_DETALLE")) {
            // The load alone, on a copy of the folder as the merge left it.
            const fs::path copia = base / "copia";
            fs::remove_all(copia);
            fs::copy(dir, copia);
            vorazo::EstadoAsistente e2;
            e2.DirDatos = copia;
            e2.TNCSel = estado.TNCSel;
            LogicaTipos c(copia, e2, dialogos);
            const double renumerando = ms([&] { c.CargarTiposCurso(); });
            std::printf("    CargarTiposCurso     %7.1f ms, %.1f ms de procesador (renumerando)\n", renumerando, ultimaCpu);
            const double igual = ms([&] { c.CargarTiposCurso(); });
            std::printf("    CargarTiposCurso     %7.1f ms, %.1f ms de procesador (sin cambios)\n", igual, ultimaCpu);
        }
        LogicaTipos l(dir, estado, dialogos);
        const double apertura = ms([&] { l.Abrir(); });
        const double cpuApertura = ultimaCpu;
        std::size_t subtipos = 0, grupos = 0;
        {
            subtipos = dbase::Cursor(dir, "tipos2", dbase::OpenMode::ReadOnly).recordCount();
            grupos = dbase::Cursor(dir, "tipgrup2", dbase::OpenMode::ReadOnly).recordCount();
        }
        std::printf("Curso de 600 alumnos, 100 asignaturas, 30 grupos: %zu subtipos, %zu subtipos en grupos\n",
                    subtipos, grupos);
        std::printf("  apertura (carga y primer recálculo)        %7.1f ms  (objetivo < 150 ms; %.1f ms de procesador)\n",
                    apertura, cpuApertura);
        // Group A is the group every group-scoped call below works on.
        const std::optional<std::string> grupo = std::string("A");
        std::printf("  casilla \"Mostrar comunes\"                  %7.1f ms  (objetivo < 50 ms)\n",
                    ms([&] { l.CambiarCasillas({true, false, false}, grupo); }));
        std::printf("  casilla \"OPCION\"                           %7.1f ms\n",
                    ms([&] { l.CambiarCasillas({true, true, false}, grupo); }));
        // Twice times the chain of five recalculations run after a move, to show a first and a
        // repeated pass.
        for (int i = 0; i < 2; ++i)
            std::printf("  recálculo tras un traslado                 %7.1f ms\n", ms([&] {
                            l.CalcularCadenasTipos();
                            l.AsignarGruposAlumnos(true);
                            l.RellenarSGTipos();
                            l.RellenarSGTipGrup(grupo);
                            l.CalcularConexiones();
                        }));
        if (std::getenv("TIPOS_DETALLE")) {
            std::printf("    CalcularCadenasTipos %7.1f\n", ms([&] { l.CalcularCadenasTipos(); }));
            std::printf("    AsignarGruposAlumnos %7.1f\n", ms([&] { l.AsignarGruposAlumnos(true); }));
            std::printf("    RellenarSGTipos      %7.1f\n", ms([&] { l.RellenarSGTipos(); }));
            std::printf("    RellenarSGTipGrup    %7.1f\n", ms([&] { l.RellenarSGTipGrup(grupo); }));
            std::printf("    CalcularConexiones   %7.1f\n", ms([&] { l.CalcularConexiones(); }));
            dialogos.respuesta = vorazo::Dialogos::SiNoCancelar::No;
            std::printf("    ClasificarAlumnos No %7.1f\n", ms([&] { l.ClasificarAlumnos(); }));
            std::printf("    CalcularCadenasTipos %7.1f\n", ms([&] { l.CalcularCadenasTipos(); }));
            std::printf("    AsignarGruposAlumnos %7.1f\n", ms([&] { l.AsignarGruposAlumnos(true); }));
        }
        std::printf("  clic en el grupo A (resumen y alumnos)     %7.1f ms\n", ms([&] {
                        l.RellenarSGTipGrup(grupo);
                        l.ListarAlumnosGrupo(LineaVista{true, 0, "A", "", false});
                    }));
        std::printf("  clic en un tipo (alumnos)                  %7.1f ms\n",
                    ms([&] { l.ListarAlumnosTipo(LineaVista{true, 10000, "", "A", false}); }));
        // CalcularTipos is timed once with the question answered No and once answered Yes, through
        // `preguntaSiNoCancelar`.
        dialogos.respuesta = vorazo::Dialogos::SiNoCancelar::No;
        std::printf("  \"Calcular Tipos\" respondiendo No          %7.1f ms\n",
                    ms([&] { l.CalcularTipos(grupo); }));
        dialogos.respuesta = vorazo::Dialogos::SiNoCancelar::Si;
        std::printf("  \"Calcular Tipos\" respondiendo Sí          %7.1f ms\n",
                    ms([&] { l.CalcularTipos(grupo); }));
        // Cerrar is timed last, as the merge of the working tables into TIPOS and TIPGRUP.
        std::printf("  cierre (fusión en TIPOS y TIPGRUP)         %7.1f ms\n", ms([&] { l.Cerrar(); }));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tipos_bench: %s\n", e.what());
        return 1;
    }
    if (argc <= 1) fs::remove_all(base);
    return 0;
}
