// The placement driver: batch by batch from the largest types, sixteen
// combinations of relaxed rules and depths per batch.
#include <cstring>

#include "organizador.h"

namespace organizador {

namespace {
// Builds the subject line shown for an entry: "* ", then each used slot's code followed by a
// space, then " *". Each code is cut to its first three characters or its terminating zero. Slots
// without a subject are skipped, so an entry with none gives "*  *", the same text the callers
// show for an out-of-range position.
std::string Asignaturas(const Organizador& o, const ClaveAlumno& e) {
  std::string texto = "* ";
  for (int j = 0; j < o.AsigsUsadas; ++j) {
    int k = e.Casillas[j].Asig;
    if (k < 0) continue;
    texto.append(o.AsigCurs[k].Asig, strnlen(o.AsigCurs[k].Asig, 3));
    texto += ' ';
  }
  return texto + " *";
}
}  // namespace

// Both values are set so that ColocaAlumnos stops at either of its checks. It tests the state at
// the top of its loop, and tests both values after MuestraMemoria, which may call this method.
void Organizador::Parar() {
  EstadoOrganizador = 1;
  PosActual = -1;
}

std::string Organizador::TextoProgreso(int posicion, int lote) const {
  std::string texto = Regenerando == 0 ? "* *     G E N E R A N D O     * *\n" : "* *   R E G E N E R A N D O   * *\n";
  texto += "* \n";
  texto += " Colocando " + std::to_string(lote) + " alumnos del tipo:\n";
  if (posicion < 0 || posicion >= NClaves) return texto + "*  *";
  return texto + Asignaturas(*this, Claves[posicion]);
}

std::string Organizador::TextoNoColocados(int posicion) const {
  std::string texto = "\nNO PUEDO COLOCAR: " + std::to_string(LoteActual) + " alumnos del tipo: \n";
  if (posicion < 0 || posicion >= NClaves) return texto + "*  *";
  return texto + Asignaturas(*this, Claves[posicion]);
}

// Counts students, not entries: each entry without a group adds its NumAlumnos, which AsignaClav
// sets to 1 per student row.
int Organizador::SinColocar() const {
  int n = 0;
  for (int i = 0; i < NClaves; ++i)
    if (Claves[i].Grupo < 0) n += Claves[i].NumAlumnos;
  return n;
}

void Organizador::MuestraNoColocados(int p) { observador_->MuestraNoColocados(TextoNoColocados(p)); }

// The batch is the smallest of three limits: how many entries of the same type lie at p and below
// (entry 0 is never counted), the course's group capacity, and the smallest capacity among the
// entry's subjects. A capacity is the optimum when PrimerOptimo is 0, otherwise MaxAlum, and 1000
// when unknown. While entry p+1 shares the type, the previous batch b also caps it. Example:
// entries 3..10 of one type, course limit 28, subject limits 30 and 6 give min(8, 28, 6) = 6.
int Organizador::CalculaLote(int p, int b) const {
  const ClaveAlumno& e = Claves[p];
  int racha = 1;
  for (int q = p - 1; q >= 1 && Claves[q].Tipo == e.Tipo; --q) ++racha;
  int limiteGrupo = 1000;
  if (e.Curso >= 0 && e.Curso < NCursos)
    limiteGrupo = PrimerOptimo == 0 ? EstadosCurso[e.Curso].Optimo : FilasCurso[e.Curso].MaxAlum;
  int limiteAsig = 1000;
  for (int j = 0; j < AsigsUsadas; ++j) {
    int k = e.Casillas[j].Asig;
    if (k < 0) continue;
    int l = PrimerOptimo == 0 ? EstadosAsig[k].Optimo : AsigCurs[k].MaxAlum;
    if (l < limiteAsig) limiteAsig = l;
  }
  int n = racha;
  if (limiteGrupo < n) n = limiteGrupo;
  if (limiteAsig < n) n = limiteAsig;
  // At the top of the table there is no entry above: another type.
  if (p + 1 < NClaves && Claves[p + 1].Tipo == e.Tipo && b < n) n = b;
  return n;
}

void Organizador::BorraAsignaciones(const char* abrev) {
  for (int t = 0; t < NTipos; ++t) {
    FichaTipo& f = FichasTipo[t];
    if (std::memcmp(f.Curso, abrev, 4) != 0) continue;
    f.Grupo = Ninguno;
    for (CasillaFicha& c : f.Casillas) c.Div = c.Con = Ninguno;
  }
}

// Returns 0 when the course is unknown, or when, after components and teachers are recounted from
// the loaded placements, any subject needs more teachers than its NProf. Otherwise every entry
// already in a group is marked fixed so ColocaAlumnos skips it, and its packed word is refreshed
// to match.
int Organizador::PreparaNoColocados(const char* abrev) {
  if (BuscaCurso(abrev, -1) < 0) return 0;
  ComponentesConexion();
  ProfesoresNecesarios();
  for (int k = 0; k < NAsigCurs; ++k)
    if (EstadosAsig[k].ProfNecesarios > AsigCurs[k].NProf) {
      observador_->Aviso("Imposible generar. Se necesitan demasiados profesores en alguna asignatura");
      return 0;
    }
  for (int i = 0; i < NClaves; ++i)
    if (Claves[i].Grupo >= 0) {
      Claves[i].Fijo = 1;
      Actualiza(Claves[i]);
    }
  return 1;
}

// Walks the sorted entries from the last one, where the largest types sit, down to 0, skipping
// fixed entries, other courses and, in "uno" mode, unselected ones. Each batch is tried under up
// to sixteen combinations of ra, ru, ro and depth, or eight when PrimerOptimo is 1 because ro then
// starts at 1. Each try uses a fresh two-level tree, and the first success moves PosActual past
// the batch. A batch that no combination places is reported and ends the whole run.
void Organizador::ColocaAlumnos(const char* abrev) {
  const int curso = BuscaCurso(abrev, -1);
  NivelesBusqueda = 2;
  // 1000 leaves the first batch bounded only by the run length and the capacities.
  LoteActual = 1000;
  PosActual = NClaves - 1;
  EstadoOrganizador = 0;
  while (PosActual >= 0) {
    if (EstadoOrganizador == 1) {
      MuestraMemoria();
      return;
    }
    const ClaveAlumno& e = Claves[PosActual];
    if (e.Fijo || e.Curso != curso || (ModoOrganizar == "uno" && e.Selec == 0)) {
      --PosActual;
      continue;
    }
    // The position is kept before the window gets a turn: a stop request
    // there moves PosActual below 0, and no entry is read at -1.
    const int p = PosActual;
    MuestraMemoria();
    if (PosActual < 0 || EstadoOrganizador == 1) return;
    LoteActual = CalculaLote(p, LoteActual);
    observador_->MuestraProgreso(p, LoteActual, TextoProgreso(p, LoteActual));
    bool colocado = false;
    for (int ra = 0; ra <= 1 && !colocado; ++ra)
      for (int ru = 0; ru <= 1 && !colocado; ++ru)
        for (int ro = PrimerOptimo; ro <= 1 && !colocado; ++ro)
          for (int prof = 0; prof <= 1 && !colocado; ++prof) {
            Nivel* nivel = CreaArbol(2);
            // A tree that cannot be made skips only this combination; the loops go on with the
            // next one.
            if (!nivel) continue;
            NodoArbol& n = nivel->nodos[0];
            const ClaveAlumno& ep = Claves[p];
            n.Tipo = ep.Tipo;
            n.Curso = ep.Curso;
            n.Opcion = ep.Opcion;
            n.Repite = ep.Repite;
            n.NumAlumnos = LoteActual;
            n.GrupoAnt = n.Grupo = -1;
            for (int k = 0; k < AsigsUsadas; ++k) {
              n.Casillas[k] = CasillaNodo{};
              n.Casillas[k].Asig = ep.Casillas[k].Asig;
            }
            n.Hijos = nullptr;
            EstadoOrganizador = 0;
            int r = BuscaArbol(nivel, ra, ru, ro, prof);
            LiberaArbol(nivel);
            if (r == 1) {
              PosActual -= LoteActual;
              colocado = true;
            } else {
              // A failed search marks the run stopped; the next combination clears the mark before
              // its search, so after the last failure the state is still 1 when the batch is
              // reported.
              EstadoOrganizador = 1;
            }
          }
    if (colocado) continue;
    MuestraNoColocados(p);
    // PosActual is left below the failed batch, where a success would have left it, before the run
    // ends.
    PosActual = p - LoteActual;
    return;
  }
}

// Only the first course row is organised. Mode 1 clears the course's type-row placements before
// building the model; the other modes keep them and fix the entries already placed.
void Organizador::EjecutaModo(int n) {
  if (!TablasPresentes) return;
  char abrev[4];
  std::memcpy(abrev, FilasCurso[0].Abrev, 4);
  if (n == 1) {
    BorraAsignaciones(abrev);
    if (AsignaClav() == 1) ColocaAlumnos(abrev);
  } else {
    if (AsignaClav() == 1 && PreparaNoColocados(abrev) == 1) ColocaAlumnos(abrev);
  }
}

// Regenerando only picks the progress title; ColocaAlumnos reads ModoOrganizar. The finish display
// is shown even when the model could not be built.
void Organizador::Organiza(Modo modo) {
  EstadoOrganizador = 0;
  NodosProbados = 0;
  OrdenesProbadas = 0;
  switch (modo) {
    case Modo::Todos: ModoOrganizar = "todos"; Regenerando = 0; break;
    case Modo::NoColocados: ModoOrganizar = "nocol"; Regenerando = 1; break;
    case Modo::Seleccion: ModoOrganizar = "uno"; Regenerando = 1; break;
  }
  EjecutaModo(static_cast<int>(modo));
  observador_->MuestraFin();
  PosActual = -1;
}

}  // namespace organizador
