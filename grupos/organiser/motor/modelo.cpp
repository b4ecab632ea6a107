// The type rows and the run model: one entry per student, sorted so that the
// largest types come last, and the running counts of subjects and course.
#include <cstring>

#include "organizador.h"

namespace organizador {

namespace {
// A counted slot: its position in ListaAsigOptCuenta, with its division and connection.
struct Contada {
  int pos, div, con;
};

// One past the highest slot holding a code, over the first n rows. Example: one row fills slots
// 0..3 and another fills slot 6, which gives 7. No rows, or no codes, give 0.
int MayorCasillaUsada(const std::vector<FichaAlumno>& filas, int n) {
  int usadas = 0;
  for (int i = 0; i < n; ++i)
    for (int j = NumCasillas - 1; j >= 0; --j)
      if (filas[i].Casillas[j].Asig[0] != 0) {
        if (j + 1 > usadas) usadas = j + 1;
        break;
      }
  return usadas;
}

// Division rounded up; callers pass a positive b. Example: Techo(50, 3) = 16 + 1 = 17.
int Techo(int a, int b) { return a / b + (a % b != 0 ? 1 : 0); }
}  // namespace

// ---------------------------------------------------------------- type rows

bool Organizador::MismoTipo(int alumno, int tipo, int flag) const {
  // Rows match on course code, option and repeat flag, and with a nonzero flag also on group.
  // Their counted slots must be equal in number, and each of the student's counted slots must find
  // one with the same list position in the type. With a nonzero flag, that first found slot must
  // also carry the same division and connection. Slot order does not matter.
  const FichaAlumno& s = FichasAlumno[alumno];
  const FichaTipo& t = FichasTipo[tipo];
  if (std::memcmp(s.Curso, t.Curso, 4) != 0) return false;
  if (flag != 0 && s.Grupo != t.Grupo) return false;
  if (s.Opcion != t.Opcion || s.Repite != t.Repite) return false;
  auto contadas = [&](const FichaAlumno& f, std::vector<Contada>& out) {
    for (const CasillaFicha& c : f.Casillas) {
      if (c.Asig[0] == 0) continue;
      int p = PosicionContada(c.Asig);
      if (p >= 0) out.push_back({p, c.Div, c.Con});
    }
  };
  std::vector<Contada> cs, ct;
  contadas(s, cs);
  contadas(t, ct);
  if (cs.size() != ct.size()) return false;
  for (const Contada& a : cs) {
    const Contada* b = nullptr;
    for (const Contada& c : ct)
      if (c.pos == a.pos) {
        b = &c;
        break;
      }
    if (!b) return false;
    if (flag != 0 && (b->div != a.div || b->con != a.con)) return false;
  }
  return true;
}

// Every type row is cleared first, so an empty student table leaves NTipos at 0. Each student row
// joins the first matching type, searched in creation order, or else starts a new one.
void Organizador::CreaTipos(int flag) {
  if (!TablasPresentes) return;
  for (int i = 0; i < MaxAlumnos; ++i) LimpiaFichaTipo(i);
  NTipos = 0;
  if (CuentaAlumnos() == 0) return;
  AsigsUsadas = MayorCasillaUsada(FichasAlumno, NFichasAlumno);
  for (int s = 0; s < NFichasAlumno; ++s) {
    int t = 0;
    while (t < NTipos && !MismoTipo(s, t, flag)) ++t;
    if (t < NTipos) {
      FichasTipo[t].NumAlumnos += FichasAlumno[s].NumAlumnos;
      continue;
    }
    FichaTipo& nueva = FichasTipo[NTipos];
    // The new type takes the whole student row, student count included; its slots are then rebuilt
    // with only the counted ones, packed to the front.
    nueva = FichasAlumno[s];
    for (CasillaFicha& c : nueva.Casillas) c = CasillaFicha{};
    int m = 0;
    for (const CasillaFicha& c : FichasAlumno[s].Casillas)
      if (c.Asig[0] != 0 && PosicionContada(c.Asig) >= 0)
        nueva.Casillas[m++] = c;
    ++NTipos;
  }
  // Numbers run from 1 and match the row index plus one, which TamanoTipo's fast path relies on.
  for (int t = 0; t < NTipos; ++t) FichasTipo[t].Numero = t + 1;
}

int Organizador::AlumnosDelCurso(const char* abrev) const {
  int total = 0;
  for (int t = 0; t < NTipos; ++t)
    if (std::memcmp(FichasTipo[t].Curso, abrev, 4) == 0) total += FichasTipo[t].NumAlumnos;
  return total;
}

// ---------------------------------------------------------------- entries

void Organizador::IniciaClave(ClaveAlumno& e) const {
  e.Tipo = -1;
  e.NumAlumnos = 0;
  e.Fijo = 0;
  e.Curso = -1;
  e.Grupo = -1;
  e.Opcion = 0;
  e.Repite = 0;
  for (int j = 0; j < NumCasillas && j < static_cast<int>(e.Casillas.size()); ++j) e.Casillas[j] = CasillaClave{};
}

// Returns the type's Numero when the entry has the same option, repeat flag and number of
// subjects. Each subject of the type must also take a distinct entry slot with that subject and
// equal division and connection, where the type's Ninguno counts as -1. Otherwise it returns -1.
int Organizador::TipoDeFicha(int tipo, const ClaveAlumno& e) const {
  const FichaTipo& t = FichasTipo[tipo];
  if (t.Opcion != e.Opcion || t.Repite != e.Repite) return -1;
  // Subjects of the type row, looked up once per run.
  struct Asig {
    int k, div, con;
  };
  Asig de_t[NumCasillas];
  int nt = 0;
  for (int j = 0; j < NumCasillas; ++j) {
    // asigTipo_ is filled by AsignaClav before entries are typed; without it each code is looked
    // up here.
    int k = tipo < static_cast<int>(asigTipo_.size()) ? asigTipo_[tipo][j]
                                                     : (t.Casillas[j].Asig[0] ? BuscaAsignatura(t.Curso, t.Casillas[j].Asig, -1) : -1);
    if (k < 0) continue;
    const CasillaFicha& c = t.Casillas[j];
    de_t[nt++] = {k, c.Div == Ninguno ? -1 : c.Div, c.Con == Ninguno ? -1 : c.Con};
  }
  int ne = 0;
  // A slot whose code was not found as a subject keeps -1 and is not counted.
  for (int j = 0; j < NumCasillas; ++j) ne += e.Casillas[j].Asig != -1;
  if (nt != ne) return -1;
  bool usada[NumCasillas] = {};
  for (int i = 0; i < nt; ++i) {
    int j = 0;
    while (j < NumCasillas && (usada[j] || e.Casillas[j].Asig != de_t[i].k)) ++j;
    if (j == NumCasillas) return -1;
    usada[j] = true;
    if (e.Casillas[j].Div != de_t[i].div || e.Casillas[j].Con != de_t[i].con) return -1;
  }
  return t.Numero;
}

// The first matching row wins, in row order.
int Organizador::TipoDeEntrada(const ClaveAlumno& e) const {
  for (int t = 0; t < NTipos; ++t) {
    int n = TipoDeFicha(t, e);
    if (n != -1) return n;
  }
  return -1;
}

int Organizador::TamanoTipo(int tipo) const {
  if (tipo >= 1 && tipo <= NTipos && FichasTipo[tipo - 1].Numero == tipo) return FichasTipo[tipo - 1].NumAlumnos;
  for (int t = 0; t < NTipos; ++t)
    if (FichasTipo[t].Numero == tipo) return FichasTipo[t].NumAlumnos;
  return 1;  // an entry that no type row matched is a type of its own
}

// Orders by type size ascending, then by type number. Entries of one type therefore stay together
// and the largest types sort last. Example: type 7 of size 2 goes before type 3 of size 5.
int Organizador::ComparaClaves(int a, int b) const {
  int ta = TamanoTipo(Claves[a].Tipo), tb = TamanoTipo(Claves[b].Tipo);
  if (ta != tb) return ta - tb;
  return Claves[a].Tipo - Claves[b].Tipo;
}

// Whole entries move, so the packed words and indexes are built only after the sort.
void Organizador::IntercambiaClaves(int a, int b) { std::swap(Claves[a], Claves[b]); }

// ---------------------------------------------------------------- run model

void Organizador::LiberaClav() {
  // Swapping with an empty vector gives the memory back, which clear() alone would not.
  std::vector<EstadoAsig>().swap(EstadosAsig);
  std::vector<EstadoCurso>().swap(EstadosCurso);
  std::vector<ClaveAlumno>().swap(Claves);
  std::vector<std::vector<int>>().swap(asigTipo_);
  std::vector<std::bitset<MaxAsigs + 2>>().swap(comparten_);
  std::vector<int>().swap(ordenTipo_);
  std::vector<int>().swap(inicioTipo_);
  std::vector<uint64_t>().swap(rapida_);
  std::vector<uint64_t>().swap(firma_);
  std::vector<int>().swap(ordenAsig_);
  std::vector<int>().swap(inicioAsig_);
  ModeloPresente = false;
  NClaves = 0;
}

int Organizador::AsignaClav() {
  // Any failed allocation releases the whole model and leaves PosActual at -111.
  auto falla = [&] {
    LiberaClav();
    PosActual = -111;
    return 0;
  };
  // A rebuild always starts from an empty model.
  if (ModeloPresente || !EstadosAsig.empty() || !Claves.empty()) LiberaClav();
  if (!TablasPresentes) return 0;
  CuentaAlumnos();
  if (!Reserva("EN ASIGNACLAV 1", [&] {
        EstadosAsig.assign(NAsigCurs + 5, EstadoAsig{});
        comparten_.assign(NAsigCurs + 2, {});
      }))
    return falla();
  if (!Reserva("EN ASIGNACLAV 2", [&] { EstadosCurso.assign(NCursos + 5, EstadoCurso{}); })) return falla();
  AsigsUsadas = MayorCasillaUsada(FichasAlumno, NFichasAlumno);
  TotalAlumnos = 0;
  for (int t = 0; t < NTipos; ++t) TotalAlumnos += FichasTipo[t].NumAlumnos;
  // One entry per student row, even if the type rows were to count fewer.
  int n = TotalAlumnos > NFichasAlumno ? TotalAlumnos : NFichasAlumno;
  if (n < 0) n = 0;
  if (!Reserva("EN ASIGNACLAV 3", [&] {
        Claves.resize(static_cast<std::size_t>(n) + 5);
        asigTipo_.assign(NTipos, std::vector<int>(NumCasillas, -1));
        ordenTipo_.assign(n, 0);
        rapida_.assign(n, 0);
        firma_.assign(n, 0);
        ordenAsig_.assign(static_cast<std::size_t>(n) * NumCasillas, 0);
        inicioAsig_.assign(static_cast<std::size_t>(NAsigCurs) + 2, 0);
        // Type numbers reach NTipos plus one per entry of a type of its own, at most n; the
        // counting sort needs one slot above the highest number.
        inicioTipo_.assign(static_cast<std::size_t>(NTipos) + n + 3, 0);
      }))
    return falla();
  for (int i = 0; i < n; ++i) {
    if (!Reserva("EN ASIGNACLAV 31", [&] { Claves[i].Casillas.assign(NumCasillas + 1, CasillaClave{}); }))
      return falla();
    IniciaClave(Claves[i]);
  }
  for (int k = 0; k < NAsigCurs; ++k) {
    EstadosAsig[k].Curso = BuscaCurso(AsigCurs[k].Curso, -1);
    EstadosAsig[k].NDiv = AsigCurs[k].NDiv;
  }
  // Entries from the student rows.
  for (int s = 0; s < NFichasAlumno; ++s) {
    const FichaAlumno& f = FichasAlumno[s];
    ClaveAlumno& e = Claves[s];
    e.Alumno = f.Numero;
    e.NumAlumnos = 1;
    e.Curso = BuscaCurso(f.Curso, -1);
    e.Opcion = f.Opcion;
    e.Repite = f.Repite;
    e.Selec = f.Selec;
    // Values above 127, Ninguno included, leave the entry without a group.
    if (f.Grupo <= 127) e.Grupo = f.Grupo;
    int m = 0;
    for (int j = 0; j < NumCasillas; ++j) {
      const CasillaFicha& c = f.Casillas[j];
      // Uncounted codes do not take a slot, so counted subjects pack to the front. A counted code
      // that names no subject still uses a slot, left at -1.
      if (c.Asig[0] == 0 || PosicionContada(c.Asig) < 0)
        continue;
      int k = BuscaAsignatura(f.Curso, c.Asig, -1);
      if (k >= 0) {
        EstadosAsig[k].TotalAlum += e.NumAlumnos;
        EstadosAsig[k].Curso = e.Curso;
        e.Casillas[m].Asig = k;
        if (e.Grupo >= 0) {
          // Divisions and connections are kept only for placed entries; Ninguno and other values
          // above 127 stay -1.
          if (c.Div <= 127) e.Casillas[m].Div = c.Div;
          e.Casillas[m].Con = c.Con == Ninguno ? -1 : c.Con;
        }
      }
      ++m;
    }
  }
  NClaves = NFichasAlumno;
  for (int t = 0; t < NTipos; ++t)
    for (int j = 0; j < NumCasillas; ++j)
      if (FichasTipo[t].Casillas[j].Asig[0] != 0)
        asigTipo_[t][j] = BuscaAsignatura(FichasTipo[t].Curso, FichasTipo[t].Casillas[j].Asig, -1);
  // Own type numbers start above the type rows. Example: with 12 rows, the first unmatched entry
  // gets 13.
  int propio = NTipos;
  for (int i = 0; i < NClaves; ++i) {
    Claves[i].Tipo = TipoDeEntrada(Claves[i]);
    // No type row matches it (odd data): it becomes a type of its own, so
    // that it is placed, compared and collected like any other student.
    if (Claves[i].Tipo == -1) Claves[i].Tipo = ++propio;
  }
  OrdenaShell(
      NClaves, [&](int a, int b) { return ComparaClaves(a, b); }, [&](int a, int b) { IntercambiaClaves(a, b); });

  for (int k = 0; k < NAsigCurs; ++k) {
    EstadoAsig& ea = EstadosAsig[k];
    int d = ea.NDiv;
    // A negative or zero number of divisions gives no usable matrices.
    if (d <= 0) continue;
    int g = NGrupCurso(ea.Curso);
    // Example: 50 students in 3 divisions give an optimum of 17, and MaxAlum is raised to at least
    // that.
    ea.Optimo = Techo(ea.TotalAlum, d);
    if (AsigCurs[k].MaxAlum < ea.Optimo) AsigCurs[k].MaxAlum = ea.Optimo;
    // With no groups the rows stay empty while AlumDiv is still filled, so Valida rejects every
    // group of the subject.
    auto matriz = [&](Matriz& m, const char* tabla, const char* fila, int valor) {
      return Reserva(tabla, [&] { m.resize(d + 1); }) &&
             [&] {
               for (int r = 0; r <= d; ++r)
                 if (g > 0 && !Reserva(fila, [&] { m[r].assign(g, valor); })) return false;
               return true;
             }();
    };
    if (!matriz(ea.AlumDivGrupo, "EN ASIGNACLAV 4", "EN ASIGNACLAV 5", 0) ||
        !matriz(ea.ConDivGrupo, "EN ASIGNACLAV 6", "EN ASIGNACLAV 7", -1) ||
        !matriz(ea.ConTanteo, "EN ASIGNACLAV 8", "EN ASIGNACLAV 9", -1) ||
        !matriz(ea.Marcas, "EN ASIGNACLAV 10", "EN ASIGNACLAV 11", -1) ||
        !Reserva("EN ASIGNACLAV 12", [&] { ea.AlumDiv.assign(d + 1, 0); }))
      return falla();
    ea.Columnas = g > 0 ? g : 0;
  }
  for (int k = 0; k < NAsigCurs; ++k) {
    // The next subject with the same BlOpt in circular order, or itself when none. Example: with 5
    // subjects, k = 3 checks 4, 0 and then 1.
    EstadosAsig[k].SigBloque = k;
    for (int i = 1; i < NAsigCurs; ++i) {
      int o = (k + i) % NAsigCurs;
      if (AsigCurs[o].BlOpt == AsigCurs[k].BlOpt) {
        EstadosAsig[k].SigBloque = o;
        break;
      }
    }
  }
  for (int c = 0; c < NCursos; ++c) {
    EstadoCurso& ec = EstadosCurso[c];
    int g = FilasCurso[c].NGrup;
    ec.NAsig = 0;
    ec.NGrup = g;
    ec.TotalAlum = AlumnosDelCurso(FilasCurso[c].Abrev);
    if (g > 0) {
      // The optimum is the course's students per group, rounded up, and raises MaxAlum to at least
      // it; each group gets ten option counters.
      ec.Optimo = Techo(ec.TotalAlum, g);
      if (FilasCurso[c].MaxAlum < ec.Optimo) FilasCurso[c].MaxAlum = ec.Optimo;
      if (!Reserva("EN ASIGNACLAV 13", [&] { ec.AlumGrupo.assign(g, 0); }) ||
          !Reserva("EN ASIGNACLAV 14", [&] { ec.AlumGrupoOpcion.reserve(g); }))
        return falla();
      for (int r = 0; r < g; ++r)
        if (!Reserva("EN ASIGNACLAV 15", [&] { ec.AlumGrupoOpcion.push_back({}); })) return falla();
    }
  }
  // Recomputed from the entries, so only slots that hold a known subject count.
  AsigsUsadas = 0;
  for (int i = 0; i < NClaves; ++i)
    for (int j = NumCasillas - 1; j >= 0; --j)
      if (Claves[i].Casillas[j].Asig != -1) {
        if (j + 1 > AsigsUsadas) AsigsUsadas = j + 1;
        break;
      }
  for (int k = 0; k < NAsigCurs; ++k)
    if (EstadosAsig[k].Curso >= 0) ++EstadosCurso[EstadosAsig[k].Curso].NAsig;
  // Placements already present.
  for (int i = 0; i < NClaves; ++i) {
    ClaveAlumno& e = Claves[i];
    if (e.Curso == -1) continue;
    // A group or division beyond what the course or subject has is dropped. A slot without a
    // division is counted in the undivided row NDiv.
    if (e.Grupo >= EstadosCurso[e.Curso].NGrup) e.Grupo = -1;
    int g = e.Grupo;
    if (g >= 0) EstadosCurso[e.Curso].AlumGrupo[g] += e.NumAlumnos;
    for (int j = 0; j < AsigsUsadas; ++j) {
      CasillaClave& c = e.Casillas[j];
      if (c.Asig < 0) continue;
      EstadoAsig& ea = EstadosAsig[c.Asig];
      if (c.Div > ea.NDiv) c.Div = -1;
      if (g < 0) continue;
      int d = c.Div >= 0 ? c.Div : ea.NDiv;
      if (!Valida(c.Asig, d, g)) continue;
      ea.AlumDiv[d] += e.NumAlumnos;
      ea.AlumDivGrupo[d][g] += e.NumAlumnos;
      ea.ConDivGrupo[d][g] = c.Con;
    }
  }
  for (int k = 0; k < NAsigCurs; ++k) {
    EstadoAsig& ea = EstadosAsig[k];
    if (!ea.TieneMatrices()) continue;
    // Divisions left free: one fewer for each group holding undivided students.
    ea.DivLibres = ea.NDiv;
    for (int g = 0; g < ea.Columnas; ++g)
      if (ea.AlumDivGrupo[ea.NDiv][g] > 0) --ea.DivLibres;
  }
  ProfesoresNecesarios();
  CalculaComparten();
  // Type numbers run from 1 to NTipos plus one per entry of a type of its own.
  for (int i = 0; i < NClaves; ++i) ++inicioTipo_[Claves[i].Tipo + 1];
  for (std::size_t t = 1; t < inicioTipo_.size(); ++t) inicioTipo_[t] += inicioTipo_[t - 1];
  for (int i = 0; i < NClaves; ++i) ordenTipo_[inicioTipo_[Claves[i].Tipo]++] = i;
  for (std::size_t t = inicioTipo_.size() - 1; t > 0; --t) inicioTipo_[t] = inicioTipo_[t - 1];
  inicioTipo_[0] = 0;
  // The packed words are built after the sort, from each entry's final place.
  for (int i = 0; i < NClaves; ++i) Actualiza(Claves[i]);
  // Subjects of the entries: each entry once per subject it takes.
  auto primera = [&](const ClaveAlumno& e, int j) {
    for (int k = 0; k < j; ++k)
      if (e.Casillas[k].Asig == e.Casillas[j].Asig) return false;
    return true;
  };
  for (int i = 0; i < NClaves; ++i)
    for (int j = 0; j < NumCasillas; ++j) {
      int s = Claves[i].Casillas[j].Asig;
      if (s < 0) continue;
      // The sum of mixed subject values does not depend on slot order; repeated subjects add
      // twice.
      firma_[i] += Mezcla(s);
      if (s < NAsigCurs && primera(Claves[i], j)) ++inicioAsig_[s + 1];
    }
  for (std::size_t s = 1; s < inicioAsig_.size(); ++s) inicioAsig_[s] += inicioAsig_[s - 1];
  for (int i = 0; i < NClaves; ++i)
    for (int j = 0; j < NumCasillas; ++j) {
      int s = Claves[i].Casillas[j].Asig;
      if (s >= 0 && s < NAsigCurs && primera(Claves[i], j)) ordenAsig_[inicioAsig_[s]++] = i;
    }
  for (std::size_t s = inicioAsig_.size() - 1; s > 0; --s) inicioAsig_[s] = inicioAsig_[s - 1];
  inicioAsig_[0] = 0;
  ModeloPresente = true;
  return 1;
}

// Which subjects share a student: entries never change their subjects during
// a run, so the connection checks read this instead of walking every entry.
void Organizador::CalculaComparten() {
  // For every subject of the entry's own course, marks all subjects the entry takes, that subject
  // included.
  for (int i = 0; i < NClaves; ++i) {
    const ClaveAlumno& e = Claves[i];
    for (int a = 0; a < NumCasillas; ++a) {
      int s = e.Casillas[a].Asig;
      if (s < 0 || EstadosAsig[s].Curso != e.Curso) continue;
      for (int b = 0; b < NumCasillas; ++b) {
        int t = e.Casillas[b].Asig;
        if (t >= 0) comparten_[s].set(t);
      }
    }
  }
}

int Organizador::NGrupCurso(int c) const {
  if (c < 0 || c >= NCursos) return 0;
  return FilasCurso[c].NGrup;
}

int Organizador::Columnas(int s) const { return EstadosAsig[s].Columnas; }

// A cell (division row d, group g) of subject s that its matrices hold.
bool Organizador::Valida(int s, int d, int g) const {
  // Division row NDiv is valid: it is the undivided row.
  if (s < 0 || s >= NAsigCurs) return false;
  const EstadoAsig& ea = EstadosAsig[s];
  return ea.TieneMatrices() && d >= 0 && d <= ea.NDiv && g >= 0 && g < ea.Columnas;
}

}  // namespace organizador
