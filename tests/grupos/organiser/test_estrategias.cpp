// The order in which the search tries groups, divisions, block members and
// the nodes of a level.
#include <gtest/gtest.h>

#include "curso_prueba.h"

using namespace prueba;

TEST(Estrategias, OrdenesDeUnBloque) {
  const int esperado[6][3] = {{2, 1, 0}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}};
  for (int p = 0; p < 6; ++p) {
    int orden[3];
    Organizador::Permutacion(3, p, orden);
    EXPECT_EQ(orden[0], esperado[p][0]) << p;
    EXPECT_EQ(orden[1], esperado[p][1]) << p;
    EXPECT_EQ(orden[2], esperado[p][2]) << p;
  }
  EXPECT_EQ(Organizador::Factorial(0), 1);
  EXPECT_EQ(Organizador::Factorial(13), 6227020800LL);
}

namespace {
// Three groups of 4; MUS and PLA share block 1 (2 connections), 3 divisions each.
struct Directo : ::testing::Test {
  Organizador o;
  Nivel* nivel = nullptr;
  void SetUp() override {
    Curso c(3, 4);
    c.Optativa("MUS", 3, 30, 3, 1, 2);
    c.Optativa("PLA", 3, 30, 3, 1, 2);
    c.Alumnos(6, {"MUS", "PLA"});
    Prepara(o, c);
    ASSERT_EQ(o.AsignaClav(), 1);
    nivel = o.CreaArbol(4);
    for (int i = 0; i < 3; ++i) {
      NodoArbol& n = nivel->nodos[i];
      n.Tipo = o.Claves[0].Tipo;
      n.Curso = 0;
      n.NumAlumnos = 2;
      n.Casillas[0].Asig = 0;
      n.Casillas[1].Asig = 1;
    }
  }
  void TearDown() override { o.LiberaArbol(nivel); }
};
}  // namespace

TEST_F(Directo, PrimerGrupoConSitioYDivisionesMasBajas) {
  o.EstadosCurso[0].AlumGrupo = {4, 3, 0};
  NodoArbol& n = nivel->nodos[0];
  // A group after the first opens the block only with a second connection,
  // which groups 0 and 1 do not have: only the fully relaxed rules admit it.
  EXPECT_EQ(o.ColocaDirecto(n, 0, 0, 1), -1);
  ASSERT_EQ(o.ColocaDirecto(n, 1, 1, 1), 0);
  EXPECT_EQ(n.Grupo, 2);
  EXPECT_EQ(n.Casillas[0].Div, 0);
  EXPECT_EQ(n.Casillas[1].Div, 0);
  // The member in the higher slot is tried first: PLA takes connection 0 and
  // MUS, which may not share it within the node, connection 1.
  EXPECT_EQ(n.Casillas[1].Con, 0);
  EXPECT_EQ(n.Casillas[0].Con, 1);
  EXPECT_EQ(o.EstadosCurso[0].AlumGrupo[2], 0);  // nothing applied
}

TEST_F(Directo, ReglaEstrictaAntesQueLaRelajada) {
  // MUS division 0 holds groups 0 and 1, with the block's two connections;
  // group 2 comes next.
  EstadoAsig& mus = o.EstadosAsig[0];
  mus.AlumDivGrupo[0][0] = mus.AlumDivGrupo[0][1] = 1;
  mus.AlumDiv[0] = 2;
  mus.ConDivGrupo[0][0] = 0;
  mus.ConDivGrupo[0][1] = 1;
  o.EstadosCurso[0].AlumGrupo = {4, 4, 0};
  NodoArbol& n = nivel->nodos[0];
  ASSERT_EQ(o.ColocaDirecto(n, 1, 1, 1), 0);
  EXPECT_EQ(n.Grupo, 2);
  EXPECT_EQ(n.Casillas[0].Div, 1);  // division 1 passes the strict rule; 0 only the relaxed one
  EXPECT_EQ(n.Casillas[0].Con, 1);
}

// A level whose second node fails reports failure without trying the third;
// the first stays applied until the caller undoes the level.
TEST_F(Directo, NivelQueFallaEnSuSegundoNodo) {
  Cuentas antes = Toma(o);
  nivel->nodos[1].NumAlumnos = 5;  // more than any group takes
  o.PosActual = 0;
  o.EstadoOrganizador = 0;
  o.NodosProbados = 0;
  EXPECT_EQ(o.BuscaArbol(nivel, 1, 1, 1, 0), 0);
  EXPECT_EQ(o.NodosProbados, 2);
  EXPECT_EQ(nivel->nodos[0].Grupo, 0);
  EXPECT_EQ(nivel->nodos[2].Grupo, -1);
  EXPECT_EQ(o.EstadosCurso[0].AlumGrupo[0], 2);
  o.DeshaceNivel(nivel);
  EXPECT_EQ(Toma(o), antes);
}
