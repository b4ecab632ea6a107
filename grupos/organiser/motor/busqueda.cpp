// The search: a depth-limited tree whose nodes are batches of one type, placed
// directly or by displacing students placed before, every abandoned attempt
// undone exactly.
#include <cstring>

#include "organizador.h"

namespace organizador {

long long Organizador::Factorial(int n) {
  // Returns 1 for n below 2; 20! is the largest value a long long holds.
  long long f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

// The p-th permutation of 0..m-1 in lexicographic order, written back to front.
void Organizador::Permutacion(int m, long long p, int* salida) {
  int libres[NumCasillas + 1];
  int orden[NumCasillas + 1];
  for (int i = 0; i < m; ++i) libres[i] = i;
  int quedan = m;
  // Works in the factorial number system: each step divides p by (m-1-i)! to pick among the values
  // left, then removes the one taken. Example m=3, p=3: idx 1 gives 1, then idx 1 of {0,2} gives
  // 2, then 0. orden {1,2,0} is written out as {0,2,1}.
  for (int i = 0; i < m; ++i) {
    long long f = Factorial(m - 1 - i);
    // p must be below m!, or idx runs past the values left.
    int idx = static_cast<int>(p / f);
    p %= f;
    orden[i] = libres[idx];
    for (int j = idx; j + 1 < quedan; ++j) libres[j] = libres[j + 1];
    --quedan;
  }
  for (int i = 0; i < m; ++i) salida[i] = orden[m - 1 - i];
}

// Places every block of the node in group g. Direct placement tries the strict
// rules before the relaxed ones and starts every range at 0; a trial with
// items taken out applies the flags as given and resumes from the cursors.
bool Organizador::ColocaBloques(NodoArbol& nodo, int g, int ra, int ru, int ro, bool directo, int* cursorDiv,
                                int* cursorPerm, int* tentDiv, int* tentCon, int* ultimaDiv, long long* ultimaPerm) {
  for (int k = 0; k < AsigsUsadas; ++k) {
    int s = nodo.Casillas[k].Asig;
    // A slot that already has a division was placed with its block earlier in this call and is
    // skipped.
    if (s < 0 || tentDiv[k] != -1) continue;
    int miembros[NumCasillas + 1];
    int m = 0;
    // Members are the used slots whose subject shares BlOpt with s. The block is placed together,
    // one order at a time.
    for (int j = 0; j < AsigsUsadas; ++j) {
      int t = nodo.Casillas[j].Asig;
      if (t >= 0 && AsigCurs[t].BlOpt == AsigCurs[s].BlOpt) miembros[m++] = j;
    }
    // Orders beyond 12! are never reached: such a block is tried in its first
    // 12! orders only, so the search always ends.
    long long total = Factorial(m < MaxMiembrosBloque ? m : MaxMiembrosBloque);
    if (m > MaxMiembrosBloque) total = Factorial(MaxMiembrosBloque);
    // The connection count comes from the block's first member.
    int nasalum = AsigCurs[nodo.Casillas[miembros[0]].Asig].NAsAlum;
    // A resumed trial starts at the stored order, with the division cursor moving past the last
    // division tried. Once the cursor reaches total, the block has no order left and the node
    // fails here.
    long long inicio = directo ? 0 : cursorPerm[k];
    if (inicio >= total) return false;
    bool colocado = false;
    for (long long p = inicio; p < total && !colocado; ++p) {
      // A block of 12 has 12! orders: a stop requested while they are tried
      // (the window gets its turns below) ends the search here.
      if (EstadoOrganizador != 0) return false;
      ++OrdenesProbadas;
      *ultimaPerm = p;
      for (int i = 0; i < m; ++i) {
        int mb = miembros[i];
        // Each order starts clean: the members' tentative choices are cleared and ConTanteo is
        // copied from ConDivGrupo, so connections chosen by a failed order do not carry over.
        tentDiv[mb] = tentCon[mb] = -1;
        EstadoAsig& ea = EstadosAsig[nodo.Casillas[mb].Asig];
        for (std::size_t r = 0; r < ea.ConTanteo.size(); ++r) ea.ConTanteo[r] = ea.ConDivGrupo[r];
      }
      int orden[NumCasillas + 1];
      Permutacion(m, p, orden);
      bool todos = true;
      for (int idx = 0; idx < m && todos; ++idx) {
        int mb = miembros[orden[idx]];
        int sub = nodo.Casillas[mb].Asig;
        int libres = EstadosAsig[sub].DivLibres;
        bool hallado = false;
        // Direct placement sweeps rule levels i from 0 to ra and j from 0 to ru, strict before
        // relaxed, with divisions from 0. A resumed trial uses only ra and ru and starts after
        // cursorDiv.
        for (int i = directo ? 0 : ra; i <= ra && !hallado; ++i)
          for (int j = directo ? 0 : ru; j <= ru && !hallado; ++j)
            for (int d = directo ? 0 : cursorDiv[mb] + 1; d < libres && !hallado; ++d) {
              MuestraMemoria();
              // A division is usable only when all four checks pass. The first connection accepted
              // by both ConexionAdmitida and AsignaConexion is taken.
              if (!DivisionAdmiteGrupo(sub, d, g, i) || !UnaDivisionPorGrupo(sub, d, g, j) ||
                  !CabeEnDivision(sub, d, g, ro, nodo.NumAlumnos) || !BloqueCoherente(sub, d, g, i, j, ro))
                continue;
              for (int x = 0; x < nasalum; ++x)
                if (ConexionAdmitida(sub, d, g, x, i, j, ro) &&
                    AsignaConexion(nodo, tentDiv, tentCon, sub, d, g, x) == 1) {
                  tentDiv[mb] = d;
                  tentCon[mb] = x;
                  *ultimaDiv = d;
                  hallado = true;
                  break;
                }
            }
        if (!hallado) {
          *ultimaDiv = libres;
          todos = false;
        }
      }
      // An order succeeds only when every member found a division; otherwise the next order is
      // tried.
      colocado = todos;
    }
    if (!colocado) return false;
  }
  return true;
}

int Organizador::ColocaDirecto(NodoArbol& nodo, int ra, int ru, int ro) {
  // Resets ConTanteo of every subject before any group is tried.
  if (nodo.Curso < 0 || nodo.Curso >= NCursos) return -1;
  for (int k = 0; k < NAsigCurs; ++k) {
    EstadoAsig& ea = EstadosAsig[k];
    for (std::size_t r = 0; r < ea.ConTanteo.size(); ++r) ea.ConTanteo[r] = ea.ConDivGrupo[r];
  }
  int tentDiv[NumCasillas + 1], tentCon[NumCasillas + 1];
  int grupos = NGrupCurso(nodo.Curso);
  // The first group that passes the capacity and option checks and takes every block wins, and the
  // node gets that group with its slots' divisions and connections. Returns 0 on placement and -1
  // when no group fits.
  for (int g = 0; g < grupos; ++g) {
    if (!CabeEnGrupo(nodo.Curso, g, ro, nodo.NumAlumnos) ||
        !OpcionAdmitida(nodo.Curso, g, nodo.Opcion, SepararOpciones, ro))
      continue;
    // Tentative choices start empty for each group, so a failed group leaves none behind.
    for (int k = 0; k <= NumCasillas; ++k) tentDiv[k] = tentCon[k] = -1;
    int ultimaDiv = 0;
    long long ultimaPerm = 0;
    if (!ColocaBloques(nodo, g, ra, ru, ro, true, nullptr, nullptr, tentDiv, tentCon, &ultimaDiv, &ultimaPerm))
      continue;
    nodo.Grupo = g;
    for (int k = 0; k < AsigsUsadas; ++k) {
      nodo.Casillas[k].Div = tentDiv[k];
      nodo.Casillas[k].Con = tentCon[k];
    }
    return 0;
  }
  return -1;
}

int Organizador::PruebaConDesplazados(NodoArbol& nodo, Nivel* items, int g, int curso, int* cursorDiv,
                                      int* cursorPerm, int* tentDiv, int* tentCon, int ra, int ru, int ro) {
  auto enUso = [&](auto&& haz) {
    for (int i = 0; i < MaxItems; ++i) {
      NodoArbol& it = items->nodos[i];
      if (it.NumAlumnos == 0) break;
      haz(it);
    }
  };
  // The items are first lifted out of their previous places, so their room counts as free while
  // the node is tried.
  enUso([&](NodoArbol& it) { QuitaNodoAnterior(it); });
  int ultimaDiv = -1;
  long long ultimaPerm = 0;
  int respuesta = 0;
  if (CabeEnGrupo(curso, g, ro, nodo.NumAlumnos) && OpcionAdmitida(curso, g, nodo.Opcion, SepararOpciones, ro)) {
    for (int k = 0; k <= NumCasillas; ++k) tentDiv[k] = tentCon[k] = -1;
    respuesta = ColocaBloques(nodo, g, ra, ru, ro, false, cursorDiv, cursorPerm, tentDiv, tentCon, &ultimaDiv,
                              &ultimaPerm)
                    ? 1
                    : 0;
  }
  // Every cursor takes the last division and order tried, so the next call on this stage resumes
  // after them instead of repeating them.
  for (int k = 0; k <= NumCasillas; ++k) {
    cursorDiv[k] = ultimaDiv;
    cursorPerm[k] = static_cast<int>(ultimaPerm);
  }
  // The items go back in every case, so the counts leave as they came in. BuscaArbol makes the
  // real moves once a trial succeeds.
  enUso([&](NodoArbol& it) { RestauraNodo(it); });
  return respuesta;
}

void Organizador::VaciaItems(Nivel* items) const {
  for (int i = 0; i < MaxItems; ++i) {
    NodoArbol& it = items->nodos[i];
    // Stops at the first slot that is both free and empty; the slots before it are reset.
    if (it.Tipo == -1 && it.NumAlumnos == 0) break;
    IniciaNodo(it);
  }
}

// Gathers the items of a stage's position; returns how many are in use and
// the group to try.
int Organizador::Reune(int cual, const NodoArbol& nodo, const EstadoEtapa& st, Nivel* items, int* grupo) const {
  // AnadeDesplazado is not const, so calling it from this const method needs the cast.
  Organizador* self = const_cast<Organizador*>(this);
  VaciaItems(items);
  int c = nodo.Curso;
  int usados = 0;
  int numeroTipo = cual == 0 ? FichasTipo[st.tipo].Numero : 0;
  *grupo = cual == 2 ? -1 : st.grupo;
  // Stage 1 looks only at the entries of its type, stage 3 only at those
  // taking its subject, in entry order.
  int desde = 0, hasta = NClaves;
  const std::vector<int>* orden = nullptr;
  if (cual == 0) {
    if (numeroTipo < 0 || numeroTipo + 1 >= static_cast<int>(inicioTipo_.size())) return 0;
    desde = inicioTipo_[numeroTipo];
    hasta = inicioTipo_[numeroTipo + 1];
    orden = &ordenTipo_;
  } else if (cual == 2) {
    if (st.asig < 0 || st.asig + 1 >= static_cast<int>(inicioAsig_.size())) return 0;
    desde = inicioAsig_[st.asig];
    hasta = inicioAsig_[st.asig + 1];
    orden = &ordenAsig_;
    // The group tried: that of the last placed, non-fixed entry of the course.
    const uint64_t mascaraCurso = 0x1FF0000000000ULL;
    const uint64_t delCurso = Rapida(0, c, 0, 0, 0) & mascaraCurso;
    // Scanning backwards finds the last such entry first; the key test is a prefilter that the
    // field tests confirm.
    for (int i = NClaves - 1; i >= 0; --i)
      if ((rapida_[i] & mascaraCurso) == delCurso && Claves[i].Grupo >= 0 && !Claves[i].Fijo && Claves[i].Curso == c) {
        *grupo = Claves[i].Grupo;
        break;
      }
  }
  const uint64_t mascara = 0x1FFFFFFFF0000ULL;  // fixed flag, course and group
  const uint64_t delGrupo = Rapida(0, c, st.grupo, 0, 0);
  for (int n = desde; n < hasta; ++n) {
    const int i = orden ? (*orden)[n] : n;
    // Stages 0 and 1 skip entries whose key differs from the stage's course and group in the
    // masked bits.
    if (cual != 2 && (rapida_[i] & mascara) != delGrupo) continue;
    const ClaveAlumno& e = Claves[i];
    if (e.Curso != c || e.Fijo) continue;
    bool toma = false;
    if (cual == 0)
      toma = e.Tipo == numeroTipo && e.Grupo == st.grupo;
    else if (cual == 1)
      toma = e.Grupo == st.grupo;
    else
      toma = e.Grupo >= 0;  // it takes the stage's subject
    // Each taken entry adds one student to a matching item or a new one; usados ends as the number
    // of items in use after the last addition.
    if (toma) usados = self->AnadeDesplazado(e, items, 1);
  }
  return usados;
}

int Organizador::Etapa(int cual, NodoArbol& nodo, int ra, int ru, int ro, Nivel* items, int primera) {
  if (nodo.Curso < 0 || nodo.Curso >= NCursos) return -1;
  // The position and cursors stay in etapas_[cual] between calls, so each call resumes where the
  // last one stopped. Stage 0 walks types, stage 1 groups and stage 2 subjects.
  EstadoEtapa& st = etapas_[cual];
  auto reinicia = [&] {
    for (int k = 0; k <= NumCasillas; ++k) {
      st.cursorDiv[k] = -1;
      st.cursorPerm[k] = 0;
    }
  };
  if (primera) {
    st.grupo = st.tipo = st.asig = 0;
    reinicia();
  }
  const int c = nodo.Curso;
  const int grupos = NGrupCurso(c);
  bool sinAsignaturas = true;
  for (int k = 0; k < AsigsUsadas; ++k) sinAsignaturas = sinAsignaturas && nodo.Casillas[k].Asig < 0;
  // Stage 0 walks every type within a group before moving to the next group: with NTipos 3,
  // (group, type) goes (0,0), (0,1), (0,2), (1,0).
  auto avanza = [&] {
    if (cual == 0) {
      if (++st.tipo >= NTipos) {
        st.tipo = 0;
        ++st.grupo;
      }
    } else if (cual == 1) {
      ++st.grupo;
    } else {
      ++st.asig;
    }
  };
  auto agotada = [&] { return cual == 2 ? st.asig >= NAsigCurs : (st.grupo >= grupos || (cual == 0 && NTipos == 0)); };
  for (; !agotada(); avanza()) {
    if (cual == 0) {
      const FichaTipo& t = FichasTipo[st.tipo];
      // Skips types of other courses, compared on the first 4 bytes of the abbreviation, and the
      // node's own type.
      if (std::memcmp(t.Curso, FilasCurso[c].Abrev, 4) != 0 || t.Numero == nodo.Tipo) continue;
    } else if (cual == 2 && std::memcmp(AsigCurs[st.asig].Curso, FilasCurso[c].Abrev, 4) != 0) {
      continue;
    }
    int g = -1;
    int n = Reune(cual, nodo, st, items, &g);
    // A position with nothing to displace, or no group to try, moves on.
    if (n == 0 || g < 0) continue;
    int tentDiv[NumCasillas + 1], tentCon[NumCasillas + 1];
    // On success the position is kept, so the next call retries it with the cursors past this
    // answer. The return value is how many items were gathered.
    if (PruebaConDesplazados(nodo, items, g, c, st.cursorDiv, st.cursorPerm, tentDiv, tentCon, ra, ru, ro)) {
      nodo.Grupo = g;
      for (int k = 0; k < AsigsUsadas; ++k) {
        nodo.Casillas[k].Div = tentDiv[k];
        nodo.Casillas[k].Con = tentCon[k];
      }
      // A node without subjects has no cursor to move on: the next call
      // resumes at the next position, so the search always ends.
      if (sinAsignaturas) {
        avanza();
        reinicia();
      }
      return n;
    }
    // A failed position clears the cursors, so the next position starts from the first division
    // and order.
    reinicia();
  }
  return -1;
}

int Organizador::DesplazaPorTipo(NodoArbol& nodo, int ra, int ru, int ro, Nivel* items, int primera) {
  return Etapa(0, nodo, ra, ru, ro, items, primera);
}

int Organizador::DesplazaPorGrupo(NodoArbol& nodo, int ra, int ru, int ro, Nivel* items, int primera) {
  return Etapa(1, nodo, ra, ru, ro, items, primera);
}

int Organizador::DesplazaPorAsignatura(NodoArbol& nodo, int ra, int ru, int ro, Nivel* items, int primera) {
  return Etapa(2, nodo, ra, ru, ro, items, primera);
}

int Organizador::BuscaHueco(NodoArbol& nodo, int ra, int ru, int ro, int profundidad, Nivel* items, int reinicio) {
  ++NodosProbados;
  // At depth 0 only direct placement is tried, which returns 0 or -1.
  if (profundidad == 0) return ColocaDirecto(nodo, ra, ru, ro);
  // A restart goes back to stage 1 with fresh stage state; otherwise the stored stage resumes.
  if (reinicio) {
    etapa_ = 1;
    primeraEtapa_ = 1;
  }
  auto prueba = [&](int cual, int siguiente) {
    // On success the stage is kept and marked as begun; on failure the next stage is selected and
    // will start fresh.
    int r = Etapa(cual, nodo, ra, ru, ro, items, primeraEtapa_);
    if (r > 0) {
      primeraEtapa_ = 0;
      return r;
    }
    etapa_ = siguiente;
    primeraEtapa_ = 1;
    return -1;
  };
  if (etapa_ == 1) {
    int r = prueba(0, 2);
    if (r > 0) return r;
  }
  // Displacing by group and by subject is tried only when all three rule levels are 1.
  if (!(ra == 1 && ru == 1 && ro == 1)) return -1;
  if (etapa_ == 2) {
    int r = prueba(1, 3);
    if (r > 0) return r;
  }
  // etapa_ 4 means every stage is used up.
  if (etapa_ != 3) return -1;
  int r = prueba(2, 4);
  return r > 0 ? r : -1;
}

int Organizador::BuscaArbol(Nivel* nivel, int ra, int ru, int ro, int profundidad) {
  // A negative position other than -111 is a stop request: the state becomes 1 and nothing is
  // placed.
  if (PosActual < 0 && PosActual != -111) {
    EstadoOrganizador = 1;
    return 0;
  }
  MuestraMemoria();
  // One scratch level gathers the items for every node; its cost is taken from MemoriaLibre and
  // given back at the end.
  Nivel* items = CreaArbol(NodosNivel);
  const long coste = static_cast<long>(NodosNivel) * (28 + 8 * (AsigsUsadas + 1));
  MemoriaLibre -= coste;
  bool fallo = false;
  for (std::size_t i = 0; nivel && i < nivel->nodos.size(); ++i) {
    NodoArbol& nodo = nivel->nodos[i];
    if (nodo.NumAlumnos == 0) break;
    if (fallo) break;
    int reinicio = 1;
    // Each round asks BuscaHueco for the next answer for this node, restarting only on the first
    // round.
    for (;;) {
      if (EstadoOrganizador != 0 || !items) {
        fallo = true;
        break;
      }
      int r = BuscaHueco(nodo, ra, ru, ro, profundidad, items, reinicio);
      reinicio = 0;
      if (r == -1) {
        fallo = true;
        break;
      }
      // 0 means the node fits directly: its students are placed and the next node follows.
      if (r == 0) {
        AplicaNodo(nodo);
        break;
      }
      if (profundidad == 0) {
        fallo = true;
        break;
      }
      // Creates r nodes for the items plus one more, subject to CreaArbol's clamp to NodosNivel.
      Nivel* hijos = CreaArbol(r + 1);
      if (!hijos) {
        fallo = true;
        break;
      }
      nodo.Hijos = hijos;
      // The items are copied because the next BuscaHueco call reuses the scratch level.
      for (int h = 0; h < r && h < MaxItems; ++h) CopiaNodo(hijos->nodos[h], items->nodos[h]);
      for (int h = 0; h < r && h < MaxItems; ++h)
        if (hijos->nodos[h].NumAlumnos > 0) QuitaNodoAnterior(hijos->nodos[h]);
      AplicaNodo(nodo);
      // When all children are placed, the node is done. Otherwise the whole attempt is undone
      // (node removed, children undone and freed) and the next answer is tried.
      if (BuscaArbol(hijos, ra, ru, ro, profundidad - 1) == 1) break;
      QuitaNodo(nodo);
      DeshaceNivel(hijos);
      LiberaArbol(hijos);
      nodo.Hijos = nullptr;
    }
  }
  LiberaArbol(items);
  MemoriaLibre += coste;
  // Returns 1 only when every node of the level was placed.
  return fallo ? 0 : 1;
}

}  // namespace organizador
