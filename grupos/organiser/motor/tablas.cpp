// Fixed tables, their limits, lookups and the numbering alphabets.
#include "organizador.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace organizador {

namespace {
// The three alphabets hold the same 62 characters in different orders; a code is the character at
// the index.
constexpr std::string_view kMayus = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
constexpr std::string_view kMinus = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
constexpr std::string_view kNumeros = "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Compares two codes of equal length without regard to letter case, applying toupper to unsigned
// char values.
bool IgualSinCaso(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

// Any value outside the switch falls back to the upper-case alphabet.
std::string_view Letras(Alfabeto a) {
  switch (a) {
    case Alfabeto::Mayus: return kMayus;
    case Alfabeto::Minus: return kMinus;
    case Alfabeto::Numeros: return kNumeros;
  }
  return kMayus;
}

// Returns a one-character code, or an empty string when the index has none.
std::string CodigoDeIndice(Alfabeto a, int indice) {
  std::string_view letras = Letras(a);
  // The alphabets have 62 characters: a larger index has no code.
  if (indice < 0 || indice == Ninguno || indice >= static_cast<int>(letras.size())) return {};
  char c = letras[static_cast<std::size_t>(indice)];
  // IndiceDeCodigo measures a code as its distance from the alphabet's first character, so a
  // character below it would give a wrapped index. Such codes are refused: for example '1' at
  // index 52 of kMayus lies below 'A'.
  if (static_cast<unsigned char>(c) < static_cast<unsigned char>(letras[0])) return {};
  return std::string(1, c);
}

// Subtracts the alphabet's first character from the code's first character, wrapped to 8 bits; an
// empty code gives Ninguno. It inverts CodigoDeIndice only while the characters rise by one per
// index.
uint8_t IndiceDeCodigo(Alfabeto a, std::string_view codigo) {
  if (codigo.empty()) return Ninguno;
  return static_cast<uint8_t>(static_cast<unsigned char>(codigo[0]) -
                              static_cast<unsigned char>(Letras(a)[0]));
}

// Counts the leading indices whose code round-trips. kMayus gives 26, because at index 26 'a'
// minus 'A' is 32. kMinus also gives 26, since 'A' lies below 'a'. kNumeros gives 9, since '0'
// lies below '1'.
int CodigosFieles(Alfabeto a) {
  int n = 0;
  while (n < static_cast<int>(Letras(a).size())) {
    const std::string c = CodigoDeIndice(a, n);
    if (c.empty() || IndiceDeCodigo(a, c) != n) break;
    ++n;
  }
  return n;
}

// A null observer is replaced by the member nulo_, so observador_ is never null.
Organizador::Organizador(Observador* observador) : observador_(observador ? observador : &nulo_) {}

Organizador::~Organizador() {
  LiberaClav();
  LiberaMemoFija();
}

// Records the place and size of a failed reservation; the third field starts at 0.
void Organizador::FallaReserva(std::string lugar, int n) { fallos_.push_back({std::move(lugar), n, 0}); }

void Organizador::MemInsuf(const char* lugar) {
  observador_->MemInsuf(std::string("MEMORIA INSUFICIENTE ") + lugar);
}

void Organizador::MuestraMemoria() { observador_->MuestraMemoria(MemoriaLibre); }

// ---------------------------------------------------------------- allocation

int Organizador::MemoFija() {
  // The && chain stops at the first failed reservation. Each table gets two rows beyond its
  // maximum.
  bool ok = Reserva("EN MEMOFIJA 1", [&] { NomAsgs.assign(MaxNomAsg + 2, FilaNomAsg{}); }) &&
            Reserva("EN MEMOFIJA 2", [&] { FilasCurso.assign(MaxCursos + 2, FilaCurso{}); }) &&
            Reserva("EN MEMOFIJA 3", [&] { AsigCurs.assign(MaxAsigs + 2, FilaAsigCur{}); }) &&
            Reserva("EN MEMOFIJA 4", [&] { FichasTipo.assign(MaxAlumnos + 2, FichaTipo{}); }) &&
            Reserva("EN MEMOFIJA 41", [&] { FichasAlumno.assign(MaxAlumnos + 2, FichaAlumno{}); });
  if (!ok) {
    // A partial reservation is released whole, so TablasPresentes is never true with some tables
    // missing.
    LiberaMemoFija();
    return 0;
  }
  // The flag is set first because IniciaMemoFija returns at once without it.
  TablasPresentes = true;
  IniciaMemoFija();
  return 1;
}

void Organizador::LiberaMemoFija() {
  // Swapping with an empty vector releases the capacity, not just the elements.
  std::vector<FichaTipo>().swap(FichasTipo);
  std::vector<FichaAlumno>().swap(FichasAlumno);
  std::vector<FilaAsigCur>().swap(AsigCurs);
  std::vector<FilaCurso>().swap(FilasCurso);
  std::vector<FilaNomAsg>().swap(NomAsgs);
  std::vector<std::vector<int>>().swap(asigTipo_);
  TablasPresentes = false;
  NNomAsgs = NCursos = NAsigCurs = NFichasAlumno = NTipos = 0;
}

void Organizador::IniciaMemoFija() {
  if (!TablasPresentes) return;
  // Only rows below each maximum are cleared; the two extra rows keep their construction values.
  for (int i = 0; i < MaxNomAsg; ++i) LimpiaNomAsg(i);
  for (int i = 0; i < MaxCursos; ++i) LimpiaCurso(i);
  for (int i = 0; i < MaxAsigs; ++i) LimpiaAsigCur(i);
  for (int i = 0; i < MaxAlumnos; ++i) LimpiaFichaTipo(i);
  for (int i = 0; i < MaxAlumnos; ++i) LimpiaFichaAlumno(i);
  NNomAsgs = NCursos = NAsigCurs = NFichasAlumno = NTipos = 0;
}

void Organizador::LimpiaNomAsg(int i) { NomAsgs[i] = FilaNomAsg{}; }

void Organizador::LimpiaCurso(int i) {
  FilasCurso[i] = FilaCurso{};
  // The default of 1000 only lowers a capacity when MaxAlum exceeds it.
  for (int& v : FilasCurso[i].NMaxAl) v = 1000;
}

void Organizador::LimpiaAsigCur(int i) {
  AsigCurs[i] = FilaAsigCur{};
  for (int& v : AsigCurs[i].NMaxAl) v = 1000;
}

void Organizador::LimpiaFichaTipo(int i) {
  FichaTipo& f = FichasTipo[i];
  f = FichaTipo{};
  // Numero -1 marks an unused row. The course code comes from row 0, so FilasCurso must already be
  // allocated.
  f.Numero = -1;
  std::memcpy(f.Curso, FilasCurso[0].Abrev, 4);
}

void Organizador::LimpiaFichaAlumno(int i) {
  FichaAlumno& f = FichasAlumno[i];
  f = FichaAlumno{};
  f.Numero = -1;
  std::memcpy(f.Curso, FilasCurso[0].Abrev, 4);
}

// ---------------------------------------------------------------- lookups

int Organizador::BuscaCurso(const char* abrev, int excluido) const {
  // Compares all 4 bytes exactly. excluido lets a caller skip a row, such as its own, when looking
  // for a duplicate; -1 means none was found.
  for (int i = 0; i < NCursos; ++i)
    if (i != excluido && std::memcmp(FilasCurso[i].Abrev, abrev, 4) == 0) return i;
  return -1;
}

int Organizador::BuscaAsignatura(const char* curso, const char* asig, int excluida) const {
  // The match is byte-exact and so case-sensitive, unlike PosicionEnLista and PosicionContada.
  for (int i = 0; i < NAsigCurs; ++i)
    if (i != excluida && std::memcmp(AsigCurs[i].Curso, curso, 4) == 0 &&
        std::memcmp(AsigCurs[i].Asig, asig, 4) == 0)
      return i;
  return -1;
}

int Organizador::PosicionEnLista(const std::vector<std::string>& lista, std::string_view codigo) const {
  for (std::size_t i = 0; i < lista.size(); ++i)
    if (IgualSinCaso(lista[i], codigo)) return static_cast<int>(i);
  return -1;
}

namespace {
uint32_t Empaqueta(std::string_view codigo) {
  // Packs the first four characters, upper-cased, into 32 bits, padding with zero bytes; for
  // example "ab" gives 0x41420000. Longer codes are cut to four characters.
  uint32_t clave = 0;
  for (std::size_t i = 0; i < 4; ++i)
    clave = clave << 8 | (i < codigo.size() ? static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(codigo[i]))) : 0u);
  return clave;
}
}  // namespace

int Organizador::PosicionContada(const char* asig) const {
  std::string_view codigo(asig, strnlen(asig, 4));
  uint32_t clave = Empaqueta(codigo);
  // Pairing the key with -1 sorts it before every real entry with that key, so a key listed twice
  // resolves to its lowest list position.
  auto it = std::lower_bound(claveLista_.begin(), claveLista_.end(), std::make_pair(clave, -1));
  if (it == claveLista_.end() || it->first != clave) return -1;
  return it->second;
}

int Organizador::CuentaTipos() {
  NTipos = 0;
  if (!TablasPresentes) return 0;
  // NTipos becomes the highest used row plus one, so empty rows below it are still counted.
  for (int i = MaxAlumnos - 1; i >= 0; --i)
    if (FichasTipo[i].NumAlumnos > 0) {
      NTipos = i + 1;
      break;
    }
  return NTipos;
}

int Organizador::CuentaAlumnos() {
  NFichasAlumno = 0;
  if (!TablasPresentes) return 0;
  // Students are counted by any non-zero NumAlumnos, while types need a positive one.
  for (int i = MaxAlumnos - 1; i >= 0; --i)
    if (FichasAlumno[i].NumAlumnos != 0) {
      NFichasAlumno = i + 1;
      break;
    }
  return NFichasAlumno;
}

// ---------------------------------------------------------------- loading

bool Organizador::Carga(const DatosCurso& datos, std::string* error) {
  auto rechaza = [&](std::string texto) {
    if (error) *error = std::move(texto);
    return false;
  };
  // The tables have fixed room: a course beyond it is refused whole rather
  // than organised with rows left out.
  if (datos.nomAsgs.size() > MaxNomAsg)
    return rechaza("Hay más de 400 nombres de asignaturas. Imposible generar.");
  if (datos.cursos.size() > MaxCursos)
    return rechaza("El curso tiene más de 10 filas en la tabla de cursos. Imposible generar.");
  if (datos.asigCurs.size() > MaxAsigs)
    return rechaza("El curso tiene más de 100 asignaturas. Imposible generar.");
  if (datos.alumnos.size() > MaxAlumnos)
    return rechaza("El curso tiene más de 600 alumnos. Imposible generar.");
  if (!MemoFija()) return rechaza({});
  IniciaMemoFija();
  for (const FilaNomAsg& f : datos.nomAsgs) {
    NomAsgs[NNomAsgs] = f;
    // Forces terminators at positions 30 and 4, so names and codes stay bounded whatever the input
    // holds.
    NomAsgs[NNomAsgs].Nombre[30] = 0;
    NomAsgs[NNomAsgs].Abrev[4] = 0;
    ++NNomAsgs;
  }
  for (const FilaCurso& f : datos.cursos) FilasCurso[NCursos++] = f;
  for (const FilaAsigCur& f : datos.asigCurs) AsigCurs[NAsigCurs++] = f;
  for (std::size_t i = 0; i < datos.alumnos.size(); ++i) {
    FichasAlumno[i] = datos.alumnos[i];
    // Each student's Numero is set to its input position, replacing whatever the input carried.
    FichasAlumno[i].Numero = static_cast<int>(i);
  }
  NFichasAlumno = static_cast<int>(datos.alumnos.size());
  ListaAsigOptCuenta = datos.listaAsigOptCuenta;
  ListaAsigNoComunes = datos.listaAsigNoComunes;
  // Slot codes have at most 4 characters: longer list entries never match.
  claveLista_.clear();
  for (std::size_t i = 0; i < ListaAsigOptCuenta.size(); ++i)
    if (ListaAsigOptCuenta[i].size() <= 4)
      claveLista_.emplace_back(Empaqueta(ListaAsigOptCuenta[i]), static_cast<int>(i));
  // Sorting by key, then list position, is what PosicionContada's binary search relies on.
  std::sort(claveLista_.begin(), claveLista_.end());
  return true;
}

std::string Organizador::CompruebaDatos() const {
  if (!TablasPresentes) return {};
  for (int i = 0; i < NCursos; ++i) {
    if (FilasCurso[i].NGrup < 0) return "El curso tiene un número de grupos negativo. Imposible generar.";
    // 62 is the size of every numbering alphabet, so a larger count cannot be coded at all.
    if (FilasCurso[i].NGrup > 62)
      return "El curso tiene más de 62 grupos, que no pueden numerarse. Imposible generar.";
  }
  for (int k = 0; k < NAsigCurs; ++k) {
    std::string nombre(AsigCurs[k].Asig, strnlen(AsigCurs[k].Asig, 4));
    if (AsigCurs[k].NDiv < 0)
      return "La asignatura " + nombre + " tiene un número de divisiones negativo. Imposible generar.";
    if (AsigCurs[k].NDiv > 62)
      return "La asignatura " + nombre + " tiene más de 62 divisiones, que no pueden numerarse. Imposible generar.";
  }
  // A student may take at most 12 counted subjects of one option block: the
  // search tries every order of a block's members.
  for (int a = 0; a < NFichasAlumno; ++a) {
    const FichaAlumno& f = FichasAlumno[a];
    std::vector<int> bloques;
    for (const CasillaFicha& c : f.Casillas) {
      // Only counted subjects found in the student's own course take part in the per-block count.
      if (c.Asig[0] == 0 || PosicionContada(c.Asig) < 0)
        continue;
      int k = BuscaAsignatura(f.Curso, c.Asig, -1);
      if (k >= 0) bloques.push_back(AsigCurs[k].BlOpt);
    }
    for (int b : bloques) {
      int n = 0;
      for (int o : bloques) n += o == b;
      if (n > MaxMiembrosBloque)
        return "Un alumno tiene más de 12 asignaturas optativas de un mismo bloque. Imposible generar.";
    }
  }
  return {};
}

std::string Organizador::CompruebaNumeracion() const {
  if (!TablasPresentes) return {};
  // Limits follow the chosen alphabet's faithful codes; kMayus numbers at most 26 groups, for
  // example.
  const int grupos = CodigosFieles(LetrasGrupo), divisiones = CodigosFieles(LetrasDivision);
  for (int i = 0; i < NCursos; ++i)
    if (FilasCurso[i].NGrup > grupos)
      return "El curso tiene " + std::to_string(FilasCurso[i].NGrup) +
             " grupos y la numeración de grupos elegida sólo puede numerar " + std::to_string(grupos) +
             ". Elija otra numeración de grupos.";
  for (int k = 0; k < NAsigCurs; ++k)
    if (AsigCurs[k].NDiv > divisiones)
      return "La asignatura " + std::string(AsigCurs[k].Asig, strnlen(AsigCurs[k].Asig, 4)) + " tiene " +
             std::to_string(AsigCurs[k].NDiv) + " divisiones y la numeración de divisiones elegida sólo puede numerar " +
             std::to_string(divisiones) + ". Elija otra numeración de divisiones.";
  return {};
}

}  // namespace organizador
