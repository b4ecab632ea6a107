// Tree nodes: applying and undoing placements, displaced items, node arrays.
#include <gtest/gtest.h>

#include "curso_prueba.h"

using namespace prueba;

namespace {
// Two groups; MUS (2 divisions) and PLA (2 divisions) in different blocks.
struct Arbol : ::testing::Test {
  Observa ob;
  Organizador o{&ob};
  Curso c{2};
  void SetUp() override {
    c.Optativa("MUS", 2, 30, 2, 1, 1);
    c.Optativa("PLA", 2, 30, 2, 2, 1);
  }
  void Construye() {
    Prepara(o, c);
    ASSERT_EQ(o.AsignaClav(), 1);
  }
  // A batch node of the type of entry e.
  Nivel* Lote(int e, int alumnos, int grupo, std::vector<int> divs, std::vector<int> cons) {
    Nivel* n = o.CreaArbol(2);
    NodoArbol& nodo = n->nodos[0];
    const ClaveAlumno& k = o.Claves[e];
    nodo.Tipo = k.Tipo;
    nodo.Curso = k.Curso;
    nodo.Opcion = k.Opcion;
    nodo.NumAlumnos = alumnos;
    nodo.Grupo = grupo;
    for (int j = 0; j < o.AsigsUsadas; ++j) {
      nodo.Casillas[j].Asig = k.Casillas[j].Asig;
      nodo.Casillas[j].Div = divs[j];
      nodo.Casillas[j].Con = cons[j];
    }
    return n;
  }
};

}  // namespace

TEST_F(Arbol, AplicaYQuitaDejanLasCuentas) {
  c.Alumnos(3, {"MUS", "PLA"}, 'B');
  Construye();
  Cuentas antes = Toma(o);
  Nivel* n = Lote(0, 2, 1, {1, 0}, {0, 0});
  o.AplicaNodo(n->nodos[0]);
  EXPECT_EQ(o.EstadosCurso[0].AlumGrupo[1], 2);
  EXPECT_EQ(o.EstadosCurso[0].AlumGrupoOpcion[1][1], 2);
  EXPECT_EQ(o.EstadosAsig[0].AlumDivGrupo[1][1], 2);
  EXPECT_EQ(o.EstadosAsig[0].ConDivGrupo[1][1], 0);
  EXPECT_EQ(o.EstadosAsig[1].AlumDiv[0], 2);
  EXPECT_EQ(o.SinColocar(), 1);
  o.QuitaNodo(n->nodos[0]);
  EXPECT_EQ(Toma(o), antes);  // the cell back at 0 lost its connection too
  o.LiberaArbol(n);
  o.LiberaArbol(nullptr);
  EXPECT_EQ(o.NivelesVivos, 0);
}

// Entries of one type may list their subjects in another slot order: a node
// built from one of them writes each subject into the other's own slot.
TEST_F(Arbol, CasillasEnOtroOrden) {
  c.Alumnos(1, {"PLA", "MUS"});
  c.Alumnos(1, {"MUS", "PLA"});
  Construye();
  ASSERT_EQ(o.Claves[0].Tipo, o.Claves[1].Tipo);
  ASSERT_NE(o.Claves[0].Casillas[0].Asig, o.Claves[1].Casillas[0].Asig);
  Cuentas antes = Toma(o);
  int mus = o.Claves[0].Casillas[0].Asig == 0 ? 0 : 1;  // MUS's slot in entry 0
  std::vector<int> divs = {0, 0};
  divs[mus] = 1;  // MUS division 1, PLA division 0
  Nivel* n = Lote(0, 2, 0, divs, {0, 0});
  o.AplicaNodo(n->nodos[0]);
  for (int e = 0; e < 2; ++e)
    for (int j = 0; j < 2; ++j) {
      const CasillaClave& s = o.Claves[e].Casillas[j];
      EXPECT_EQ(s.Div, s.Asig == 0 ? 1 : 0) << e << j;
    }
  EXPECT_EQ(o.EstadosAsig[0].AlumDiv[1], 2);
  EXPECT_EQ(o.EstadosAsig[1].AlumDiv[0], 2);
  o.QuitaNodo(n->nodos[0]);
  EXPECT_EQ(Toma(o), antes);
  o.LiberaArbol(n);
}

TEST_F(Arbol, DesplazadosDeTresEnTres) {
  c.Alumnos(7, {"MUS"}, 0, 0, {1}, {0});
  Construye();
  Cuentas antes = Toma(o);
  Nivel* items = o.CreaArbol(201);
  int usados = 0;
  for (int e = 0; e < o.NClaves; ++e) usados = o.AnadeDesplazado(o.Claves[e], items, 1);
  EXPECT_EQ(usados, 3);
  EXPECT_EQ(items->nodos[0].NumAlumnos, 3);
  EXPECT_EQ(items->nodos[1].NumAlumnos, 3);
  EXPECT_EQ(items->nodos[2].NumAlumnos, 1);
  EXPECT_EQ(items->nodos[0].GrupoAnt, 0);
  EXPECT_EQ(items->nodos[0].Casillas[0].DivAnt, 1);
  EXPECT_EQ(items->nodos[0].Casillas[0].ConAnt, 0);
  for (int i = 0; i < 3; ++i) o.QuitaNodoAnterior(items->nodos[i]);
  EXPECT_EQ(o.EstadosCurso[0].AlumGrupo[0], 0);
  EXPECT_EQ(o.EstadosAsig[0].ConDivGrupo[1][0], -1);
  for (int i = 0; i < 3; ++i) o.RestauraNodo(items->nodos[i]);
  EXPECT_EQ(Toma(o), antes);
  o.LiberaArbol(items);
}

// With every item of the array in use, a student no item takes stays put.
TEST_F(Arbol, MasDeDoscientosDesplazados) {
  for (int i = 1; i <= 201; ++i) c.Alumnos(1, {"MUS"}, static_cast<char>(i), 0, {0}, {0});
  Construye();
  Nivel* items = o.CreaArbol(201);
  int usados = 0;
  for (int e = 0; e < o.NClaves; ++e) usados = o.AnadeDesplazado(o.Claves[e], items, 1);
  EXPECT_EQ(usados, 200);
  EXPECT_EQ(items->nodos[199].NumAlumnos, 1);
  EXPECT_EQ(items->nodos[200].Tipo, -2);  // the end marker is untouched
  EXPECT_EQ(items->nodos[200].NumAlumnos, 0);
  o.LiberaArbol(items);
}

TEST_F(Arbol, FalloDeMemoriaAlCrearUnNivel) {
  c.Alumnos(2, {"MUS"});
  Construye();
  for (const char* lugar : {"EN CREA ARBOL 1", "EN CREA ARBOL 2"}) {
    Observa ob2;
    Organizador p(&ob2);
    Prepara(p, c);
    ASSERT_EQ(p.AsignaClav(), 1);
    p.EstadoOrganizador = 0;
    p.PosActual = 5;
    p.FallaReserva(lugar, 1);
    EXPECT_EQ(p.CreaArbol(201), nullptr);
    ASSERT_EQ(ob2.memInsuf.size(), 1u);
    EXPECT_EQ(ob2.memInsuf[0], std::string("MEMORIA INSUFICIENTE ") + lugar);
    EXPECT_EQ(p.EstadoOrganizador, 2);
    EXPECT_EQ(p.PosActual, -111);
    EXPECT_EQ(p.NivelesVivos, 0);
    Nivel* n = p.CreaArbol(300);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->nodos.size(), 201u);
    p.LiberaArbol(n);
  }
}
