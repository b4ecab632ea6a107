// Whole runs: the driver, the search and its strategies, on small courses.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "curso_prueba.h"

using namespace prueba;

namespace {
struct Corrida {
  Observa ob;
  Organizador o{&ob};
  Resultados r;
  explicit Corrida(const Curso& c, int primerOptimo = 1, int separar = 0) {
    Prepara(o, c);
    o.PrimerOptimo = primerOptimo;
    o.SepararOpciones = separar;
  }
  std::string Organiza(Modo m = Modo::Todos) {
    o.Organiza(m);
    r = o.GrabaResultados();
    return Reparto(r);
  }
};

// Two groups of 3. PPP: 3 students, then SSS: 2 students that cannot go to
// group 1 (SSS takes 1 there), then one PPP student with option "Z".
Curso Desplazamiento(bool pppCabeEnGrupo1) {
  Curso c(2, 3);
  c.Optativa("PPP", 2, 30, 2, 1, 1);
  c.Optativa("SSS", 1, 30, 1, 2, 1);
  c.d.asigCurs[1].NMaxAl[1] = 1;
  if (!pppCabeEnGrupo1) c.d.asigCurs[0].NMaxAl[1] = 2;
  c.Alumnos(3, {"PPP"});
  c.Alumnos(2, {"SSS"});
  c.Alumnos(1, {"PPP"}, 'Z');
  return c;
}
}  // namespace

TEST(Organiza, CursoColocadoDirectamente) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  c.Optativa("PLA", 2, 30, 2, 1, 1);
  c.Alumnos(8, {"MUS"});
  c.Alumnos(6, {"PLA"});
  Corrida k(c, 0);
  // Batches of the subjects' optimal sizes (4 and 3), lowest group and
  // division first; the divisions each hold one group, so they are cleared.
  EXPECT_EQ(k.Organiza(), "3xA:PLA//a | 3xB:PLA//b | 4xA:MUS//a | 4xB:MUS//b | ");
  EXPECT_EQ(k.ob.fin, 1);
  EXPECT_TRUE(k.ob.noColocados.empty());
  ASSERT_EQ(k.ob.progreso.size(), 5u);  // 4, 4, then PLA's 3, 2 and 1
  EXPECT_EQ(k.ob.progreso[0], "* *     G E N E R A N D O     * *\n* \n Colocando 4 alumnos del tipo:\n* MUS  *");
  EXPECT_EQ(k.o.PosActual, -1);
  EXPECT_EQ(k.o.NivelesVivos, 0);
}

TEST(Organiza, LoteQueSoloCabeDesplazando) {
  Corrida k(Desplazamiento(true));
  // SSS takes group 0 and the three PPP students move to group 1.
  EXPECT_EQ(k.Organiza(), "1xA:PPP// | 2xA:SSS// | 3xB:PPP// | ");
  EXPECT_TRUE(k.ob.noColocados.empty());
}

// The displaced students find no new place: every attempt is undone exactly,
// and the run ends with the batch reported.
TEST(Organiza, LoteQueNoSePuedeColocar) {
  Corrida k(Desplazamiento(false));
  std::optional<Cuentas> antes;
  k.ob.alMostrarMemoria = [&] {
    if (k.ob.progreso.size() == 2 && !antes) antes = Toma(k.o);
  };
  k.o.Organiza(Modo::Todos);
  ASSERT_TRUE(antes.has_value());
  EXPECT_EQ(Toma(k.o), *antes);
  ASSERT_EQ(k.ob.noColocados.size(), 1u);
  EXPECT_EQ(k.ob.noColocados[0], "\nNO PUEDO COLOCAR: 2 alumnos del tipo: \n* SSS  *");
  EXPECT_EQ(k.ob.fin, 1);
  EXPECT_EQ(Reparto(k.o.GrabaResultados()), "3xA:PPP// | 1 sin grupo | 2 sin grupo | ");
}

TEST(Organiza, SepararOpciones) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  c.Alumnos(4, {"MUS"}, 'A');
  c.Alumnos(4, {"MUS"}, 'B');
  Corrida juntas(c, 1, 0);
  EXPECT_EQ(juntas.Organiza(), "4xA:MUS//b | 4xA:MUS//b | ");
  Corrida separadas(c, 1, 1);
  EXPECT_EQ(separadas.Organiza(), "4xB:MUS// | 4xA:MUS// | ");
  // While optimal sizes are tried, letters stay apart even when not asked.
  Corrida optimos(c, 0, 0);
  EXPECT_EQ(optimos.Organiza(), "4xB:MUS// | 4xA:MUS// | ");
}

TEST(Organiza, BloquesYConexiones) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 2);
  c.Optativa("PLA", 2, 30, 2, 1, 2);
  c.Optativa("FRA", 2, 30, 2, 2, 1);
  c.Alumnos(6, {"MUS", "PLA", "FRA"});
  c.Alumnos(6, {"FRA"});
  Corrida k(c, 0);
  // The six FRA students go first, into group 0. A group other than the
  // first may only open a block with a second connection, which group 0 does
  // not have yet: the first MUS-PLA-FRA batch takes group 0 by moving three
  // FRA students to group 1 (FRA's division 1). In group 0 MUS and PLA have
  // no connection shared with another cell, and the two FRA rows of one group
  // and division share a new number, 1; lone divisions are cleared.
  EXPECT_EQ(k.Organiza(), "6xA:MUS// PLA// FRA//b | 3xA:FRA//b | 3xB:FRA// | ");
  ASSERT_EQ(k.o.NClaves, 0);  // the run model is released by the collection
}

// "nocol" keeps the students already placed, renumbering their connections.
TEST(Organiza, NoColocadosConservaLoColocado) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  c.Alumnos(2, {"MUS"}, 0, 0, {0}, {7});
  c.Alumnos(2, {"MUS"}, 0, 1, {0}, {7});
  c.Alumnos(3, {"MUS"});
  Corrida k(c);
  ASSERT_EQ(k.o.AsignaClav(), 1);
  ASSERT_EQ(k.o.PreparaNoColocados("1A\0"), 1);
  int fijos = 0;
  for (int i = 0; i < k.o.NClaves; ++i) {
    const ClaveAlumno& e = k.o.Claves[i];
    if (!e.Fijo) continue;
    ++fijos;
    EXPECT_EQ(e.Casillas[0].Con, 0);  // 7 became the block's first component
  }
  EXPECT_EQ(fijos, 4);
  // The new students join division 0 of group 0 with its renumbered connection.
  EXPECT_EQ(k.Organiza(Modo::NoColocados), "5xA:MUS/a/a | 2xB:MUS/a/a | ");
  EXPECT_EQ(k.ob.progreso[0].substr(0, 36), "* *   R E G E N E R A N D O   * *\n* ");
}

TEST(Organiza, SeleccionSoloLosSeleccionados) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  c.Alumnos(1, {"MUS"}, 0, 0, {1}, {4});  // placed: MUS division 1 in both groups, connection 4
  c.Alumnos(1, {"MUS"}, 0, 1, {1}, {4});
  c.Alumnos(2, {"MUS"}, 'A');
  c.Alumnos(3, {"MUS"}, 'B');
  for (int i = 4; i < 7; ++i) c.d.alumnos[i].Selec = 1;
  Corrida k(c);
  // Only the selected "B" students are placed, in group 0's own division 1;
  // the two placed before keep their places. Division 1 becomes "a" (the
  // only one used) and its connection the block's first component, "a".
  EXPECT_EQ(k.Organiza(Modo::Seleccion), "1xA:MUS/a/a | 1xB:MUS/a/a | 3xA:MUS/a/a | 2 sin grupo | ");
  EXPECT_EQ(k.ob.progreso.size(), 1u);
}

TEST(Organiza, DemasiadosProfesores) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 1, 1, 1);
  c.Alumnos(1, {"MUS"}, 0, 0, {0}, {3});
  c.Alumnos(1, {"MUS"}, 0, 0, {1}, {3});  // two divisions in one connection, one teacher
  c.Alumnos(2, {"MUS"});
  for (Modo m : {Modo::NoColocados, Modo::Seleccion}) {
    Corrida k(c);
    k.o.Organiza(m);
    ASSERT_EQ(k.ob.avisos.size(), 1u);
    EXPECT_EQ(k.ob.avisos[0], "Imposible generar. Se necesitan demasiados profesores en alguna asignatura");
    EXPECT_TRUE(k.ob.progreso.empty());
    EXPECT_EQ(k.o.SinColocar(), 2);
    EXPECT_EQ(k.ob.fin, 1);
  }
  Corrida todos(c);
  todos.o.Organiza(Modo::Todos);  // no such check
  EXPECT_TRUE(todos.ob.avisos.empty());
  EXPECT_FALSE(todos.ob.progreso.empty());
}

TEST(Organiza, PararEnMitadDeUnaBusqueda) {
  Corrida k(Desplazamiento(false));
  int tras = 0;
  k.ob.alMostrarMemoria = [&] {
    if (k.ob.progreso.size() == 2 && ++tras == 3) k.o.Parar();
  };
  k.o.Organiza(Modo::Todos);
  EXPECT_EQ(k.o.EstadoOrganizador, 1);
  EXPECT_EQ(k.o.PosActual, -1);
  ASSERT_EQ(k.ob.noColocados.size(), 1u);  // the batch under way
  EXPECT_EQ(k.ob.progreso.size(), 2u);
  EXPECT_LT(k.o.NodosProbados, 4);  // later attempts returned at once
  EXPECT_EQ(Reparto(k.o.GrabaResultados()), "3xA:PPP// | 1 sin grupo | 2 sin grupo | ");
}

TEST(Organiza, PararAntesDeUnLote) {
  Corrida k(Desplazamiento(true));
  k.ob.alMostrarMemoria = [&] { k.o.Parar(); };
  k.o.Organiza(Modo::Todos);
  EXPECT_TRUE(k.ob.progreso.empty());  // no entry read at position -1
  EXPECT_TRUE(k.ob.noColocados.empty());
  EXPECT_EQ(k.o.SinColocar(), 6);
  EXPECT_EQ(k.ob.fin, 1);
}

// A block of 12 members that no order can place (the members of a node need
// 12 different connections, the block has 11): its 12! orders would keep the
// run going for hours. A stop requested during the third order ends the run
// after it.
TEST(Organiza, PararDentroDeUnBloqueGrande) {
  Curso c(1);
  std::vector<std::string> a;
  for (int i = 0; i < MaxMiembrosBloque; ++i) a.push_back(c.Optativa("B" + std::to_string(i), 1, 30, 1, 1, 11).Asig);
  c.Alumnos(2, a);
  Corrida k(c);
  long long trasParar = 0;
  bool parado = false;
  k.ob.alMostrarMemoria = [&] {
    if (parado && ++trasParar > 100000) throw std::runtime_error("la búsqueda sigue tras Parar");
    if (!parado && k.o.OrdenesProbadas == 3) {
      k.o.Parar();
      parado = true;
    }
  };
  ASSERT_NO_THROW(k.o.Organiza(Modo::Todos));
  ASSERT_TRUE(parado);
  EXPECT_EQ(k.o.OrdenesProbadas, 3);
  EXPECT_EQ(k.o.EstadoOrganizador, 1);
  EXPECT_EQ(k.o.SinColocar(), 2);
  EXPECT_EQ(k.ob.fin, 1);
}

// Out of memory in the search: the message once, the attempt fails, the
// other combinations of the batch are still tried, and the run ends after it.
TEST(Organiza, FaltaDeMemoriaEnLaBusqueda) {
  struct Caso {
    const char* lugar;
    int n;
    const char* reparto;
  } casos[] = {
      {"EN CREA ARBOL 1", 2, "3xA:PPP// | 1 sin grupo | 2 sin grupo | "},  // batch 1's scratch array
      {"EN CREA ARBOL 2", 1, "3xA:PPP// | 1 sin grupo | 2 sin grupo | "},  // batch 1's top level
      {"EN CREA ARBOL 1", 7, "2xA:SSS// | 3xB:PPP// | 1 sin grupo | "},    // batch 2's child level
  };
  for (const Caso& caso : casos) {
    Corrida k(Desplazamiento(true));
    k.o.FallaReserva(caso.lugar, caso.n);
    int posAlFin = 0;
    k.ob.alFin = [&] { posAlFin = k.o.PosActual; };
    EXPECT_EQ(k.Organiza(), caso.reparto) << caso.lugar << caso.n;
    ASSERT_EQ(k.ob.memInsuf.size(), 1u);
    EXPECT_EQ(k.ob.memInsuf[0], std::string("MEMORIA INSUFICIENTE ") + caso.lugar);
    EXPECT_TRUE(k.ob.noColocados.empty());
    EXPECT_LT(posAlFin, -111);  // the placed batch moved it further below
    EXPECT_EQ(k.o.NivelesVivos, 0);
    EXPECT_EQ(k.ob.fin, 1);
  }
}

TEST(Organiza, LotesDeUnTipo) {
  Curso c(2);
  c.Alumnos(30, {});
  Corrida k(c, 0);
  ASSERT_EQ(k.o.AsignaClav(), 1);
  EXPECT_EQ(k.o.CalculaLote(29, 1000), 15);  // the top entry has none above it
  EXPECT_EQ(k.o.CalculaLote(29, 1), 15);
  EXPECT_EQ(k.o.CalculaLote(14, 15), 14);
  EXPECT_EQ(k.o.CalculaLote(0, 14), 1);
  k.o.Organiza(Modo::Todos);
  ASSERT_EQ(k.ob.progreso.size(), 3u);
  EXPECT_NE(k.ob.progreso[1].find("Colocando 14 alumnos"), std::string::npos);
}

// A batch without counted subjects whose displacements never find a place:
// the strategy moves on instead of offering the same position again.
TEST(Organiza, DesplazarSinAsignaturasTermina) {
  Curso c(1);
  c.d.cursos[0].NMaxAl[0] = 3;
  c.Alumnos(3, {}, 'A');
  c.Alumnos(2, {}, 'B');
  Corrida k(c);
  EXPECT_EQ(k.Organiza(), "3xA:| 2 sin grupo | ");
  ASSERT_EQ(k.ob.noColocados.size(), 1u);
  EXPECT_EQ(k.ob.noColocados[0], "\nNO PUEDO COLOCAR: 1 alumnos del tipo: \n*  *");
}

TEST(Organiza, LimitesDeLosDatos) {
  {  // a block of 13 members: the search ends
    Curso c(1);
    std::vector<std::string> a;
    for (int i = 0; i < 13; ++i) a.push_back(c.Optativa("B" + std::to_string(i), 1, 30, 1, 1, 13).Asig);
    c.Alumnos(2, a);
    Corrida k(c);
    k.Organiza();
    EXPECT_EQ(k.o.SinColocar(), 0);
  }
  {  // 120 divisions
    Curso c(2, 100);
    c.Optativa("MUS", 120, 1000, 120, 1, 1);
    c.Alumnos(150, {"MUS"});
    Corrida k(c, 0);
    k.Organiza();
    EXPECT_EQ(k.o.SinColocar(), 0);
    EXPECT_TRUE(k.r.escribir);
  }
  {  // 35 groups: groups past the 30th take the course's capacity
    Curso c(35, 2);
    c.Alumnos(70, {});
    Corrida k(c);
    k.o.Organiza(Modo::Todos);
    EXPECT_EQ(k.o.SinColocar(), 0);
    EXPECT_EQ(k.o.EstadosCurso[0].AlumGrupo[34], 2);
  }
  // Negative or zero groups and divisions: nothing indexed, nothing placed.
  for (int grupos : {-2, 0, 2})
    for (int divisiones : {-3, 0}) {
      Curso c(2);
      c.Optativa("MUS", divisiones, 30, 1, 1, 1);
      c.Alumnos(3, {"MUS"});
      c.d.cursos[0].NGrup = grupos;
      Corrida k(c);
      k.o.Organiza(Modo::Todos);
      EXPECT_EQ(k.o.SinColocar(), 3) << grupos << " " << divisiones;
      EXPECT_EQ(k.ob.noColocados.size(), 1u);
    }
}

// A counted subject whose code differs from the list's only in letter case
// takes no part in the placement, but stays with the student.
TEST(Organiza, AsignaturaConOtrasMayusculas) {
  Curso c(1);
  c.Optativa("MUS", 1, 30, 1, 1, 1);
  c.Optativa("FRA", 1, 30, 1, 2, 1);
  c.Alumnos(2, {"mus", "FRA"});
  Corrida k(c);
  k.Organiza();
  ASSERT_EQ(k.r.tipGrup.size(), 1u);
  EXPECT_EQ(k.r.tipGrup[0].NAlum, 2);
  EXPECT_EQ(k.r.tipGrup[0].Asig[0], "MUS");
  EXPECT_EQ(k.r.tipGrup[0].Asig[1], "FRA");
}

TEST(Organiza, MismaEntradaMismoResultado) {
  Curso c(4, 12);
  const char* asig[] = {"MUS", "PLA", "TEC", "FRA", "ALE", "LAT"};
  for (int i = 0; i < 6; ++i) c.Optativa(asig[i], 2, 12, 2, 1 + i / 2, 1);
  for (int i = 0; i < 40; ++i)
    c.Alumnos(1, {asig[i % 2], asig[2 + (i / 2) % 2], asig[4 + (i / 3) % 2]}, "AB\0"[i % 3], Ninguno);
  Corrida a(c, 0), b(c, 0);
  std::string ra = a.Organiza(), rb = b.Organiza();
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(a.r, b.r);
  EXPECT_EQ(a.o.NodosProbados, b.o.NodosProbados);
  EXPECT_EQ(a.o.SinColocar(), b.o.SinColocar());
}
