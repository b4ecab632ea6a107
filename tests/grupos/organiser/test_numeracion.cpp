// Connections: components, teachers needed, and the final numbers written.
#include <gtest/gtest.h>

#include "curso_prueba.h"

using namespace prueba;

namespace {
// Subjects A and B share block 1; C is alone in block 2.
Curso TresAsignaturas(int grupos = 2) {
  Curso c(grupos);
  c.Optativa("A", 3, 30, 3, 1, 2);
  c.Optativa("B", 1, 30, 1, 1, 2);
  c.Optativa("C", 4, 30, 4, 2, 1);
  return c;
}
}  // namespace

TEST(Componentes, ValoresSueltosSeDescartan) {
  Curso c = TresAsignaturas();
  c.Alumnos(1, {"A", "B"}, 0, 0, {0, 0}, {4, 5});  // two cells of one group, different values
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.AsignaClav(), 1);
  o.ComponentesConexion();
  EXPECT_EQ(o.EstadosAsig[0].ConDivGrupo[0][0], -1);
  EXPECT_EQ(o.EstadosAsig[1].ConDivGrupo[0][0], -1);
  EXPECT_EQ(o.Claves[0].Casillas[0].Con, -1);
  EXPECT_EQ(o.Claves[0].Casillas[1].Con, -1);
}

TEST(Componentes, NumeradasPorBloque) {
  Curso c = TresAsignaturas(3);
  c.Alumnos(1, {"C"}, 0, 0, {1}, {9});  // C's division 1 in groups 0 and 1: block 2's component 0
  c.Alumnos(1, {"C"}, 0, 1, {1}, {9});
  c.Alumnos(1, {"A", "B"}, 0, 0, {2, 0}, {7, 7});  // A and B linked in group 0: block 1's 1
  c.Alumnos(1, {"A"}, 0, 1, {0}, {3});             // A's division 0 in groups 1 and 2: found first, 0
  c.Alumnos(1, {"A"}, 0, 2, {0}, {3});
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.AsignaClav(), 1);
  o.ComponentesConexion();
  const EstadoAsig& a = o.EstadosAsig[0];
  EXPECT_EQ(a.ConDivGrupo[2][0], 1);
  EXPECT_EQ(o.EstadosAsig[1].ConDivGrupo[0][0], 1);
  EXPECT_EQ(a.ConDivGrupo[0][1], 0);
  EXPECT_EQ(a.ConDivGrupo[0][2], 0);
  EXPECT_EQ(o.EstadosAsig[2].ConDivGrupo[1][0], 0);
  EXPECT_EQ(o.EstadosAsig[2].ConDivGrupo[1][1], 0);
  // The entries take their cells' new numbers.
  auto entrada = [&](int grupo, int asig) -> const ClaveAlumno* {
    for (int i = 0; i < o.NClaves; ++i)
      if (o.Claves[i].Grupo == grupo && o.Claves[i].Casillas[0].Asig == asig) return &o.Claves[i];
    return nullptr;
  };
  const ClaveAlumno* a1 = entrada(1, 0);
  const ClaveAlumno* c1 = entrada(1, 2);
  const ClaveAlumno* ab0 = entrada(0, 0);
  ASSERT_TRUE(a1 && c1 && ab0);
  EXPECT_EQ(a1->Casillas[0].Con, 0);
  EXPECT_EQ(c1->Casillas[0].Con, 0);
  EXPECT_EQ(ab0->Casillas[0].Con, 1);
  EXPECT_EQ(ab0->Casillas[1].Con, 1);
}

TEST(Componentes, ProfesoresNecesarios) {
  Curso c = TresAsignaturas();
  c.Alumnos(1, {"A"}, 0, 0, {0}, {2});
  c.Alumnos(1, {"A"}, 0, 0, {2}, {2});  // divisions 0 and 2 in one connection
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.AsignaClav(), 1);
  EXPECT_EQ(o.EstadosAsig[0].ProfNecesarios, 2);
  EXPECT_EQ(o.EstadosAsig[1].ProfNecesarios, 1);  // no connections
  EXPECT_EQ(o.EstadosAsig[2].ProfNecesarios, 1);
}

// The numbers written after a run, on placements loaded as they stand.
TEST(NumeraConexiones, DivisionesYConexionesFinales) {
  Curso c(3);
  c.Optativa("MUS", 4, 30, 4, 1, 2);
  c.Optativa("FRA", 2, 30, 2, 2, 1);
  // MUS divisions 1 and 3, each shared by groups 0 and 1: kept, renumbered 0 and 1.
  c.Alumnos(2, {"MUS"}, 0, 0, {1}, {0});
  c.Alumnos(2, {"MUS"}, 0, 1, {1}, {0});
  c.Alumnos(1, {"MUS"}, 0, 0, {3}, {1});
  c.Alumnos(1, {"MUS"}, 0, 1, {3}, {1});
  // FRA alone in group 2 with a division shared with nobody: it loses it.
  c.Alumnos(3, {"FRA"}, 0, 2, {1}, {5});
  // Two rows of group 2 with MUS division 0 and no component: one new number.
  c.Alumnos(1, {"MUS"}, 'A', 2, {0}, {});
  c.Alumnos(1, {"MUS"}, 'B', 2, {0}, {});
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.AsignaClav(), 1);
  Resultados r = o.GrabaResultados();
  ASSERT_TRUE(r.escribir);
  // Rows come in entry order: an entry's type is matched without its group,
  // so the students of groups 0 and 1 share types 1 and 3, and the sort
  // leaves group 1's first. The two rows of group 2 get 2, one above the
  // highest component met.
  EXPECT_EQ(Reparto(r),
            "1xB:MUS/b/b | 1xA:MUS/b/b | 1xC:MUS//c | 1xC:MUS//c | 2xB:MUS/a/a | 2xA:MUS/a/a | 3xC:FRA// | ");
  EXPECT_FALSE(o.ModeloPresente);
  ASSERT_EQ(r.tipos.size(), 7u);
  EXPECT_EQ(r.tipos[0].NAlum, 0);  // in a group: counted in TIPGRUP only
}

// Division numbers beyond 50 and component numbers beyond 127 stay whole.
TEST(NumeraConexiones, NumerosGrandes) {
  Curso c(2);
  c.Optativa("MUS", 100, 1000, 100, 1, 1);
  c.Optativa("FRA", 100, 1000, 100, 2, 1);
  for (const char* a : {"MUS", "FRA"})
    for (int d = 0; d < 100; ++d) {
      c.Alumnos(1, {a}, 0, 0, {d}, {d});
      c.Alumnos(1, {a}, 0, 1, {d}, {d});
    }
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.AsignaClav(), 1);
  o.RecogeResultados();
  o.NumeraConexiones();
  ASSERT_EQ(o.NTipos, 400);
  const FichaTipo& ultimo = o.FichasTipo[399];
  EXPECT_STREQ(ultimo.Casillas[0].Asig, "FRA");
  EXPECT_EQ(ultimo.Grupo, 1);
  EXPECT_EQ(ultimo.Casillas[0].Div, 99);
  EXPECT_EQ(ultimo.Casillas[0].Con, 199);  // FRA's components follow MUS's 100
  Curso d(2);
  d.Optativa("MUS", 100, 1000, 100, 1, 1);
  d.Alumnos(1, {"MUS"}, 0, 0, {70}, {3});
  d.Alumnos(1, {"MUS"}, 0, 1, {70}, {3});
  d.Alumnos(1, {"MUS"}, 0, 0, {90}, {4});
  d.Alumnos(1, {"MUS"}, 0, 1, {90}, {4});
  Organizador p;
  Prepara(p, d);
  ASSERT_EQ(p.AsignaClav(), 1);
  Resultados r = p.GrabaResultados();
  EXPECT_EQ(Reparto(r), "1xA:MUS/a/a | 1xB:MUS/a/a | 1xA:MUS/b/b | 1xB:MUS/b/b | ");
}
