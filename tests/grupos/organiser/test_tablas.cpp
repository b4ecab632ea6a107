// Fixed tables, lookups, the Shell sort and the numbering alphabets.
#include <gtest/gtest.h>

#include <cstring>

#include "curso_prueba.h"

using namespace prueba;

// Each case maps an index to its code in one alphabet. Mayus gives "A" for 0, "a" for 26 and "z"
// for 51, and gives an empty code for 61, 62 and 255. Minus already gives nothing at 26, and
// Numeros gives nothing at 9.
TEST(Alfabetos, CodigosEIndices) {
  struct Caso {
    Alfabeto a;
    int indice;
    const char* codigo;
  } casos[] = {
      {Alfabeto::Mayus, 0, "A"},   {Alfabeto::Mayus, 26, "a"},    {Alfabeto::Minus, 26, ""},
      {Alfabeto::Numeros, 9, ""},  {Alfabeto::Numeros, 8, "9"},   {Alfabeto::Mayus, 255, ""},
      {Alfabeto::Mayus, 61, ""}, {Alfabeto::Mayus, 51, "z"},  {Alfabeto::Mayus, 62, ""},     {Alfabeto::Minus, 200, ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(CodigoDeIndice(c.a, c.indice), c.codigo) << c.indice;
  // Reading a code back does not always give the index it came from. Under Mayus, "a" was written
  // for 26 but reads as 32, and both "0" and the empty code read as 255.
  EXPECT_EQ(IndiceDeCodigo(Alfabeto::Mayus, "A"), 0);
  EXPECT_EQ(IndiceDeCodigo(Alfabeto::Mayus, "Z"), 25);
  EXPECT_EQ(IndiceDeCodigo(Alfabeto::Mayus, "a"), 32);
  EXPECT_EQ(IndiceDeCodigo(Alfabeto::Numeros, "1"), 0);
  EXPECT_EQ(IndiceDeCodigo(Alfabeto::Numeros, "0"), 255);
  EXPECT_EQ(IndiceDeCodigo(Alfabeto::Minus, ""), 255);
}

TEST(OrdenaShell, LlamadasYEmpates) {
  // compara and cambia carry on across all three sorts below. The later totals of one each hold
  // only because sorting zero or one item makes no callback at all.
  int compara = 0, cambia = 0;
  OrdenaShell(0, [&](int, int) { return ++compara; }, [&](int, int) { ++cambia; });
  OrdenaShell(1, [&](int, int) { return ++compara; }, [&](int, int) { ++cambia; });
  EXPECT_EQ(compara, 0);
  EXPECT_EQ(cambia, 0);

  // Two items out of order need exactly one comparison and one swap, which leaves 3, 5.
  std::vector<int> v = {5, 3};
  auto cmp = [&](int a, int b) { ++compara; return v[a] - v[b]; };
  auto swp = [&](int a, int b) { ++cambia; std::swap(v[a], v[b]); };
  OrdenaShell(2, cmp, swp);
  EXPECT_EQ(compara, 1);
  EXPECT_EQ(cambia, 1);
  EXPECT_EQ(v, (std::vector<int>{3, 5}));

  // Equal keys (tens) leave in the order the halving gaps give them, which a
  // stable sort would not: 12 ends before 11.
  std::vector<int> w = {11, 30, 20, 12, 0};
  // The keys are the tens digits 1, 3, 2, 1, 0. With gaps of 2 then 1, the gap-2 pass swaps 30
  // with 12 and carries 0 down past 20 and 11, giving 0, 12, 11, 30, 20. The gap-1 pass sees 12
  // and 11 as equal and only swaps 30 with 20.
  OrdenaShell(5, [&](int a, int b) { return w[a] / 10 - w[b] / 10; }, [&](int a, int b) { std::swap(w[a], w[b]); });
  EXPECT_EQ(w, (std::vector<int>{0, 12, 11, 20, 30}));
}

TEST(TablasFijas, LimpiezaYBusquedas) {
  Organizador o;
  // MemoFija sizes each table two rows above the limits checked in LimitesRechazados: 402 names
  // for 400, 12 course rows for 10, 102 subjects for 100, and 602 for both types and students
  // against 600 students. Every row starts with set values: 1000 for a maximum, -1 for a type's
  // number and 255 for group and connection.
  ASSERT_EQ(o.MemoFija(), 1);
  EXPECT_EQ(o.NomAsgs.size(), 402u);
  EXPECT_EQ(o.FilasCurso.size(), 12u);
  EXPECT_EQ(o.AsigCurs.size(), 102u);
  EXPECT_EQ(o.FichasTipo.size(), 602u);
  EXPECT_EQ(o.FichasAlumno.size(), 602u);
  EXPECT_EQ(o.FilasCurso[3].NMaxAl[29], 1000);
  EXPECT_EQ(o.AsigCurs[99].NMaxAl[0], 1000);
  EXPECT_EQ(o.FichasTipo[5].Numero, -1);
  EXPECT_EQ(o.FichasTipo[5].Grupo, 255);
  EXPECT_EQ(o.FichasAlumno[7].Casillas[19].Con, 255);

  // With NCursos still zero, no row is searched.
  EXPECT_EQ(o.BuscaCurso("1A\0", -1), -1);  // empty table
  CopiaTexto(o.FilasCurso[0].Abrev, "1AB");
  CopiaTexto(o.FilasCurso[1].Abrev, "1A");
  o.NCursos = 2;
  // "1A\0" is a four-byte array ending in two zeros, so it matches "1A" in row 1 and not the first
  // bytes of "1AB" in row 0.
  EXPECT_EQ(o.BuscaCurso("1A\0", -1), 1);  // the terminating zero takes part
  // A start of 1 skips row 1, the only row that matches.
  EXPECT_EQ(o.BuscaCurso("1A\0", 1), -1);
  EXPECT_EQ(o.BuscaCurso("1AB", -1), 0);
  CopiaTexto(o.AsigCurs[0].Curso, "1A");
  CopiaTexto(o.AsigCurs[0].Asig, "MUSI");
  o.NAsigCurs = 1;
  EXPECT_EQ(o.BuscaAsignatura("1A\0", "MUSI", -1), 0);
  EXPECT_EQ(o.BuscaAsignatura("1A\0", "MUSI", 0), -1);
  // The lowercase "musi" is not found, so the subject comparison is case-sensitive.
  EXPECT_EQ(o.BuscaAsignatura("1A\0", "musi", -1), -1);

  // Releasing empties every table vector and clears TablasPresentes.
  o.LiberaMemoFija();
  EXPECT_FALSE(o.TablasPresentes);
  o.LiberaMemoFija();  // harmless twice
  EXPECT_TRUE(o.FichasAlumno.empty());
}

// A 40-character name is cut to 30 when the course is prepared. The row pushed here lands at index
// 1 of NomAsgs.
TEST(TablasFijas, NombreLargoSeCorta) {
  Curso c(2);
  c.Optativa("MUS", 2, 30, 2, 1, 1);
  FilaNomAsg largo;
  CopiaTexto(largo.Nombre, std::string(40, 'x'));
  c.d.nomAsgs.push_back(largo);
  Organizador o;
  Prepara(o, c);
  EXPECT_EQ(std::strlen(o.NomAsgs[1].Nombre), 30u);
}

// Allocation failures of the fixed tables: one message with the place's text,
// every table released, nothing loaded.
TEST(TablasFijas, FalloDeMemoriaEnCadaTabla) {
  // Each place names the allocation of one fixed table, and FallaReserva makes that allocation
  // fail. Carga must then report the failure once and leave all five tables empty, not only the
  // one that failed.
  const char* lugares[] = {"EN MEMOFIJA 1", "EN MEMOFIJA 2", "EN MEMOFIJA 3", "EN MEMOFIJA 4", "EN MEMOFIJA 41"};
  for (const char* lugar : lugares) {
    Observa ob;
    Organizador o(&ob);
    o.FallaReserva(lugar, 1);
    Curso c(2);
    EXPECT_FALSE(o.Carga(c.d));
    ASSERT_EQ(ob.memInsuf.size(), 1u);
    EXPECT_EQ(ob.memInsuf[0], std::string("MEMORIA INSUFICIENTE ") + lugar);
    EXPECT_FALSE(o.TablasPresentes);
    EXPECT_TRUE(o.NomAsgs.empty());
    EXPECT_TRUE(o.FilasCurso.empty());
    EXPECT_TRUE(o.AsigCurs.empty());
    EXPECT_TRUE(o.FichasTipo.empty());
    EXPECT_TRUE(o.FichasAlumno.empty());
  }
}

// A course beyond the fixed tables is refused whole, with a message, before
// any row is written.
TEST(TablasFijas, LimitesRechazados) {
  // Each case pushes one count one past its limit. Carga then returns false, fills in the error
  // text and leaves TablasPresentes unset.
  struct Caso {
    std::function<void(Curso&)> crece;
    const char* texto;
  } casos[] = {
      {[](Curso& c) { c.Alumnos(601, {}); }, "El curso tiene más de 600 alumnos. Imposible generar."},
      {[](Curso& c) { for (int i = 0; i < 101; ++i) c.Optativa("A" + std::to_string(i), 1, 30, 1, 1, 1); },
       "El curso tiene más de 100 asignaturas. Imposible generar."},
      {[](Curso& c) { c.d.cursos.resize(11, c.d.cursos[0]); },
       "El curso tiene más de 10 filas en la tabla de cursos. Imposible generar."},
      {[](Curso& c) { c.d.nomAsgs.resize(401); }, "Hay más de 400 nombres de asignaturas. Imposible generar."},
  };
  for (auto& caso : casos) {
    Curso c(2);
    caso.crece(c);
    Organizador o;
    std::string error;
    EXPECT_FALSE(o.Carga(c.d, &error));
    EXPECT_EQ(error, caso.texto);
    EXPECT_FALSE(o.TablasPresentes);
  }
  // Exactly 600 students still loads, so the student limit includes its bound.
  Curso c(2);
  c.Alumnos(600, {});
  Organizador o;
  EXPECT_TRUE(o.Carga(c.d));
  EXPECT_EQ(o.NFichasAlumno, 600);
}

// What the organiser refuses beyond the loader's own checks.
TEST(TablasFijas, CursosQueNoSePuedenOrganizar) {
  // Carga accepts every case here. CompruebaDatos returns the refusal text, or an empty string
  // when the course can be organised.
  struct Caso {
    std::function<void(Curso&)> cambia;
    const char* texto;
  } casos[] = {
      {[](Curso& c) { c.d.cursos[0].NGrup = -2; }, "El curso tiene un número de grupos negativo. Imposible generar."},
      {[](Curso& c) { c.d.asigCurs[0].NDiv = -1; },
       "La asignatura MUS tiene un número de divisiones negativo. Imposible generar."},
      {[](Curso& c) { c.d.cursos[0].NGrup = 63; },
       "El curso tiene más de 62 grupos, que no pueden numerarse. Imposible generar."},
      {[](Curso& c) { c.d.asigCurs[0].NDiv = 100; },
       "La asignatura MUS tiene más de 62 divisiones, que no pueden numerarse. Imposible generar."},
      {[](Curso& c) {
         std::vector<std::string> a;
         // Thirteen subjects, all in block 7 and all taken by one student, go one past the twelve
         // per block.
         for (int i = 0; i < 13; ++i) a.push_back(c.Optativa("B" + std::to_string(i), 1, 30, 1, 7, 1).Asig);
         c.Alumnos(1, a);
       },
       "Un alumno tiene más de 12 asignaturas optativas de un mismo bloque. Imposible generar."},
      {[](Curso& c) { c.d.cursos[0].NGrup = 62; }, ""},
  };
  // The last case shows that 62 groups is accepted, while 63 is refused.
  for (auto& caso : casos) {
    Curso c(2);
    c.Optativa("MUS", 2, 30, 2, 1, 1);
    c.Alumnos(3, {"MUS"});
    caso.cambia(c);
    Organizador o;
    ASSERT_TRUE(o.Carga(c.d));
    EXPECT_EQ(o.CompruebaDatos(), caso.texto);
  }
}

// A numbering that cannot write every group or division of the course as a
// code that reads back as itself is refused before a run: with "1,2,3 ..." the
// tenth group would be written "0" (read back as no group), with the letters
// the 27th as "a" (read back as the 33rd) or as nothing.
TEST(Alfabetos, NumeracionQueNoCabeSeRechaza) {
  // CodigosFieles counts the indices an alphabet writes as codes that read back as the same index:
  // 26 for either letter set and 9 for the digits.
  EXPECT_EQ(CodigosFieles(Alfabeto::Mayus), 26);
  EXPECT_EQ(CodigosFieles(Alfabeto::Minus), 26);
  EXPECT_EQ(CodigosFieles(Alfabeto::Numeros), 9);
  struct Caso {
    int grupos, divisiones;
    Alfabeto letrasGrupo, letrasDivision;
    const char* texto;
  } casos[] = {
      {9, 2, Alfabeto::Numeros, Alfabeto::Minus, ""},
      {10, 2, Alfabeto::Numeros, Alfabeto::Minus,
       "El curso tiene 10 grupos y la numeración de grupos elegida sólo puede numerar 9. Elija otra numeración de "
       "grupos."},
      {10, 2, Alfabeto::Mayus, Alfabeto::Minus, ""},
      {27, 2, Alfabeto::Mayus, Alfabeto::Minus,
       "El curso tiene 27 grupos y la numeración de grupos elegida sólo puede numerar 26. Elija otra numeración de "
       "grupos."},
      {2, 10, Alfabeto::Mayus, Alfabeto::Numeros,
       "La asignatura MUS tiene 10 divisiones y la numeración de divisiones elegida sólo puede numerar 9. Elija otra "
       "numeración de divisiones."},
      {2, 26, Alfabeto::Mayus, Alfabeto::Minus, ""},
  };
  // The cases sit on each side of those counts: 9 groups pass and 10 fail under digits, 10 groups
  // and 26 groups pass but 27 fail under letters, and 26 divisions pass under Minus.
  for (const Caso& caso : casos) {
    Curso c(caso.grupos);
    c.Optativa("MUS", caso.divisiones, 30, 1, 1, 1);
    c.Alumnos(3, {"MUS"});
    Organizador o;
    ASSERT_TRUE(o.Carga(c.d));
    o.LetrasGrupo = caso.letrasGrupo;
    o.LetrasDivision = caso.letrasDivision;
    EXPECT_EQ(o.CompruebaNumeracion(), caso.texto) << caso.grupos << " " << caso.divisiones;
  }
}
