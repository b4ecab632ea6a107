// The automatic organiser on generated courses: a typical one (200 students,
// 8 groups, 12 optional subjects in 3 blocks) and one at the limits of the
// fixed tables (600 students, 30 groups, 100 subjects), mode "todos", with
// and without "Intentar números óptimos". Prints each run's time, the tree
// nodes tried, the students left without a group, and what the observer's
// calls cost with a window that does nothing.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "grupos/organiser/motor/organizador.h"

using namespace organizador;
using Reloj = std::chrono::steady_clock;

namespace {

// A small fixed generator, so every run sees the same course.
struct Azar {
  unsigned long long x;
  int operator()(int n) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((x >> 33) % static_cast<unsigned long long>(n));
  }
};

// Each student takes one subject of each of `porAlumno` blocks; blocks and
// subjects within a block are chosen with a bias, as option lists are.
DatosCurso Genera(int alumnos, int grupos, int bloques, int porBloque, int porAlumno, unsigned long long inicio) {
  DatosCurso d;
  FilaCurso c;
  CopiaTexto(c.Abrev, "4E");
  c.NGrup = grupos;
  c.MaxAlum = (alumnos + grupos - 1) / grupos + 2;
  d.cursos.push_back(c);
  Azar azar{inicio};
  std::vector<std::vector<int>> elige(alumnos);
  std::vector<int> cuenta(bloques * porBloque, 0);
  for (int a = 0; a < alumnos; ++a) {
    int primero = azar(bloques);
    for (int b = 0; b < porAlumno; ++b) {
      int bloque = (primero + b) % bloques;
      int s = azar(porBloque);
      if (azar(3) == 0) s = 0;  // the favourite of each block
      elige[a].push_back(bloque * porBloque + s);
      ++cuenta[bloque * porBloque + s];
    }
  }
  for (int b = 0; b < bloques; ++b)
    for (int s = 0; s < porBloque; ++s) {
      int k = b * porBloque + s;
      std::string codigo = "A" + std::to_string(k);
      FilaAsigCur f;
      CopiaTexto(f.Curso, "4E");
      CopiaTexto(f.Asig, codigo);
      f.NDiv = cuenta[k] / 24 + 1;
      f.MaxAlum = 30;
      f.NProf = f.NDiv;
      f.BlOpt = b + 1;
      f.NAsAlum = 1;
      d.asigCurs.push_back(f);
      FilaNomAsg n;
      CopiaTexto(n.Abrev, codigo);
      d.nomAsgs.push_back(n);
      if (cuenta[k] > 0) d.listaAsigOptCuenta.push_back(codigo);
      d.listaAsigNoComunes.push_back(codigo);
    }
  for (int a = 0; a < alumnos; ++a) {
    FichaAlumno f;
    f.NumAlumnos = 1;
    CopiaTexto(f.Curso, "4E");
    f.Opcion = azar(4) == 0 ? 'B' : 'A';
    for (std::size_t j = 0; j < elige[a].size(); ++j)
      CopiaTexto(f.Casillas[j].Asig, "A" + std::to_string(elige[a][j]));
    d.alumnos.push_back(f);
  }
  return d;
}

struct Cuenta : Observador {
  long llamadas = 0;
  void MuestraProgreso(int, int, const std::string&) override { ++llamadas; }
  void MuestraMemoria(long) override { ++llamadas; }
};

// What the window will do: look at the clock every 256 calls (reading it is
// not free) and repaint and turn the event loop at most every 50 ms.
struct Ventana : Observador {
  Reloj::time_point ultimo = Reloj::now();
  long repintados = 0;
  unsigned llamadas = 0;
  void MuestraMemoria(long) override {
    if (++llamadas % 256 != 0) return;
    auto ahora = Reloj::now();
    if (ahora - ultimo > std::chrono::milliseconds(50)) {
      ultimo = ahora;
      ++repintados;
    }
  }
};

double Segundos(Reloj::time_point desde) { return std::chrono::duration<double>(Reloj::now() - desde).count(); }

struct Medida {
  double segundos;
  long long nodos;
  int sinGrupo;
};

Medida Corre(const DatosCurso& d, int primerOptimo, Observador* obs) {
  Organizador o(obs);
  std::string error;
  if (!o.Carga(d, &error)) {
    std::printf("no carga: %s\n", error.c_str());
    return {};
  }
  o.CreaTipos(1);
  o.CuentaTipos();
  o.PrimerOptimo = primerOptimo;
  auto t = Reloj::now();
  o.Organiza(Modo::Todos);
  Resultados r = o.GrabaResultados();
  double s = Segundos(t);
  int sin = 0;
  for (const auto& f : r.tipos) sin += f.NAlum;
  return {s, o.NodosProbados, sin};
}

// The cost of n calls of a window that does nothing, through the interface.
double CosteLlamadas(Observador* obs, long n) {
  Observador* volatile opaco = obs;  // no devirtualising: a real window is called through the interface
  auto t = Reloj::now();
  for (long i = 0; i < n; ++i) opaco->MuestraMemoria(i);
  return Segundos(t);
}

}  // namespace

int main() {
  struct Caso {
    const char* nombre;
    DatosCurso d;
  } casos[] = {
      {"típico (200 alumnos, 8 grupos, 12 optativas en 3 bloques)", Genera(200, 8, 3, 4, 3, 17)},
      {"límites (600 alumnos, 30 grupos, 100 asignaturas)", Genera(600, 30, 20, 5, 5, 29)},
  };
  for (auto& caso : casos) {
    std::printf("%s\n", caso.nombre);
    {
      // What the organiser's entry does before its window opens.
      Organizador o;
      auto t = Reloj::now();
      o.Carga(caso.d);
      o.CreaTipos(1);
      std::printf("  carga y tipos: %.3f s (%d tipos)\n", Segundos(t), o.CuentaTipos());
    }
    for (int primer : {1, 0}) {
      const int veces = 3;
      double mejor = 1e9;
      Medida m{};
      for (int i = 0; i < veces; ++i) {
        Observador nada;
        m = Corre(caso.d, primer, &nada);
        if (m.segundos < mejor) mejor = m.segundos;
      }
      Cuenta cuenta;
      Corre(caso.d, primer, &cuenta);
      Observador nada;
      double llamadas = CosteLlamadas(&nada, cuenta.llamadas);
      double conVentana = 1e9;
      for (int i = 0; i < veces; ++i) {
        Ventana ventana;
        double s = Corre(caso.d, primer, &ventana).segundos;
        if (s < conVentana) conVentana = s;
      }
      std::printf("  %-28s %.3f s  nodos %lld  sin grupo %d  llamadas %ld (%.2f %% del tiempo)  con reloj %.3f s\n",
                  primer == 0 ? "\"Intentar números óptimos\":" : "sin números óptimos:", mejor, m.nodos, m.sinGrupo,
                  cuenta.llamadas, 100.0 * llamadas / mejor, conVentana);
    }
  }
  return 0;
}
