// Small hand-made courses for the organiser's tests, and an observer that
// records what a window would be shown.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "grupos/organiser/motor/organizador.h"

namespace prueba {

using namespace organizador;

struct Observa : Observador {
  std::vector<std::string> memInsuf, avisos, noColocados, progreso;
  int fin = 0;
  long memorias = 0;
  std::function<void()> alMostrarMemoria, alFin;
  void MuestraProgreso(int, int, const std::string& t) override { progreso.push_back(t); }
  void MuestraMemoria(long) override {
    ++memorias;
    if (alMostrarMemoria) alMostrarMemoria();
  }
  void MuestraNoColocados(const std::string& t) override { noColocados.push_back(t); }
  void MuestraFin() override {
    ++fin;
    if (alFin) alFin();
  }
  void MemInsuf(const std::string& t) override { memInsuf.push_back(t); }
  void Aviso(const std::string& t) override { avisos.push_back(t); }
};

// A course "1A" with its subjects and students. Every subject added with
// `Optativa` is counted and not common (it takes part in the placement).
struct Curso {
  DatosCurso d;

  explicit Curso(int grupos, int maxAlum = 30) {
    FilaCurso c;
    CopiaTexto(c.Abrev, "1A");
    c.NGrup = grupos;
    c.MaxAlum = maxAlum;
    d.cursos.push_back(c);
  }

  FilaAsigCur& Optativa(const std::string& codigo, int ndiv, int maxAlum, int nprof, int bloque, int nasalum) {
    FilaAsigCur a;
    CopiaTexto(a.Curso, "1A");
    CopiaTexto(a.Asig, codigo);
    a.NDiv = ndiv;
    a.MaxAlum = maxAlum;
    a.NProf = nprof;
    a.BlOpt = bloque;
    a.NAsAlum = nasalum;
    d.asigCurs.push_back(a);
    d.listaAsigOptCuenta.push_back(codigo);
    d.listaAsigNoComunes.push_back(codigo);
    FilaNomAsg n;
    CopiaTexto(n.Abrev, codigo);
    CopiaTexto(n.Nombre, "Asignatura " + codigo);
    d.nomAsgs.push_back(n);
    return d.asigCurs.back();
  }

  // n students with these subjects; a placed student gives its group and,
  // per subject, its division and connection.
  void Alumnos(int n, const std::vector<std::string>& asigs, char opcion = 0, int grupo = Ninguno,
               const std::vector<int>& divs = {}, const std::vector<int>& cons = {}) {
    for (int i = 0; i < n; ++i) {
      FichaAlumno f;
      f.NumAlumnos = 1;
      CopiaTexto(f.Curso, "1A");
      f.Grupo = static_cast<uint8_t>(grupo);
      f.Opcion = opcion;
      for (std::size_t j = 0; j < asigs.size(); ++j) {
        CopiaTexto(f.Casillas[j].Asig, asigs[j]);
        if (j < divs.size()) f.Casillas[j].Div = static_cast<uint8_t>(divs[j]);
        if (j < cons.size()) f.Casillas[j].Con = static_cast<uint8_t>(cons[j]);
      }
      d.alumnos.push_back(f);
    }
  }
};

// The run model's entries and counts (without the search's scratch matrices),
// to check that abandoned attempts are undone exactly.
struct Cuentas {
  std::vector<ClaveAlumno> claves;
  std::vector<Matriz> alumDivGrupo, conDivGrupo;
  std::vector<std::vector<int>> alumDiv;
  std::vector<EstadoCurso> cursos;
  bool operator==(const Cuentas&) const = default;
};
inline Cuentas Toma(const Organizador& o) {
  Cuentas c;
  c.claves.assign(o.Claves.begin(), o.Claves.begin() + o.NClaves);
  for (int k = 0; k < o.NAsigCurs; ++k) {
    c.alumDivGrupo.push_back(o.EstadosAsig[k].AlumDivGrupo);
    c.conDivGrupo.push_back(o.EstadosAsig[k].ConDivGrupo);
    c.alumDiv.push_back(o.EstadosAsig[k].AlumDiv);
  }
  c.cursos.assign(o.EstadosCurso.begin(), o.EstadosCurso.begin() + o.NCursos);
  return c;
}

// Loads the course and builds its types, as the organiser's entry does.
inline void Prepara(Organizador& o, const Curso& c) {
  std::string error;
  if (!o.Carga(c.d, &error)) throw std::runtime_error("no carga: " + error);
  o.CreaTipos(1);
  o.CuentaTipos();
}

// The group, then per slot "subject division connection", of every student
// row in the rebuilt results, to compare whole runs.
inline std::string Reparto(const Resultados& r) {
  std::string s;
  for (const auto& t : r.tipGrup) {
    s += std::to_string(t.NAlum) + "x" + t.Grupo + ":";
    for (int j = 0; j < NumCasillas; ++j)
      if (!t.Asig[j].empty()) s += t.Asig[j] + "/" + t.Div[j] + "/" + t.Con[j] + " ";
    s += "| ";
  }
  for (const auto& t : r.tipos)
    if (t.NAlum > 0) s += std::to_string(t.NAlum) + " sin grupo | ";
  return s;
}

}  // namespace prueba
