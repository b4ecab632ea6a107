// The organiser window over a course of 600 students, driven offscreen as a
// user drives it ("&Todos", then "&Salir"), against the library alone on the
// same input. Prints, per run: the run's time, the longest time the window's
// event loop went without a turn (measured with a 1 ms timer), the label
// updates per second, and the observer's calls and cost on the run's thread.
//
// Usage: QT_QPA_PLATFORM=offscreen organizar_bench [runs]
#include "dbase/dbase.h"
#include "grupos/organiser/organizar.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <random>
#include <vector>

using namespace organizador;

namespace {

class SinDialogos : public vorazo::Dialogos {
public:
    bool confirma(const std::string&) override { return false; }
    void atencion(const std::string& t) override { std::printf("aviso: %s\n", t.c_str()); }
    void mensaje(const std::string&) override {}
    std::optional<std::string> pideTexto(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void error(const std::string& t) override { std::printf("error: %s\n", t.c_str()); }
};

// 600 students in 20 groups of at most 32; eight counted optional subjects
// in three blocks (two taken of the first, one of each of the others).
DatosCurso curso(unsigned semilla, bool apretado = false) {
    // Builds the single course row "4E" with 20 groups. With `apretado` the group limit drops from
    // 32 to 30, so the 20 groups offer exactly 600 seats for the 600 students instead of 640. Each
    // NMaxAl entry is set to 1000, above the course's 600 students.
    DatosCurso d;
    FilaCurso c;
    CopiaTexto(c.Abrev, "4E");
    c.NGrup = 20;
    c.MaxAlum = apretado ? 30 : 32;
    for (int& n : c.NMaxAl) n = 1000;
    d.cursos.push_back(c);
    struct A {
        const char* asig;
        int ndiv, bloque, nasalum;
    };
    // Each entry gives the subject, its divisions, its block and how many subjects of that block a
    // student takes. Block 1 averages 600×2/3 = 400 students per subject for 14×32 = 448 seats
    // (420 when tight). Block 2 averages 300 for 320 seats (300 when tight). Block 3 averages 200
    // for 224 seats (210 when tight).
    const std::vector<A> asigs{{"FR", 14, 1, 2}, {"AL", 14, 1, 2}, {"IT", 14, 1, 2}, {"MUS", 10, 2, 1},
                               {"PL", 10, 2, 1}, {"TEC", 7, 3, 1},  {"INF", 7, 3, 1}, {"LAT", 7, 3, 1}};
    for (const A& a : asigs) {
        FilaAsigCur f;
        CopiaTexto(f.Curso, "4E");
        CopiaTexto(f.Asig, a.asig);
        f.NDiv = a.ndiv;
        f.MaxAlum = apretado ? 30 : 32;
        f.NProf = a.ndiv;
        f.BlOpt = a.bloque;
        f.NAsAlum = a.nasalum;
        for (int& n : f.NMaxAl) n = 1000;
        d.asigCurs.push_back(f);
        // Every subject goes on both the counted optional list and the non-common list.
        d.listaAsigOptCuenta.push_back(a.asig);
        d.listaAsigNoComunes.push_back(a.asig);
    }
    // The generator is seeded from `semilla`. main passes 1234 + v/2, so the run without optimos
    // and the run with optimos of each pair get the same course.
    std::mt19937 azar(semilla);
    // `v` is taken by value, so each call shuffles its own copy and keeps the first n entries: n
    // distinct subjects of that block.
    auto elige = [&](std::vector<const char*> v, int n) {
        std::shuffle(v.begin(), v.end(), azar);
        v.resize(static_cast<std::size_t>(n));
        return v;
    };
    for (int i = 0; i < 600; ++i) {
        FichaAlumno f;
        f.NumAlumnos = 1;
        CopiaTexto(f.Curso, "4E");
        f.Opcion = azar() % 2 ? 'A' : 'B';
        // `k` counts the boxes filled. Each student gets five: LEN, two of block 1, one of block 2
        // and one of block 3.
        int k = 0;
        CopiaTexto(f.Casillas[k++].Asig, "LEN");
        for (const char* a : elige({"FR", "AL", "IT"}, 2)) CopiaTexto(f.Casillas[k++].Asig, a);
        for (const char* a : elige({"MUS", "PL"}, 1)) CopiaTexto(f.Casillas[k++].Asig, a);
        for (const char* a : elige({"TEC", "INF", "LAT"}, 1)) CopiaTexto(f.Casillas[k++].Asig, a);
        d.alumnos.push_back(f);
    }
    return d;
}

// The run's notices to the window, which is made after the organiser.
struct Puente : Observador {
    // Null until main sets it after building the window. Every forwarded notice dereferences it,
    // so the organiser must not notify before that.
    Observador* destino = nullptr;
    void MuestraProgreso(int p, int l, const std::string& t) override { destino->MuestraProgreso(p, l, t); }
    void MuestraMemoria(long m) override { destino->MuestraMemoria(m); }
    void MuestraNoColocados(const std::string& t) override { destino->MuestraNoColocados(t); }
    void MuestraFin() override { destino->MuestraFin(); }
    void MemInsuf(const std::string& t) override { destino->MemInsuf(t); }
    void Aviso(const std::string& t) override { destino->Aviso(t); }
};

double segundos(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The run count comes from the first argument and is at least 1. A non-numeric argument gives
    // atoi 0 and so one run; with no argument there are 3 runs.
    const int vueltas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    vorazo::EstadoAsistente estado;
    estado.TurnoSel = "D";
    estado.NivelSel = "4ESO";
    estado.CursoSel = "A";
    SinDialogos dialogos;

    std::printf("%-4s %-8s %9s %9s %10s %10s %11s %12s %8s %8s  %s\n", "run", "optimos", "alone s", "window s",
                "maxgap ms", "gaps>50ms", "refresh/s", "obs calls", "ns/call", "obs %", "sin colocar (alone/window)");
    // Each seed is run twice: even v without optimos and odd v with them. Setting APRETADO to any
    // value selects the tight course.
    for (int v = 0; v < 2 * vueltas; ++v) {
        const DatosCurso d = curso(1234u + static_cast<unsigned>(v / 2), std::getenv("APRETADO") != nullptr);
        const bool optimos = v % 2 == 1;

        // The library alone.
        Organizador solo;
        solo.Carga(d);
        solo.CreaTipos(1);
        // Set to 0 when optimos are on and 1 otherwise, matching the checkbox the window run gets
        // below.
        solo.PrimerOptimo = optimos ? 0 : 1;
        auto t0 = std::chrono::steady_clock::now();
        solo.Organiza(Modo::Todos);
        const double tSolo = segundos(std::chrono::steady_clock::now() - t0);
        const int sinSolo = solo.SinColocar();

        // The window.
        Puente puente;
        Organizador org(&puente);
        org.Carga(d);
        org.CreaTipos(1);
        vorazo::TFormOrganizar w(nullptr, estado, org, true, dialogos);
        puente.destino = w.observador();
        w.CBOptimos->setChecked(optimos);
        w.show();
        // If the window is not exposed in time, only a warning is printed and the run goes on.
        if (!QTest::qWaitForWindowExposed(&w)) std::cerr << "aviso: la ventana no se ha mostrado a tiempo\n";

        // The observer's cost per call, alone: the search calls MuestraMemoria
        // at every step.
        double nsLlamada = 0;
        {
            // 20,000,000 direct calls with values cycling through 1000..1007 (i & 7). The cost per
            // call is seconds × 1e9 / n: for example, 0.4 s gives 20 ns per call.
            const int n = 20'000'000;
            const auto a = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) w.observador()->MuestraMemoria(1000 + (i & 7));
            nsLlamada = segundos(std::chrono::steady_clock::now() - a) * 1e9 / n;
        }
        // The counter is read after the cost loop, so those 20 million calls are subtracted from
        // the run's call count.
        const long long llamadasAntes = w.medidas().llamadas;

        QElapsedTimer reloj;
        std::vector<qint64> huecos;
        qint64 anterior = -1;
        // The probe ticks every 1 ms with a precise timer. Each tick after the first records the
        // nanoseconds since the previous one, but only while the window reports it is running. A
        // long gap means the event loop did not turn for that long.
        QTimer sonda;
        sonda.setTimerType(Qt::PreciseTimer);
        sonda.setInterval(1);
        QObject::connect(&sonda, &QTimer::timeout, [&] {
            const qint64 ahora = reloj.nsecsElapsed();
            if (anterior >= 0 && w.enMarcha()) huecos.push_back(ahora - anterior);
            anterior = ahora;
        });
        reloj.start();
        sonda.start();
        t0 = std::chrono::steady_clock::now();
        QTest::mouseClick(w.BOrganizarTodos, Qt::LeftButton);
        while (w.enMarcha()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double tVentana = segundos(std::chrono::steady_clock::now() - t0);
        sonda.stop();
        // Events left pending after the probe stops are handled before the measures are read.
        QCoreApplication::processEvents();

        const auto m = w.medidas();
        const long long llamadas = m.llamadas - llamadasAntes;
        const qint64 mayor = huecos.empty() ? 0 : *std::max_element(huecos.begin(), huecos.end());
        // Gaps count as long above 50,000,000 ns, that is 50 ms.
        const auto largos = std::count_if(huecos.begin(), huecos.end(), [](qint64 h) { return h > 50'000'000; });
        // The observer share is calls × ns per call over the window time. For example, 10,000,000
        // calls × 20 ns = 0.2 s of a 2 s run, printed as 10%.
        std::printf("%-4d %-8s %9.3f %9.3f %10.2f %10lld %11.1f %12lld %8.2f %7.2f%%  %d / %d\n", v / 2,
                    optimos ? "si" : "no", tSolo, tVentana, static_cast<double>(mayor) / 1e6,
                    static_cast<long long>(largos), static_cast<double>(m.refrescos) / tVentana, llamadas, nsLlamada,
                    100.0 * static_cast<double>(llamadas) * nsLlamada / 1e9 / tVentana, sinSolo, org.SinColocar());
        // Clicks the window's exit button before `w` and `org` go out of scope at the end of the
        // iteration.
        QTest::mouseClick(w.BSalir, Qt::LeftButton);
    }
    return 0;
}
