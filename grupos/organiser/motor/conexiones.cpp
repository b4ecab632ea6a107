// Connections: the flood fill over cells sharing a value, their numbering by
// components, the teachers they need, and the final numbers of the type rows.
#include <algorithm>
#include <cstring>

#include "organizador.h"

namespace organizador {

namespace {
void Llena(Matriz& m, int valor) {
  for (auto& fila : m) std::fill(fila.begin(), fila.end(), valor);
}
uint8_t Byte(int v) { return v < 0 || v >= Ninguno ? Ninguno : static_cast<uint8_t>(v); }
bool MismoCodigo(const char* a, const char* b) { return std::strncmp(a, b, 4) == 0; }
}  // namespace

// Depth first over the cells linked to (s, d, g) on value x; an explicit stack
// keeps large components off the call stack. The set marked is the same.
int Organizador::MarcaConexion(int s, int d, int g, int x, int m) {
  if (!Valida(s, d, g)) return 0;
  int marcadas = 0;
  pila_.clear();
  pila_.insert(pila_.end(), {s, d, g});
  while (!pila_.empty()) {
    int cg = pila_.back();
    pila_.pop_back();
    int cd = pila_.back();
    pila_.pop_back();
    int cs = pila_.back();
    pila_.pop_back();
    auto visita = [&](int t, int j, int k) {
      EstadoAsig& et = EstadosAsig[t];
      if (et.ConTanteo[j][k] == x && et.Marcas[j][k] == -1) {
        et.Marcas[j][k] = m;
        ++marcadas;
        pila_.insert(pila_.end(), {t, j, k});
      }
    };
    const EstadoAsig& es = EstadosAsig[cs];
    if (cd < es.NDiv)
      for (int k = 0; k < es.Columnas; ++k)
        if (k != cg) visita(cs, cd, k);
    int t = cs;
    for (int paso = 0; paso < NAsigCurs && t >= 0; ++paso) {
      const EstadoAsig& et = EstadosAsig[t];
      if (et.TieneMatrices() && cg < et.Columnas)
        for (int j = 0; j <= et.NDiv; ++j)
          if (!(t == cs && j == cd)) visita(t, j, cg);
      t = RingSiguiente(t);
      if (t == cs) break;
    }
  }
  return marcadas;
}

// Walks the ring of subjects from `inicio`: every cell with a value that
// `vistas` does not hold yet starts a component numbered from `n` (a lone
// cell gives its number back). Returns the next free number.
int Organizador::NumeraAnillo(int inicio, Matriz EstadoAsig::*vistas, int n) {
  int t = inicio;
  for (int paso = 0; paso < NAsigCurs && t >= 0; ++paso) {
    EstadoAsig& et = EstadosAsig[t];
    Matriz& vista = et.*vistas;
    if (et.TieneMatrices())
      for (int j = 0; j <= et.NDiv; ++j)
        for (int k = 0; k < et.Columnas; ++k) {
          int v = et.ConTanteo[j][k];
          if (v < 0 || vista[j][k] != -1) continue;
          vista[j][k] = n;
          if (MarcaConexion(t, j, k, v, n))
            ++n;
          else
            vista[j][k] = -1;
        }
    t = RingSiguiente(t);
    if (t == inicio) break;
  }
  return n;
}

void Organizador::ComponentesConexion() {
  for (int k = 0; k < NAsigCurs; ++k) {
    EstadoAsig& ea = EstadosAsig[k];
    ea.ConTanteo = ea.ConDivGrupo;
    Llena(ea.ConDivGrupo, -1);
    Llena(ea.Marcas, -1);
  }
  for (int i = 0; i < NAsigCurs; ++i) NumeraAnillo(i, &EstadoAsig::ConDivGrupo, 0);
  for (int k = 0; k < NAsigCurs; ++k) EstadosAsig[k].ConDivGrupo = EstadosAsig[k].Marcas;
  for (int i = 0; i < NClaves; ++i)
    for (CasillaClave& c : Claves[i].Casillas) c.Con = -1;
  // Each slot names one cell, so walking the entries gives every slot the
  // value of its cell as walking the cells would.
  for (int i = 0; i < NClaves; ++i) {
    ClaveAlumno& e = Claves[i];
    if (e.Grupo < 0) continue;
    for (CasillaClave& c : e.Casillas) {
      if (c.Asig < 0 || EstadosAsig[c.Asig].Curso != e.Curso || !Valida(c.Asig, c.Div, e.Grupo)) continue;
      const EstadoAsig& ea = EstadosAsig[c.Asig];
      if (ea.AlumDivGrupo[c.Div][e.Grupo] > 0) c.Con = ea.ConDivGrupo[c.Div][e.Grupo];
    }
  }
}

void Organizador::ProfesoresNecesarios() {
  for (int k = 0; k < NAsigCurs; ++k) {
    EstadoAsig& ea = EstadosAsig[k];
    ea.Marcas = ea.ConDivGrupo;
    int cuenta[40] = {};
    for (int j = 0; j <= ea.NDiv && ea.TieneMatrices(); ++j) {
      bool visto[40] = {};
      for (int v : ea.Marcas[j])
        if (v >= 0 && v < 40) visto[v] = true;
      for (int v = 0; v < 40; ++v) cuenta[v] += visto[v];
    }
    int mayor = 0;
    for (int v : cuenta) mayor = std::max(mayor, v);
    ea.ProfNecesarios = mayor > 0 ? mayor : 1;
  }
}

void Organizador::NumeraConexiones() {
  for (int k = 0; k < NAsigCurs; ++k) {
    EstadoAsig& ea = EstadosAsig[k];
    Llena(ea.Marcas, -1);
    ea.ConTanteo = ea.ConDivGrupo;
  }
  int n = 0;
  for (int s = 0; s < NAsigCurs; ++s) n = NumeraAnillo(s, &EstadoAsig::Marcas, n);
  CuentaTipos();
  const int usadas = std::min(AsigsUsadas, NumCasillas);
  for (int p = 0; p < NTipos; ++p)
    for (int a = 0; a < usadas; ++a) FichasTipo[p].Casillas[a].Con = Ninguno;
  // The subject of every looked-at slot, and the type rows of each group.
  std::vector<std::array<int, NumCasillas>> asig(NTipos);
  std::vector<std::vector<int>> porGrupo(256);
  for (int p = 0; p < NTipos; ++p) {
    const FichaTipo& f = FichasTipo[p];
    for (int a = 0; a < NumCasillas; ++a) asig[p][a] = f.Casillas[a].Asig[0] ? BuscaAsignatura(f.Curso, f.Casillas[a].Asig, -1) : -1;
    porGrupo[f.Grupo].push_back(p);
  }
  int top = 0;
  for (int s = 0; s < NAsigCurs; ++s) {
    const EstadoAsig& es = EstadosAsig[s];
    if (!es.TieneMatrices()) continue;
    for (int j = 0; j <= es.NDiv; ++j)
      for (int k = 0; k < es.Columnas && k < Ninguno; ++k) {
        if (es.AlumDivGrupo[j][k] <= 0) continue;
        int v = es.Marcas[j][k];
        for (int p : porGrupo[k]) {
          FichaTipo& f = FichasTipo[p];
          if (std::memcmp(f.Curso, AsigCurs[s].Curso, 4) != 0) continue;
          for (int a = 0; a < usadas; ++a) {
            CasillaFicha& c = f.Casillas[a];
            if (asig[p][a] == s && (c.Div == j || (c.Div == Ninguno && j == es.NDiv))) c.Con = Byte(v);
            top = std::max(top, v);
          }
        }
      }
  }
  // Rows of one group sharing subject and division share a number; pairs of
  // different groups never match, so only a group's later rows are visited.
  for (int p = 0; p < NTipos; ++p) {
    FichaTipo& fp = FichasTipo[p];
    if (fp.Grupo == Ninguno) continue;
    for (int q : porGrupo[fp.Grupo]) {
      if (q <= p) continue;
      FichaTipo& fq = FichasTipo[q];
      if (std::memcmp(fp.Curso, fq.Curso, 4) != 0) continue;
      for (int a = 0; a < usadas; ++a)
        for (int b = 0; b < usadas; ++b) {
          CasillaFicha& ca = fp.Casillas[a];
          CasillaFicha& cb = fq.Casillas[b];
          if (!MismoCodigo(ca.Asig, cb.Asig) || ca.Div != cb.Div) continue;
          if (ca.Con == Ninguno) {
            ++top;
            ca.Con = cb.Con = Byte(top);
          } else if (cb.Con == Ninguno) {
            cb.Con = ca.Con;
          }
        }
    }
  }
  // Divisions nobody else needs are cleared.
  for (int p = 0; p < NTipos; ++p) {
    FichaTipo& fp = FichasTipo[p];
    if (fp.Grupo == Ninguno) continue;
    for (int a = 0; a < usadas; ++a) {
      CasillaFicha& ca = fp.Casillas[a];
      if (ca.Div == Ninguno) continue;
      bool queda = false;
      for (int q = 0; q < NTipos && !queda; ++q) {
        if (q == p) continue;
        const FichaTipo& fq = FichasTipo[q];
        for (int b = 0; b < usadas && !queda; ++b) {
          const CasillaFicha& cb = fq.Casillas[b];
          if (!MismoCodigo(ca.Asig, cb.Asig)) continue;
          if (ca.Con == cb.Con && ca.Con != Ninguno && cb.Div != Ninguno && (fq.Grupo != fp.Grupo || cb.Div != ca.Div))
            queda = true;
          else if (ca.Con != cb.Con && fq.Grupo == fp.Grupo)
            queda = true;
        }
      }
      if (!queda) ca.Div = Ninguno;
    }
  }
  // Each subject's divisions become consecutive from 0; every byte value is
  // covered, so no division number falls outside the table of used ones.
  for (int i = 0; i < NNomAsgs; ++i) {
    const char* codigo = NomAsgs[i].Abrev;
    bool usada[Ninguno] = {};
    for (int p = 0; p < NTipos; ++p)
      for (int a = 0; a < usadas; ++a) {
        const CasillaFicha& c = FichasTipo[p].Casillas[a];
        if (c.Div != Ninguno && MismoCodigo(c.Asig, codigo)) usada[c.Div] = true;
      }
    int nuevo[Ninguno];
    int siguiente = 0;
    for (int d = 0; d < Ninguno; ++d) nuevo[d] = usada[d] ? siguiente++ : d;
    for (int p = 0; p < NTipos; ++p)
      for (int a = 0; a < usadas; ++a) {
        CasillaFicha& c = FichasTipo[p].Casillas[a];
        if (c.Div != Ninguno && MismoCodigo(c.Asig, codigo)) c.Div = static_cast<uint8_t>(nuevo[c.Div]);
      }
  }
  for (int p = 0; p < NTipos; ++p)
    for (CasillaFicha& c : FichasTipo[p].Casillas)
      if (c.Asig[0] == 0) c.Div = c.Con = Ninguno;
}

}  // namespace organizador
