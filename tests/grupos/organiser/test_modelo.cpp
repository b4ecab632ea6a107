// Type rows and the run model.
#include <gtest/gtest.h>

#include "curso_prueba.h"

using namespace prueba;

TEST(Tipos, OrdenDeCasillasYAsignaturasNoContadas) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  c.Optativa("PLA", 2, 30, 2, 2, 1);
  c.Alumnos(1, {"MUS", "PLA", "LEN"});
  c.Alumnos(1, {"PLA", "MUS"});          // other slot order, no LEN: same type
  c.Alumnos(1, {"MUS", "PLA"}, 0, 0, {0, 1}, {0, 0});  // placed: another type
  c.Alumnos(1, {"MUS", "PLA"}, 0, 0, {0, 0}, {0, 0});  // another division
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.NTipos, 3);
  EXPECT_EQ(o.FichasTipo[0].NumAlumnos, 2);
  EXPECT_STREQ(o.FichasTipo[0].Casillas[0].Asig, "MUS");
  EXPECT_STREQ(o.FichasTipo[0].Casillas[1].Asig, "PLA");
  EXPECT_STREQ(o.FichasTipo[0].Casillas[2].Asig, "");  // LEN is not counted
  EXPECT_EQ(o.FichasTipo[2].Numero, 3);
  EXPECT_EQ(o.AsigsUsadas, 3);
}

TEST(Modelo, OptimosAnillosYOrden) {
  Curso c(3);
  c.Optativa("X0", 1, 30, 1, 9, 1);
  c.Optativa("B1", 2, 10, 2, 2, 1);  // 23 students in 2 divisions: optimum 12
  c.Optativa("X2", 1, 30, 1, 8, 1);
  c.Optativa("X3", 1, 30, 1, 5, 1);
  c.Optativa("B4", 1, 30, 1, 2, 1);
  c.Optativa("X5", 1, 30, 1, 6, 1);
  c.Optativa("X6", 1, 30, 1, 4, 1);
  c.Optativa("B7", 1, 30, 1, 2, 1);
  c.Alumnos(23, {"B1"});
  c.Alumnos(27, {"X0"});
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.AsignaClav(), 1);
  EXPECT_EQ(o.EstadosAsig[1].Optimo, 12);
  EXPECT_EQ(o.AsigCurs[1].MaxAlum, 12);
  EXPECT_EQ(o.EstadosCurso[0].Optimo, 17);  // 50 students in 3 groups
  EXPECT_EQ(o.EstadosAsig[1].SigBloque, 4);
  EXPECT_EQ(o.EstadosAsig[4].SigBloque, 7);
  EXPECT_EQ(o.EstadosAsig[7].SigBloque, 1);
  EXPECT_EQ(o.EstadosAsig[3].SigBloque, 3);
  // The largest type (27 with X0, type 2) comes last.
  EXPECT_EQ(o.Claves[49].Tipo, 2);
  EXPECT_EQ(o.Claves[23].Tipo, 2);
  EXPECT_EQ(o.Claves[22].Tipo, 1);
  EXPECT_EQ(o.EstadosAsig[1].AlumDivGrupo.size(), 3u);
  EXPECT_EQ(o.EstadosAsig[1].AlumDivGrupo[2].size(), 3u);
}

TEST(Modelo, ColocacionesCargadas) {
  Curso c(5);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  c.Alumnos(1, {"MUS"}, 0, 32, {0}, {0});  // group letter "a" with "A,B,C ...": index 32
  c.Alumnos(2, {"MUS"}, 0, 1, {2}, {1});   // division at NDIV: in the group, no division
  c.Alumnos(1, {"MUS"}, 0, 1, {0}, {3});
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.AsignaClav(), 1);
  const EstadoAsig& ea = o.EstadosAsig[0];
  EXPECT_EQ(o.EstadosCurso[0].AlumGrupo, (std::vector<int>{0, 3, 0, 0, 0}));
  EXPECT_EQ(ea.AlumDivGrupo[2][1], 2);
  EXPECT_EQ(ea.AlumDivGrupo[0][1], 1);
  EXPECT_EQ(ea.AlumDiv, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(ea.ConDivGrupo[0][1], 3);
  EXPECT_EQ(ea.DivLibres, 1);  // group 1 sits in the no-division row
  EXPECT_EQ(o.SinColocar(), 1);
}

// An entry no type row matches (a connection letter beyond the byte range of
// an entry) gets a type of its own; sorting never reads outside the type
// table, and the student is kept in the result.
TEST(Modelo, EntradaSinTipo) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  c.Alumnos(3, {"MUS"});
  c.Alumnos(1, {"MUS"}, 0, 0, {200}, {0});  // division 200: the entry keeps none
  Organizador o;
  Prepara(o, c);
  ASSERT_EQ(o.NTipos, 2);
  ASSERT_EQ(o.AsignaClav(), 1);
  EXPECT_EQ(o.Claves[0].Tipo, 3);  // size 1, first
  EXPECT_EQ(o.Claves[1].Tipo, 1);
  Resultados r = o.GrabaResultados();
  ASSERT_TRUE(r.escribir);
  int alumnos = 0;
  for (const auto& t : r.tipos) alumnos += t.NAlum;
  for (const auto& t : r.tipGrup) alumnos += t.NAlum;
  EXPECT_EQ(alumnos, 4);
}

// Every allocation of the run model: the message, the model released,
// PosActual -111 and no placement.
TEST(Modelo, FalloDeMemoriaEnCadaLugar) {
  const char* lugares[] = {"EN ASIGNACLAV 1",  "EN ASIGNACLAV 2",  "EN ASIGNACLAV 3",  "EN ASIGNACLAV 31",
                           "EN ASIGNACLAV 4",  "EN ASIGNACLAV 5",  "EN ASIGNACLAV 6",  "EN ASIGNACLAV 7",
                           "EN ASIGNACLAV 8",  "EN ASIGNACLAV 9",  "EN ASIGNACLAV 10", "EN ASIGNACLAV 11",
                           "EN ASIGNACLAV 12", "EN ASIGNACLAV 13", "EN ASIGNACLAV 14", "EN ASIGNACLAV 15"};
  for (const char* lugar : lugares) {
    Curso c(2);
    c.Optativa("MUS", 2, 30, 2, 1, 1);
    c.Alumnos(4, {"MUS"});
    Observa ob;
    Organizador o(&ob);
    Prepara(o, c);
    o.FallaReserva(lugar, 1);
    int posAlFin = 0;
    ob.alFin = [&] { posAlFin = o.PosActual; };
    o.Organiza(Modo::Todos);
    EXPECT_EQ(posAlFin, -111);
    ASSERT_EQ(ob.memInsuf.size(), 1u) << lugar;
    EXPECT_EQ(ob.memInsuf[0], std::string("MEMORIA INSUFICIENTE ") + lugar);
    EXPECT_FALSE(o.ModeloPresente);
    EXPECT_TRUE(o.Claves.empty());
    EXPECT_TRUE(o.EstadosAsig.empty());
    EXPECT_TRUE(o.EstadosCurso.empty());
    EXPECT_TRUE(ob.progreso.empty());  // the driver did not run
    EXPECT_EQ(ob.fin, 1);
    // Nothing to collect: the course's stored rows are left as they are.
    EXPECT_FALSE(o.GrabaResultados().escribir);
  }
}

TEST(Modelo, FalloDeMemoriaDejaPosActual) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  c.Alumnos(4, {"MUS"});
  Organizador o;
  Prepara(o, c);
  o.FallaReserva("EN ASIGNACLAV 31", 3);  // the third entry's slots
  EXPECT_EQ(o.AsignaClav(), 0);
  EXPECT_EQ(o.PosActual, -111);
  EXPECT_TRUE(o.Claves.empty());
  EXPECT_EQ(o.AsignaClav(), 1);  // a later run builds it again
}
