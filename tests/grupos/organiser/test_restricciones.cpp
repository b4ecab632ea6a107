// The placement checks, on a run model whose counts the tests set by hand.
#include <gtest/gtest.h>

#include "curso_prueba.h"

using namespace prueba;

namespace {
// 3 groups of at most 10 (group 1 at most 8); subjects MUS (3 divisions of 9,
// block 1 with 2 connections), PLA (block 1), FRA (block 2, 1 connection).
struct Restricciones : ::testing::Test {
  Organizador o;
  void SetUp() override {
    Curso c(3, 10);
    c.d.cursos[0].NMaxAl[1] = 8;
    c.d.cursos[0].NMaxAl[2] = 0;
    c.Optativa("MUS", 3, 9, 3, 1, 2);
    c.Optativa("PLA", 2, 9, 2, 1, 2);
    c.Optativa("FRA", 2, 9, 2, 2, 1);
    c.Alumnos(6, {"MUS", "FRA"});
    c.Alumnos(6, {"PLA", "FRA"});
    Prepara(o, c);
    ASSERT_EQ(o.AsignaClav(), 1);
  }
  void Pon(int s, int d, int g, int alumnos, int con = -1) {
    EstadoAsig& ea = o.EstadosAsig[s];
    ea.AlumDivGrupo[d][g] += alumnos;
    ea.AlumDiv[d] += alumnos;
    ea.ConDivGrupo[d][g] = con;
    ea.ConTanteo[d][g] = con;
  }
};
}  // namespace

TEST_F(Restricciones, Capacidades) {
  EXPECT_EQ(o.EstadosCurso[0].Optimo, 4);  // 12 students, 3 groups
  o.EstadosCurso[0].AlumGrupo = {7, 5, 0};
  EXPECT_EQ(o.CabeEnGrupo(0, 0, 1, 3), 1);  // load 10 = capacity fits
  EXPECT_EQ(o.CabeEnGrupo(0, 0, 1, 4), 0);
  EXPECT_EQ(o.CabeEnGrupo(0, 1, 1, 3), 1);  // 8 of its own
  EXPECT_EQ(o.CabeEnGrupo(0, 1, 1, 4), 0);
  EXPECT_EQ(o.CabeEnGrupo(0, 2, 1, 10), 1);  // 0 means none: the course's 10
  EXPECT_EQ(o.CabeEnGrupo(0, 2, 0, 5), 0);   // beyond the optimum of 4
  EXPECT_EQ(o.CabeEnGrupo(0, 2, 0, 4), 1);
  EXPECT_EQ(o.CabeEnGrupo(0, 3, 1, 1), 0);   // no such group
  Pon(0, 1, 0, 8);
  EXPECT_EQ(o.CabeEnDivision(0, 1, 0, 1, 1), 1);
  EXPECT_EQ(o.CabeEnDivision(0, 1, 0, 1, 2), 0);
  EXPECT_EQ(o.CabeEnDivision(0, 0, 0, 0, 3), 0);  // MUS optimum 2
}

TEST_F(Restricciones, GruposYDivisiones) {
  Pon(0, 0, 0, 2);
  Pon(0, 0, 1, 1);
  EXPECT_EQ(o.DivisionAdmiteGrupo(0, 0, 2, 0), 0);
  EXPECT_EQ(o.DivisionAdmiteGrupo(0, 0, 2, 1), 1);
  EXPECT_EQ(o.DivisionAdmiteGrupo(0, 0, 1, 0), 1);
  EXPECT_EQ(o.DivisionAdmiteGrupo(0, 1, 2, 0), 1);  // empty division
  // Group 2 sits in MUS's no-division row: it uses a division already.
  Pon(0, 3, 2, 1);
  EXPECT_EQ(o.UnaDivisionPorGrupo(0, 1, 2, 0), 0);
  EXPECT_EQ(o.UnaDivisionPorGrupo(0, 1, 2, 1), 1);
  EXPECT_EQ(o.UnaDivisionPorGrupo(0, 0, 0, 0), 1);
  EXPECT_EQ(o.UnaDivisionPorGrupo(0, 1, 0, 0), 0);
  // Group 0 is in MUS; once it is in PLA too, MUS takes it only in division 0.
  EXPECT_EQ(o.BloqueCoherente(0, 1, 0, 0, 0, 0), 1);
  Pon(1, 0, 0, 1);
  EXPECT_EQ(o.BloqueCoherente(0, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(o.BloqueCoherente(0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(o.BloqueCoherente(0, 1, 0, 1, 1, 1), 1);
}

TEST_F(Restricciones, LetrasDeOpcion) {
  auto& opc = o.EstadosCurso[0].AlumGrupoOpcion;
  opc[0][1] = 3;  // "B" in group 0
  struct Caso {
    int g;
    char letra;
    int separar, ro, respuesta;
  } casos[] = {
      {0, 'C', 1, 1, 0}, {0, 'B', 1, 1, 1}, {0, 0, 1, 1, 1},   {0, 'K', 1, 1, 1},
      {1, 'C', 1, 1, 1}, {0, 'C', 0, 0, 0}, {0, 'C', 0, 1, 1},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(o.OpcionAdmitida(0, c.g, c.letra, c.separar, c.ro), c.respuesta) << c.g << c.letra << c.separar << c.ro;
}

TEST_F(Restricciones, Conexiones) {
  // MUS: NAsAlum 2, 3 divisions. Group 0 takes anything.
  EXPECT_EQ(o.ConexionAdmitida(0, 0, 0, 1, 0, 0, 0), 1);
  Pon(0, 0, 0, 2, 0);
  EXPECT_EQ(o.ConexionAdmitida(0, 1, 1, 0, 0, 0, 0), 0);  // group 1 must bring a new one
  EXPECT_EQ(o.ConexionAdmitida(0, 1, 1, 1, 0, 0, 0), 1);
  Pon(0, 1, 1, 2, 1);
  EXPECT_EQ(o.ConexionAdmitida(0, 2, 2, 2, 0, 0, 0), 0);  // and group 2 reuse one of two
  EXPECT_EQ(o.ConexionAdmitida(0, 2, 2, 0, 0, 0, 0), 1);
  EXPECT_EQ(o.ConexionAdmitida(0, 2, 2, 2, 1, 1, 1), 1);

  NodoArbol nodo;
  CasillaNodo casillas[NumCasillas + 1];
  nodo.Casillas = casillas;
  casillas[0].Asig = 0;
  int tentDiv[NumCasillas + 1], tentCon[NumCasillas + 1];
  for (int k = 0; k <= NumCasillas; ++k) tentDiv[k] = tentCon[k] = -1;
  // Division 0 has connection 0: a different one is refused and not kept.
  EXPECT_EQ(o.AsignaConexion(nodo, tentDiv, tentCon, 0, 0, 2, 1), -2);
  EXPECT_EQ(o.EstadosAsig[0].ConTanteo[0][2], -1);
  EXPECT_EQ(o.AsignaConexion(nodo, tentDiv, tentCon, 0, 0, 2, 0), 1);
  EXPECT_EQ(o.EstadosAsig[0].ConTanteo[0][2], 0);
  // Teachers: MUS divisions 0 and 1 in one connection need 2 of its 3;
  // with 1 teacher the candidate is refused and not kept.
  o.AsigCurs[0].NProf = 1;
  EXPECT_EQ(o.AsignaConexion(nodo, tentDiv, tentCon, 0, 2, 0, 0), -1);
  EXPECT_EQ(o.EstadosAsig[0].ConTanteo[2][0], -1);
  // A slot of the node with the same block already holds connection 1.
  tentDiv[1] = 0;
  tentCon[1] = 1;
  casillas[1].Asig = 1;
  o.AsigsUsadas = 2;
  EXPECT_EQ(o.ConexionRepetida(nodo, tentDiv, tentCon, 0, 1), 1);
  EXPECT_EQ(o.AsignaConexion(nodo, tentDiv, tentCon, 0, 2, 2, 1), -2);
  EXPECT_EQ(o.ConflictoConexion(2, 0, 2, 0, 1), 0);  // FRA takes 1 subject of its block
}
