// Collecting a run: the entries become type rows again, with the subjects
// that took no part in the placement added back, and then the rows to store.
#include <cctype>
#include <cstring>

#include "organizador.h"

namespace organizador {

namespace {
int BuscaSinCaso(const Organizador& o, const char* curso, const char* asig) {
  for (int i = 0; i < o.NAsigCurs; ++i) {
    if (std::memcmp(o.AsigCurs[i].Curso, curso, 4) != 0) continue;
    bool igual = true;
    for (int j = 0; j < 4 && igual; ++j)
      igual = std::toupper(static_cast<unsigned char>(o.AsigCurs[i].Asig[j])) ==
              std::toupper(static_cast<unsigned char>(asig[j]));
    if (igual) return i;
  }
  return -1;
}
}  // namespace

void Organizador::RecogeResultados() {
  for (int i = 0; i < MaxAlumnos; ++i) LimpiaFichaTipo(i);
  // Subjects that took no part come back from the student rows. A counted
  // subject whose code matched the list only without regard to letter case
  // was not found in the course and took no part either: it comes back too,
  // under the course's own code, so no subject of a student is lost.
  for (int i = 0; i < NClaves; ++i) {
    ClaveAlumno& e = Claves[i];
    if (e.Alumno < 0 || e.Alumno >= NFichasAlumno) continue;
    const FichaAlumno& s = FichasAlumno[e.Alumno];
    for (int j = 0; j < NumCasillas; ++j) {
      const CasillaFicha& c = s.Casillas[j];
      bool enLista = c.Asig[0] != 0 &&
                     PosicionContada(c.Asig) >= 0;
      int k;
      if (!enLista)
        k = c.Asig[0] != 0 ? BuscaAsignatura(s.Curso, c.Asig, -1) : -1;
      else if (BuscaAsignatura(s.Curso, c.Asig, -1) < 0)
        k = BuscaSinCaso(*this, s.Curso, c.Asig);
      else
        continue;
      int m = 0;
      while (m < NumCasillas && e.Casillas[m].Asig != -1) ++m;
      if (m == NumCasillas) continue;
      e.Casillas[m].Asig = k;
      e.Casillas[m].Div = c.Div == Ninguno ? -1 : c.Div;
      e.Casillas[m].Con = c.Con == Ninguno ? -1 : c.Con;
    }
  }
  // Identical entries merge; a merged entry is marked apart from its type.
  std::vector<char> fundida(NClaves, 0);
  for (int a = 0; a < NClaves; ++a) {
    if (fundida[a]) continue;
    ClaveAlumno& ea = Claves[a];
    for (int b = a + 1; b < NClaves; ++b) {
      if (fundida[b]) continue;
      const ClaveAlumno& eb = Claves[b];
      if (eb.Grupo != ea.Grupo || eb.Opcion != ea.Opcion || eb.Repite != ea.Repite) continue;
      bool igual = true;
      for (int j = 0; j < NumCasillas && igual; ++j) igual = eb.Casillas[j] == ea.Casillas[j];
      if (!igual) continue;
      ++ea.NumAlumnos;
      fundida[b] = 1;
    }
  }
  int n = 0;
  for (int a = 0; a < NClaves && n < MaxAlumnos; ++a) {
    if (fundida[a]) continue;
    const ClaveAlumno& e = Claves[a];
    FichaTipo& f = FichasTipo[n];
    f.Origen = e.Alumno;
    f.Numero = n + 1;
    f.NumAlumnos = e.NumAlumnos;
    if (e.Curso >= 0 && e.Curso < NCursos)
      std::memcpy(f.Curso, FilasCurso[e.Curso].Abrev, 4);
    else if (e.Alumno >= 0 && e.Alumno < NFichasAlumno)
      std::memcpy(f.Curso, FichasAlumno[e.Alumno].Curso, 4);
    f.Grupo = e.Grupo >= 0 && e.Grupo < Ninguno ? static_cast<uint8_t>(e.Grupo) : Ninguno;
    f.Opcion = e.Opcion;
    f.Repite = e.Repite;
    f.Selec = 0;
    for (int j = 0; j < NumCasillas; ++j) {
      const CasillaClave& c = e.Casillas[j];
      CasillaFicha& cf = f.Casillas[j];
      cf = CasillaFicha{};
      if (c.Asig >= 0 && c.Asig < NAsigCurs) {
        CopiaTexto(cf.Asig, std::string_view(AsigCurs[c.Asig].Asig, strnlen(AsigCurs[c.Asig].Asig, 4)));
        if (c.Div >= 0 && c.Div < AsigCurs[c.Asig].NDiv && c.Div < Ninguno) cf.Div = static_cast<uint8_t>(c.Div);
      }
      cf.Con = c.Con >= 0 && c.Con < Ninguno ? static_cast<uint8_t>(c.Con) : Ninguno;
    }
    ++n;
  }
  NTipos = n;
}

Resultados Organizador::GrabaResultados() {
  Resultados r;
  // Without a run model there is nothing to collect, and the course's stored
  // rows must not be replaced by nothing.
  if (!ModeloPresente || !TablasPresentes) return r;
  RecogeResultados();
  NumeraConexiones();
  LiberaClav();
  r.escribir = true;
  for (int i = 0; i < NTipos; ++i) {
    const FichaTipo& f = FichasTipo[i];
    FilaTiposResultado t;
    t.NAlum = f.Grupo != Ninguno ? 0 : f.NumAlumnos;
    if (f.Opcion) t.Opcion = std::string(1, f.Opcion);
    t.Repite = f.Repite;
    for (int j = 0; j < NumCasillas; ++j) t.Asig[j] = std::string(f.Casillas[j].Asig, strnlen(f.Casillas[j].Asig, 4));
    r.tipos.push_back(t);
  }
  for (int i = 0; i < NTipos; ++i) {
    const FichaTipo& f = FichasTipo[i];
    if (f.Grupo == Ninguno) continue;
    FilaTipGrupResultado t;
    t.NAlum = f.NumAlumnos;
    t.Grupo = CodigoDeIndice(LetrasGrupo, f.Grupo);
    if (f.Opcion) t.Opcion = std::string(1, f.Opcion);
    t.Repite = f.Repite;
    for (int j = 0; j < NumCasillas; ++j) {
      t.Asig[j] = std::string(f.Casillas[j].Asig, strnlen(f.Casillas[j].Asig, 4));
      t.Div[j] = CodigoDeIndice(LetrasDivision, f.Casillas[j].Div);
      t.Con[j] = CodigoDeIndice(LetrasConexion, f.Casillas[j].Con);
    }
    r.tipGrup.push_back(t);
  }
  return r;
}

}  // namespace organizador
