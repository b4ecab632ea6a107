// Tree nodes, their levels, displaced items, and the applying and undoing of
// placements on the entries and counts of the run model.
#include "organizador.h"

namespace organizador {

// Slot k of the node names a subject; mapa[k] is the entry's slot holding the
// same subject. Entries of one type may list their subjects in another slot
// order, so slots are matched by subject. False when the two hold different
// subjects.
bool Organizador::EmparejaCasillas(const NodoArbol& nodo, const ClaveAlumno& e, int* mapa) const {
  // Fast path: while each of the first AsigsUsadas slots holds the same subject in node and entry,
  // the map stays the identity; the first mismatch ends the loop and falls through to the search
  // below.
  bool enOrden = true;
  for (int k = 0; k < AsigsUsadas && enOrden; ++k) {
    mapa[k] = k;
    enOrden = e.Casillas[k].Asig == nodo.Casillas[k].Asig;
  }
  if (enOrden) {
    // Even in order, the entry must hold no subject past AsigsUsadas, or it would carry a subject
    // the node lacks.
    for (int k = AsigsUsadas; k < NumCasillas; ++k)
      if (e.Casillas[k].Asig != -1) return false;
    return true;
  }
  // usada stops two node slots with the same subject from claiming one entry slot. Example: node
  // {3,5,-1}, entry {5,3,-1}: slot 0 takes j=1, slot 1 takes j=0, slot 2 maps to -1; ne=2 equals
  // n=2, so true.
  bool usada[NumCasillas + 1] = {};
  int n = 0;
  for (int k = 0; k < AsigsUsadas; ++k) {
    mapa[k] = -1;
    int s = nodo.Casillas[k].Asig;
    // An empty node slot maps to -1, and ColocaEntrada and RetiraEntrada skip it.
    if (s < 0) continue;
    ++n;
    int j = 0;
    while (j < NumCasillas && (usada[j] || e.Casillas[j].Asig != s)) ++j;
    if (j == NumCasillas) return false;
    usada[j] = true;
    mapa[k] = j;
  }
  // Every node subject was found; counting the entry's filled slots over all NumCasillas rejects
  // an entry with extra subjects.
  int ne = 0;
  for (int j = 0; j < NumCasillas; ++j) ne += e.Casillas[j].Asig != -1;
  return ne == n;
}

int Organizador::BuscaEntradaLibre(const NodoArbol& nodo) const {
  // Only entries of the node's type qualify: walk them alone, in entry order.
  if (nodo.Tipo < 0 || nodo.Tipo + 1 >= static_cast<int>(inicioTipo_.size())) return -1;
  for (int n = inicioTipo_[nodo.Tipo]; n < inicioTipo_[nodo.Tipo + 1]; ++n) {
    // ordenTipo_ between inicioTipo_[t] and inicioTipo_[t+1] yields entry indices. The first free
    // match is returned, so repeated calls take entries in that order.
    const int i = ordenTipo_[n];
    const ClaveAlumno& e = Claves[i];
    // Free means not fixed and without a group (-1), with the node's course, option and repeat
    // value.
    if (!e.Fijo && e.Grupo == -1 && e.Curso == nodo.Curso && e.Opcion == nodo.Opcion && e.Repite == nodo.Repite &&
        e.Tipo == nodo.Tipo)
      return i;
  }
  return -1;
}

int Organizador::BuscaEntradaNueva(const NodoArbol& nodo, bool anterior) const {
  // anterior selects the previous placement (GrupoAnt, DivAnt) instead of the current one; it is
  // used to lift displaced students out of where they were.
  int grupo = anterior ? nodo.GrupoAnt : nodo.Grupo;
  int mapa[NumCasillas + 1];
  const uint64_t buscada = Rapida(0, nodo.Curso, grupo, nodo.Repite, nodo.Opcion);
  // The signature sums Mezcla over the subjects, so it ignores slot order. Entries listing the
  // same subjects in another order still pass the prefilter.
  uint64_t firma = 0;
  for (int k = 0; k < AsigsUsadas; ++k)
    if (nodo.Casillas[k].Asig >= 0) firma += Mezcla(nodo.Casillas[k].Asig);
  for (int i = 0; i < NClaves; ++i) {
    // Cheap prefilter on the stored key and signature; the field tests below confirm the match.
    if (rapida_[i] != buscada || firma_[i] != firma) continue;
    const ClaveAlumno& e = Claves[i];
    if (e.Fijo || e.Curso != nodo.Curso || e.Opcion != nodo.Opcion || e.Repite != nodo.Repite || e.Grupo != grupo)
      continue;
    if (!EmparejaCasillas(nodo, e, mapa)) continue;
    bool igual = true;
    for (int k = 0; k < AsigsUsadas && igual; ++k) {
      if (nodo.Casillas[k].Asig < 0) continue;
      int d = anterior ? nodo.Casillas[k].DivAnt : nodo.Casillas[k].Div;
      int ed = e.Casillas[mapa[k]].Div;
      // The entry matches only if every node subject sits in a set division equal to the node's
      // current or previous one.
      igual = ed != -1 && ed == d;
    }
    if (igual) return i;
  }
  return -1;
}

void Organizador::ColocaEntrada(ClaveAlumno& e, int g, const NodoArbol& nodo, bool anterior) {
  int mapa[NumCasillas + 1];
  // Builds mapa from node slot to entry slot; slots mapped to -1 are skipped below.
  EmparejaCasillas(nodo, e, mapa);
  EstadoCurso* ec = e.Curso >= 0 && e.Curso < NCursos ? &EstadosCurso[e.Curso] : nullptr;
  // Group counters change only when g is a valid group of the entry's course. Otherwise the entry
  // keeps its group and only the divisions are recorded.
  bool conGrupo = g >= 0 && ec && g < static_cast<int>(ec->AlumGrupo.size());
  if (conGrupo) {
    e.Grupo = g;
    ++ec->AlumGrupo[g];
  }
  for (int k = 0; k < AsigsUsadas; ++k) {
    const CasillaNodo& c = nodo.Casillas[k];
    int s = c.Asig;
    if (s < 0 || mapa[k] < 0) continue;
    int d = anterior ? c.DivAnt : c.Div;
    int x = anterior ? c.ConAnt : c.Con;
    EstadoAsig& ea = EstadosAsig[s];
    // A division outside the subject's range, or a subject without matrices, records nothing for
    // that slot.
    if (d < 0 || d >= ea.NDiv || !ea.TieneMatrices()) continue;
    if (conGrupo && g < ea.Columnas) {
      ++ea.AlumDivGrupo[d][g];
      // The connection is stored per division and group; a later placement into the same cell
      // overwrites it.
      ea.ConDivGrupo[d][g] = x;
    }
    ++ea.AlumDiv[d];
    e.Casillas[mapa[k]].Div = d;
    e.Casillas[mapa[k]].Con = x;
  }
  // Options 'A' to 'J' count in columns 0 to 9; other option values are not counted per option.
  int l = nodo.Opcion - 'A';
  if (conGrupo && l >= 0 && l <= 9) ++ec->AlumGrupoOpcion[g][l];
  Actualiza(e);
}

void Organizador::RetiraEntrada(ClaveAlumno& e, int g, const NodoArbol& nodo, bool anterior) {
  int mapa[NumCasillas + 1];
  EmparejaCasillas(nodo, e, mapa);
  EstadoCurso* ec = e.Curso >= 0 && e.Curso < NCursos ? &EstadosCurso[e.Curso] : nullptr;
  // Uses the same test as ColocaEntrada, so a removal lowers exactly the counters that the
  // placement raised.
  bool conGrupo = g >= 0 && ec && g < static_cast<int>(ec->AlumGrupo.size());
  if (conGrupo) {
    e.Grupo = -1;
    --ec->AlumGrupo[g];
  }
  for (int k = 0; k < AsigsUsadas; ++k) {
    const CasillaNodo& c = nodo.Casillas[k];
    int s = c.Asig;
    if (s < 0 || mapa[k] < 0) continue;
    int d = anterior ? c.DivAnt : c.Div;
    EstadoAsig& ea = EstadosAsig[s];
    if (d < 0 || d >= ea.NDiv || !ea.TieneMatrices()) continue;
    if (conGrupo && g < ea.Columnas) {
      // When the last student leaves division d of group g, its connection is cleared to -1,
      // leaving the cell free to take another.
      if (--ea.AlumDivGrupo[d][g] == 0) ea.ConDivGrupo[d][g] = -1;
    }
    --ea.AlumDiv[d];
    e.Casillas[mapa[k]].Div = -1;
    e.Casillas[mapa[k]].Con = -1;
  }
  int l = nodo.Opcion - 'A';
  if (conGrupo && l >= 0 && l <= 9) --ec->AlumGrupoOpcion[g][l];
  Actualiza(e);
}

void Organizador::AplicaNodo(const NodoArbol& nodo) {
  // A node without a chosen group places nothing. Each pass takes the first free matching entry,
  // and the loop stops early when fewer free entries exist than NumAlumnos.
  if (nodo.Grupo < 0) return;
  for (int i = 0; i < nodo.NumAlumnos; ++i) {
    int e = BuscaEntradaLibre(nodo);
    if (e < 0) break;
    ColocaEntrada(Claves[e], nodo.Grupo, nodo, false);
  }
}

void Organizador::RestauraNodo(const NodoArbol& nodo) {
  // Puts displaced students back in their previous group with their previous divisions and
  // connections.
  if (nodo.GrupoAnt < 0) return;
  for (int i = 0; i < nodo.NumAlumnos; ++i) {
    int e = BuscaEntradaLibre(nodo);
    if (e < 0) break;
    ColocaEntrada(Claves[e], nodo.GrupoAnt, nodo, true);
  }
}

void Organizador::QuitaNodo(const NodoArbol& nodo) {
  // Takes out up to NumAlumnos entries that match the node's current group and divisions, freeing
  // them.
  for (int i = 0; i < nodo.NumAlumnos; ++i) {
    int e = BuscaEntradaNueva(nodo, false);
    if (e < 0) break;
    RetiraEntrada(Claves[e], nodo.Grupo, nodo, false);
  }
}

void Organizador::QuitaNodoAnterior(const NodoArbol& nodo) {
  // Takes out entries still sitting in the node's previous place, making room before the node
  // moves them.
  for (int i = 0; i < nodo.NumAlumnos; ++i) {
    int e = BuscaEntradaNueva(nodo, true);
    if (e < 0) break;
    RetiraEntrada(Claves[e], nodo.GrupoAnt, nodo, true);
  }
}

void Organizador::QuitaNivel(Nivel* nivel) {
  if (!nivel) return;
  // A node with no students ends the level; each node's placement is removed before its
  // children's.
  for (int i = 0; i < MaxItems && i < static_cast<int>(nivel->nodos.size()); ++i) {
    NodoArbol& n = nivel->nodos[i];
    if (n.NumAlumnos == 0) break;
    if (n.Grupo >= 0) QuitaNodo(n);
    QuitaNivel(n.Hijos);
  }
}

void Organizador::RestauraNivel(Nivel* nivel) {
  if (!nivel) return;
  for (int i = 0; i < MaxItems && i < static_cast<int>(nivel->nodos.size()); ++i) {
    NodoArbol& n = nivel->nodos[i];
    if (n.NumAlumnos == 0) break;
    // Only nodes that had a previous group are put back.
    if (n.GrupoAnt >= 0) RestauraNodo(n);
    RestauraNivel(n.Hijos);
  }
}

void Organizador::DeshaceNivel(Nivel* nivel) {
  // All new placements are removed first so the entries they held are free again; RestauraNodo
  // only takes free entries.
  QuitaNivel(nivel);
  RestauraNivel(nivel);
}

// ---------------------------------------------------------------- node arrays

void Organizador::IniciaNodo(NodoArbol& nodo) const {
  nodo.Tipo = -1;
  nodo.NumAlumnos = 0;
  nodo.Curso = -1;
  nodo.Opcion = 0;
  nodo.Repite = 0;
  nodo.GrupoAnt = -1;
  nodo.Grupo = -1;
  // Each node owns AsigsUsadas+1 slots, so the loop clears one slot past the used ones; a node
  // without a slot array is left untouched.
  for (int k = 0; k <= AsigsUsadas && nodo.Casillas; ++k) nodo.Casillas[k] = CasillaNodo{};
  nodo.Hijos = nullptr;
}

Nivel* Organizador::CreaArbol(int n) {
  // The count is clamped to 1..NodosNivel; for example, n=0 gives one node.
  int cuenta = n < NodosNivel ? n : NodosNivel;
  if (cuenta < 1) cuenta = 1;
  Nivel* nivel = nullptr;
  bool ok = Reserva("EN CREA ARBOL 1", [&] {
    nivel = new Nivel;
    nivel->nodos.resize(cuenta);
  });
  // All slot arrays of a level are one block.
  ok = ok && Reserva("EN CREA ARBOL 2", [&] { nivel->casillas.resize(static_cast<std::size_t>(cuenta) * (AsigsUsadas + 1)); });
  // On allocation failure the organiser stops with state 2 and position -111. BuscaArbol does not
  // treat -111 as the stop request it answers with state 1.
  if (!ok) {
    delete nivel;
    EstadoOrganizador = 2;
    PosActual = -111;
    return nullptr;
  }
  for (int i = 0; i < cuenta; ++i) {
    // Node i points into the shared block at i*(AsigsUsadas+1); the block is sized before the
    // pointers are taken.
    nivel->nodos[i].Casillas = &nivel->casillas[static_cast<std::size_t>(i) * (AsigsUsadas + 1)];
    IniciaNodo(nivel->nodos[i]);
  }
  // The last node carries Tipo -2, unlike the free mark -1, and LiberaArbol does not follow its
  // children.
  nivel->nodos[cuenta - 1].Tipo = -2;
  // NivelesVivos counts live levels; LiberaArbol lowers it.
  ++NivelesVivos;
  return nivel;
}

void Organizador::LiberaArbol(Nivel* nivel) {
  if (!nivel) return;
  // Children are freed before their level, and the last node is skipped.
  for (std::size_t i = 0; i + 1 < nivel->nodos.size(); ++i) LiberaArbol(nivel->nodos[i].Hijos);
  delete nivel;
  --NivelesVivos;
}

void Organizador::CopiaNodo(NodoArbol& destino, const NodoArbol& origen) const {
  // Plain assignment would copy the source's slot pointer and leave both nodes sharing one block.
  // The destination keeps its own pointer, and the slot values are copied into it.
  CasillaNodo* casillas = destino.Casillas;
  destino = origen;
  destino.Casillas = casillas;
  for (int k = 0; k <= AsigsUsadas; ++k) destino.Casillas[k] = origen.Casillas[k];
}

// ---------------------------------------------------------------- displaced items

int Organizador::AnadeDesplazado(const ClaveAlumno& e, Nivel* items, int alumnos) {
  int mapa[NumCasillas + 1];
  int i = 0;
  // Items are scanned up to the first free one (Tipo -1); a matching item takes the student in.
  for (; i < MaxItems; ++i) {
    NodoArbol& it = items->nodos[i];
    if (it.Tipo == -1) break;
    // An item holds students of one type only: its students return through
    // the type when the attempt is undone.
    if (it.NumAlumnos <= 2 && it.Tipo == e.Tipo && it.Curso == e.Curso && it.GrupoAnt == e.Grupo &&
        it.Opcion == e.Opcion && it.Repite == e.Repite) {
      bool igual = true;
      if (!EmparejaCasillas(it, e, mapa)) igual = false;
      for (int k = 0; k < AsigsUsadas && igual; ++k)
        if (it.Casillas[k].Asig >= 0 && e.Casillas[mapa[k]].Div != it.Casillas[k].DivAnt) igual = false;
      if (igual) {
        it.NumAlumnos += alumnos;
        // Returns how many items are in use, counted up to the first free slot.
        int usados = i + 1;
        while (usados < MaxItems && items->nodos[usados].Tipo != -1) ++usados;
        return usados;
      }
    }
  }
  // A full list returns MaxItems without adding the student.
  if (i == MaxItems) return MaxItems;  // no room: the student stays where it is
  NodoArbol& it = items->nodos[i];
  it.Tipo = e.Tipo;
  it.Curso = e.Curso;
  it.Opcion = e.Opcion;
  it.Repite = e.Repite;
  // The student's current place becomes the item's previous place; Grupo -1 marks it as not yet
  // placed anew.
  it.GrupoAnt = e.Grupo;
  it.Grupo = -1;
  it.NumAlumnos = alumnos;
  for (int k = 0; k < AsigsUsadas; ++k) {
    CasillaNodo& c = it.Casillas[k];
    c = CasillaNodo{};
    // Subjects are copied in the entry's own slot order; a slot without a division keeps the empty
    // defaults.
    c.Asig = e.Casillas[k].Asig;
    if (e.Casillas[k].Div != -1) {
      c.DivAnt = e.Casillas[k].Div;
      c.ConAnt = e.Casillas[k].Con;
    }
  }
  it.Hijos = nullptr;
  return i + 1;
}

}  // namespace organizador
