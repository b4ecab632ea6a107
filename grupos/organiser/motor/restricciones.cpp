// The checks every candidate placement passes: capacities, the rules on how
// groups, divisions, option letters and blocks combine, and connections.
#include <algorithm>

#include "organizador.h"

namespace organizador {

namespace {
// Sorts v in place and returns how many distinct values it holds, leaving them in ascending order
// at the front; for example {3,1,3} becomes {1,3,…} and 2 is returned.
int Distintos(int* v, int n) {
  std::sort(v, v + n);
  return static_cast<int>(std::unique(v, v + n) - v);
}
}  // namespace

// Returns 1 when n more students fit in group g of the course. The capacity is the course's
// MaxAlum, lowered by the group's own positive limit when that is smaller. With ro 0 the new load
// must also stay within Optimo. Example: MaxAlum 30, group limit 25, 24 already placed and n 2
// give a load of 26 > 25, so 0.
int Organizador::CabeEnGrupo(int curso, int g, int ro, int n) const {
  if (curso < 0 || curso >= NCursos) return 0;
  const EstadoCurso& ec = EstadosCurso[curso];
  if (g < 0 || g >= static_cast<int>(ec.AlumGrupo.size())) return 0;
  const FilaCurso& fc = FilasCurso[curso];
  int capacidad = fc.MaxAlum;
  // Only the first 30 groups have a capacity of their own.
  if (g < MaxMaxAl && fc.NMaxAl[g] > 0 && fc.NMaxAl[g] < capacidad) capacidad = fc.NMaxAl[g];
  int carga = ec.AlumGrupo[g] + n;
  if (carga > capacidad) return 0;
  if (ro == 0 && carga > ec.Optimo) return 0;
  return 1;
}

// Applies the same capacity rule to division d of subject s, using the subject's limits. The group
// index picks the per-group limit, while the load counted is that of the whole division.
int Organizador::CabeEnDivision(int s, int d, int g, int ro, int n) const {
  if (!Valida(s, d, g)) return 0;
  const EstadoAsig& ea = EstadosAsig[s];
  const FilaAsigCur& fa = AsigCurs[s];
  int capacidad = fa.MaxAlum;
  if (g < MaxMaxAl && fa.NMaxAl[g] > 0 && fa.NMaxAl[g] < capacidad) capacidad = fa.NMaxAl[g];
  int carga = ea.AlumDiv[d] + n;
  if (carga > capacidad) return 0;
  if (ro == 0 && carga > ea.Optimo) return 0;
  return 1;
}

// With ra 0, a division takes group g only while it is empty or already holds students of g, so a
// non-empty division never gains a second group.
int Organizador::DivisionAdmiteGrupo(int s, int d, int g, int ra) const {
  if (ra == 1) return 1;
  if (!Valida(s, d, g)) return 0;
  const EstadoAsig& ea = EstadosAsig[s];
  if (ea.AlumDiv[d] == 0) return 1;
  if (ea.AlumDivGrupo[d][g] > 0) return 1;
  return 0;
}

// Maps option letters 'A' to 'J' onto columns 0 to 9 and accepts any other character. A group
// takes the option if it already has a student with it, or if it has no student of any option yet.
// For example, a group holding only 'B' students refuses 'C'.
int Organizador::OpcionAdmitida(int curso, int g, char opcion, int separar, int ro) const {
  if (separar == 0 && ro == 1) return 1;
  int l = opcion - 'A';
  if (l < 0 || l > 9) return 1;
  if (curso < 0 || curso >= NCursos) return 0;
  const EstadoCurso& ec = EstadosCurso[curso];
  if (g < 0 || g >= static_cast<int>(ec.AlumGrupoOpcion.size())) return 0;
  if (ec.AlumGrupoOpcion[g][l] >= 1) return 1;
  for (int v : ec.AlumGrupoOpcion[g])
    if (v != 0) return 0;
  return 1;
}

// Counts the rows 0..NDiv that already hold group g. When there are none, any division is
// accepted; otherwise only the division already holding g is, so with ru 0 a group stays in one
// division of the subject.
int Organizador::UnaDivisionPorGrupo(int s, int d, int g, int ru) const {
  if (ru == 1) return 1;
  if (!Valida(s, d, g)) return 0;
  const EstadoAsig& ea = EstadosAsig[s];
  int usadas = 0;
  for (int j = 0; j <= ea.NDiv; ++j) usadas += ea.AlumDivGrupo[j][g] > 0;
  if (usadas == 0) return 1;
  if (ea.AlumDivGrupo[d][g] > 0) return 1;
  return 0;
}

// The next subject of the block ring; a ring never runs longer than the
// subjects, even if it were broken.
int Organizador::RingSiguiente(int t) const {
  // An out-of-range link yields -1, which ends every walk over the ring.
  int n = EstadosAsig[t].SigBloque;
  return n >= 0 && n < NAsigCurs ? n : -1;
}

// Walks the block ring from s, for at most NAsigCurs steps. It counts the subjects in which group
// g sits in any division, skipping subjects without matrices or with too few columns. Placement is
// refused only when two or more ring subjects hold g and division d of s does not.
int Organizador::BloqueCoherente(int s, int d, int g, int ra, int ru, int ro) const {
  if (ra == 1 && ru == 1 && ro == 1) return 1;
  if (!Valida(s, d, g)) return 0;
  int cuenta = 0;
  int t = s;
  for (int paso = 0; paso < NAsigCurs && t >= 0; ++paso) {
    const EstadoAsig& et = EstadosAsig[t];
    if (et.TieneMatrices() && g < et.Columnas)
      for (int j = 0; j <= et.NDiv; ++j)
        if (et.AlumDivGrupo[j][g] > 0) {
          ++cuenta;
          break;
        }
    t = RingSiguiente(t);
    // Returning to s ends the walk, so each subject of a closed ring is counted once.
    if (t == s) break;
  }
  if (cuenta == 0) return 1;
  if (EstadosAsig[s].AlumDivGrupo[d][g] > 0) return 1;
  if (cuenta < 2) return 1;
  return 0;
}

// If d already holds g the connection is accepted as it stands. Otherwise it collects the
// connections set for groups before g, adds x and counts the distinct values. That count must
// equal min(NAsAlum, NDiv, g+1). Example: NAsAlum 2, NDiv 3, g 1 and earlier connections {0}: x 1
// gives 2 = min(2,3,2), so accepted; x 0 gives 1, so refused.
int Organizador::ConexionAdmitida(int s, int d, int g, int x, int ra, int ru, int ro) const {
  if (ra == 1 && ru == 1 && ro == 1) return 1;
  if (!Valida(s, d, g)) return 0;
  const EstadoAsig& ea = EstadosAsig[s];
  if (ea.AlumDivGrupo[d][g] > 0) return 1;
  // Every scanned cell counts, however many divisions the subject has.
  std::vector<int> valores;
  // The room is NDiv+1 rows times the g earlier groups, plus one slot for x.
  valores.reserve(static_cast<std::size_t>((ea.NDiv + 1) * g + 1));
  for (int k = 0; k < g; ++k)
    for (int j = 0; j <= ea.NDiv; ++j)
      if (ea.ConDivGrupo[j][k] >= 0) valores.push_back(ea.ConDivGrupo[j][k]);
  valores.push_back(x);
  int distintos = Distintos(valores.data(), static_cast<int>(valores.size()));
  int objetivo = std::min({AsigCurs[s].NAsAlum, ea.NDiv, g + 1});
  return distintos == objetivo ? 1 : 0;
}

// Returns 1 when a slot of the node with a tentative division holds a subject of the same option
// block as s and already has tentative connection x. tentDiv and tentCon are indexed by slot and
// need AsigsUsadas entries.
int Organizador::ConexionRepetida(const NodoArbol& nodo, const int* tentDiv, const int* tentCon, int s,
                                  int x) const {
  for (int k = 0; k < AsigsUsadas; ++k) {
    int t = nodo.Casillas[k].Asig;
    if (tentDiv[k] != -1 && t >= 0 && AsigCurs[t].BlOpt == AsigCurs[s].BlOpt && tentCon[k] == x) return 1;
  }
  return 0;
}

// The connection of row j: the first one set over the groups.
int Organizador::FilaConexion(const Matriz& m, int fila, int columnas) const {
  // Returns the first non-negative cell of the row, scanning groups left to right, or -1 when no
  // group has a connection.
  for (int k = 0; k < columnas; ++k)
    if (m[fila][k] >= 0) return m[fila][k];
  return -1;
}

// Returns -2 when x repeats in the option block or clashes with the row's connection, -1 when the
// indices are invalid or the propagation breaks a limit, and 1 on success. ConTanteo[d][g] is
// written before the checks because ConflictoConexion reads ConTanteo.
int Organizador::AsignaConexion(const NodoArbol& nodo, const int* tentDiv, const int* tentCon, int s, int d,
                                int g, int x) {
  if (ConexionRepetida(nodo, tentDiv, tentCon, s, x)) return -2;
  if (!Valida(s, d, g)) return -1;
  EstadoAsig& ea = EstadosAsig[s];
  // Only rows below NDiv are checked against an existing row connection; row NDiv skips this
  // check.
  if (d < ea.NDiv) {
    int fila = FilaConexion(ea.ConTanteo, d, ea.Columnas);
    // For example, a row already connected to 2 refuses x 3.
    if (fila >= 0 && fila != x) return -2;
    // The row already has this connection and the group is already in the division, so nothing
    // needs to change.
    if (fila == x && ea.AlumDivGrupo[d][g] > 0) return 1;
  }
  ea.ConTanteo[d][g] = x;
  // The fill never leaves the block ring, so only the ring's marks are cleared.
  int t = s;
  for (int paso = 0; paso < NAsigCurs && t >= 0; ++paso) {
    for (auto& fila : EstadosAsig[t].Marcas) std::fill(fila.begin(), fila.end(), -1);
    t = RingSiguiente(t);
    if (t == s) break;
  }
  // Seeds the mark 100 at the starting cell before MarcaConexion runs.
  ea.Marcas[d][g] = 100;
  MarcaConexion(s, d, g, x, 100);
  t = s;
  for (int paso = 0; paso < NAsigCurs && t >= 0; ++paso) {
    const EstadoAsig& et = EstadosAsig[t];
    // m counts the rows of t that carry a mark 100, one per row. If there are more marked rows
    // than NProf the assignment fails; for example three marked rows with NProf 2 give -1.
    int m = 0;
    for (int j = 0; j <= et.NDiv && et.TieneMatrices(); ++j)
      for (int k = 0; k < et.Columnas; ++k)
        if (et.Marcas[j][k] == 100) {
          ++m;
          break;
        }
    if (m > AsigCurs[t].NProf || ConflictoConexion(s, d, t, g, m > 0 ? 1 : 0)) {
      // Failure restores the tentative cell from the committed ConDivGrupo, so no partial
      // assignment remains.
      ea.ConTanteo[d][g] = ea.ConDivGrupo[d][g];
      return -1;
    }
    t = RingSiguiente(t);
    if (t == s) break;
  }
  return 1;
}

// Returns 1 on a connection conflict. There is none when NAsAlum is 1, when d already holds g, or
// when row d has connections in more than one group. If every division row of s carries the same
// single connection (more than one division), that is a conflict. Against a subject t sharing with
// s, and only when both are fully connected, two cases conflict: both using one connection with f
// 1, or both using the same two.
int Organizador::ConflictoConexion(int s, int d, int t, int g, int f) const {
  if (AsigCurs[s].NAsAlum == 1) return 0;
  if (!Valida(s, d, g)) return 0;
  const EstadoAsig& es = EstadosAsig[s];
  if (es.AlumDivGrupo[d][g] > 0) return 0;
  int grupos = 0;
  for (int k = 0; k < es.Columnas; ++k) grupos += es.ConTanteo[d][k] >= 0;
  if (grupos > 1) return 0;
  bool comparten = t != s && t >= 0 && t < NAsigCurs && s < static_cast<int>(comparten_.size()) && comparten_[s].test(t);
  // Row connections of a subject: how many rows have one, and which.
  auto filas = [&](const EstadoAsig& e, std::vector<int>& valores) {
    for (int j = 0; j <= e.NDiv && e.TieneMatrices(); ++j) {
      int c = FilaConexion(e.ConTanteo, j, e.Columnas);
      if (c >= 0) valores.push_back(c);
    }
    return static_cast<int>(valores.size());
  };
  std::vector<int> vs;
  int a = filas(es, vs);
  // Distintos sorts vs, so after the resize vs and vt hold sorted distinct values and == compares
  // them as sets.
  int p = Distintos(vs.data(), a);
  vs.resize(p);
  if (es.NDiv > 1 && a == es.NDiv && p == 1) return 1;
  if (t == s || !comparten) return 0;
  const EstadoAsig& et = EstadosAsig[t];
  std::vector<int> vt;
  int b = filas(et, vt);
  int q = Distintos(vt.data(), b);
  vt.resize(q);
  if (a < es.NDiv || b < et.NDiv) return 0;
  if (f == 1 && p == 1 && q == 1) return 1;
  if (p == 2 && q == 2 && vs == vt) return 1;
  return 0;
}

}  // namespace organizador
