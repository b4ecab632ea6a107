// The rows a run gives back for TIPOS and TIPGRUP.
#include <gtest/gtest.h>

#include "curso_prueba.h"

using namespace prueba;

TEST(Resultados, FilasDeTiposYGrupos) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  FilaAsigCur len;  // a course subject that is not counted
  CopiaTexto(len.Curso, "1A");
  CopiaTexto(len.Asig, "LEN");
  len.NDiv = 2;
  len.MaxAlum = 1000;
  len.NProf = 2;
  c.d.asigCurs.push_back(len);
  c.Alumnos(1, {"MUS"}, 'B', 0, {0}, {0});
  c.Alumnos(1, {"MUS", "LEN"}, 'B', 0, {0, 1}, {0, 3});  // differs only in LEN
  c.Alumnos(1, {"MUS"}, 0, 1, {2}, {});                  // division at NDIV: none
  c.Alumnos(2, {"LEN", "MUS"});                           // not placed
  Organizador o;
  Prepara(o, c);
  o.LetrasGrupo = Alfabeto::Minus;
  o.LetrasDivision = Alfabeto::Mayus;
  o.LetrasConexion = Alfabeto::Numeros;
  ASSERT_EQ(o.AsignaClav(), 1);
  Resultados r = o.GrabaResultados();
  ASSERT_TRUE(r.escribir);
  ASSERT_EQ(r.tipGrup.size(), 3u);
  ASSERT_EQ(r.tipos.size(), 4u);
  // In entry order, smallest types first: the student without a division,
  // the two of group "a" (the sort leaves the second one first), then the
  // two students without a group, merged.
  EXPECT_EQ(r.tipos[3].NAlum, 2);
  EXPECT_EQ(r.tipos[3].Asig[0], "MUS");
  EXPECT_EQ(r.tipos[3].Asig[1], "LEN");  // added back after the counted subjects
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.tipos[i].NAlum, 0) << i;
  const FilaTipGrupResultado& sinDiv = r.tipGrup[0];
  EXPECT_EQ(sinDiv.Grupo, "b");
  EXPECT_EQ(sinDiv.Div[0], "");
  EXPECT_EQ(sinDiv.Opcion, "");
  const FilaTipGrupResultado& conLen = r.tipGrup[1];
  const FilaTipGrupResultado& soloMus = r.tipGrup[2];
  EXPECT_EQ(soloMus.Grupo, "a");
  EXPECT_EQ(soloMus.Opcion, "B");
  EXPECT_EQ(soloMus.Asig[1], "");
  EXPECT_EQ(conLen.Asig[0], "MUS");
  EXPECT_EQ(conLen.Asig[1], "LEN");
  EXPECT_EQ(conLen.Div[1], "B");  // LEN keeps its loaded division and connection
  EXPECT_EQ(conLen.Con[1], "4");
  // The two MUS rows of group "a" share division and a new connection, 1.
  EXPECT_EQ(soloMus.Con[0], "2");
  EXPECT_EQ(conLen.Con[0], "2");
}
