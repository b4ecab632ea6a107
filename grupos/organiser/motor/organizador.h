// The automatic group organiser: places every student type of a course into
// groups and gives each counted optional subject a division and a connection.
// Plain C++ only: the loader fills the fixed tables from the data folder, a
// window observes a run through `Observador`, and the writer stores the rows
// that `GrabaResultados` gives back.
#pragma once

#include <array>
#include <bitset>
#include <new>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace organizador {

// ---------------------------------------------------------------- fixed tables

inline constexpr int MaxNomAsg = 400;
inline constexpr int MaxCursos = 10;
inline constexpr int MaxAsigs = 100;
inline constexpr int MaxAlumnos = 600;
inline constexpr int NumCasillas = 20;
inline constexpr int MaxMaxAl = 30;       // per-group capacities of a course or subject row
inline constexpr int MaxMiembrosBloque = 12;  // the orders of a block must stay countable
inline constexpr int MaxItems = 200;      // displaced items of one attempt
inline constexpr int NodosNivel = 201;    // nodes of a level, end marker included
inline constexpr uint8_t Ninguno = 255;   // "none" in one-byte fields

struct CasillaFicha {
  char Asig[5] = {};
  uint8_t Div = Ninguno;
  uint8_t Con = Ninguno;
  bool operator==(const CasillaFicha&) const = default;
};

struct FilaNomAsg {
  char Nombre[31] = {};
  char Abrev[5] = {};
};

struct FilaCurso {
  char Abrev[4] = {};
  int32_t NGrup = 0;
  int32_t MaxAlum = 0;
  int32_t NMaxAl[MaxMaxAl] = {};
};

struct FilaAsigCur {
  char Curso[4] = {};
  char Asig[8] = {};
  int32_t NDiv = 0;
  int32_t MaxAlum = 0;
  int32_t NProf = 0;
  int32_t BlOpt = 0;
  int32_t NAsAlum = 0;
  int32_t NMaxAl[MaxMaxAl] = {};
};

// A student row and a type row share one layout.
struct FichaAlumno {
  int32_t Origen = 0;
  int32_t Numero = -1;
  int32_t NumAlumnos = 0;
  char Curso[4] = {};
  uint8_t Grupo = Ninguno;
  char Opcion = 0;
  uint8_t Repite = 0;
  uint8_t Selec = 0;
  CasillaFicha Casillas[NumCasillas];
  bool operator==(const FichaAlumno&) const = default;
};
using FichaTipo = FichaAlumno;

// Copies text into a fixed zero-terminated field, cut to fit.
template <std::size_t N>
void CopiaTexto(char (&campo)[N], std::string_view texto) {
  std::size_t n = texto.size() < N - 1 ? texto.size() : N - 1;
  for (std::size_t i = 0; i < N; ++i) campo[i] = i < n ? texto[i] : 0;
}

// ---------------------------------------------------------------- alphabets

enum class Alfabeto { Mayus, Minus, Numeros };
std::string_view Letras(Alfabeto a);
// Index to code: empty for none (255), for indices past the alphabet, and for
// characters that sort below the alphabet's first one.
std::string CodigoDeIndice(Alfabeto a, int indice);
// Code to index: empty text is none (255); otherwise the distance from the
// alphabet's first character, reduced to a byte.
uint8_t IndiceDeCodigo(Alfabeto a, std::string_view codigo);
// How many indices, from 0 on, the alphabet writes as a code that reads back
// as the same index: 26 for the letters, 9 for the numbers ("0" would be read
// back as no group).
int CodigosFieles(Alfabeto a);

// ---------------------------------------------------------------- what the loader gives

struct DatosCurso {
  std::vector<FilaNomAsg> nomAsgs;
  std::vector<FilaCurso> cursos;
  std::vector<FilaAsigCur> asigCurs;
  std::vector<FichaAlumno> alumnos;  // one row per student, placed students first
  std::vector<std::string> listaAsigOptCuenta;
  std::vector<std::string> listaAsigNoComunes;
};

// ---------------------------------------------------------------- run model

struct CasillaClave {
  int Asig = -1;
  int Div = -1;
  int Con = -1;
  bool operator==(const CasillaClave&) const = default;
};

struct ClaveAlumno {
  int Tipo = -1;
  int Alumno = 0;
  int NumAlumnos = 0;
  uint8_t Fijo = 0;
  int Curso = -1;
  int Grupo = -1;  // -1: no group
  char Opcion = 0;
  uint8_t Repite = 0;
  uint8_t Selec = 0;
  std::vector<CasillaClave> Casillas;  // 21 slots, the first 20 used
  bool operator==(const ClaveAlumno&) const = default;
};

using Matriz = std::vector<std::vector<int>>;  // rows NDiv + 1, columns NGrup; -1 = none

struct EstadoAsig {
  int Curso = -1;
  int NDiv = 0;
  int DivLibres = 0;
  Matriz AlumDivGrupo;
  std::vector<int> AlumDiv;
  int TotalAlum = 0;
  int Optimo = 0;
  int SigBloque = -1;
  int ProfNecesarios = 0;
  Matriz ConDivGrupo;
  Matriz ConTanteo;
  Matriz Marcas;
  int Columnas = 0;  // the groups the matrices were made for
  bool TieneMatrices() const { return !AlumDiv.empty(); }
  bool operator==(const EstadoAsig&) const = default;
};

struct EstadoCurso {
  int NGrup = 0;
  std::vector<int> AlumGrupo;
  std::vector<std::array<int, 10>> AlumGrupoOpcion;
  int NAsig = 0;
  int TotalAlum = 0;
  int Optimo = 0;
  bool operator==(const EstadoCurso&) const = default;
};

// ---------------------------------------------------------------- tree nodes

struct CasillaNodo {
  int Asig = -1;
  int Div = -1;
  int Con = -1;
  int DivAnt = -1;
  int ConAnt = -1;
};

struct Nivel;

struct NodoArbol {
  int Tipo = -1;
  int NumAlumnos = 0;
  int Curso = -1;
  char Opcion = 0;
  uint8_t Repite = 0;
  int GrupoAnt = -1;
  int Grupo = -1;
  CasillaNodo* Casillas = nullptr;  // AsigsUsadas + 1 slots, held by the level
  Nivel* Hijos = nullptr;
};

struct Nivel {
  std::vector<NodoArbol> nodos;
  std::vector<CasillaNodo> casillas;
};

// ---------------------------------------------------------------- results

struct FilaTiposResultado {  // one row of TIPOS
  int NAlum = 0;
  std::string Opcion;
  int Repite = 0;
  std::array<std::string, NumCasillas> Asig;
  bool operator==(const FilaTiposResultado&) const = default;
};

struct FilaTipGrupResultado {  // one row of TIPGRUP
  int NAlum = 0;
  std::string Grupo;
  std::string Opcion;
  int Repite = 0;
  std::array<std::string, NumCasillas> Asig, Div, Con;
  bool operator==(const FilaTipGrupResultado&) const = default;
};

struct Resultados {
  bool escribir = false;  // false: the course's stored rows stay as they are
  std::vector<FilaTiposResultado> tipos;
  std::vector<FilaTipGrupResultado> tipGrup;
  bool operator==(const Resultados&) const = default;
};

// ---------------------------------------------------------------- the window's view

class Observador {
 public:
  virtual ~Observador() = default;
  // Before each batch; `texto` is the progress text for `LabTextoGen`.
  virtual void MuestraProgreso(int /*posicion*/, int /*lote*/, const std::string& /*texto*/) {}
  // The memory counter; the window may turn its event loop here (and call Parar).
  virtual void MuestraMemoria(long /*memoriaLibre*/) {}
  virtual void MuestraNoColocados(const std::string& /*texto*/) {}
  virtual void MuestraFin() {}
  // "MEMORIA INSUFICIENTE " + place, caption "Atención".
  virtual void MemInsuf(const std::string& /*texto*/) {}
  // A warning message, caption "Atención".
  virtual void Aviso(const std::string& /*texto*/) {}
};

enum class Modo { Todos = 1, NoColocados = 2, Seleccion = 3 };

// ---------------------------------------------------------------- the run

class Organizador {
 public:
  explicit Organizador(Observador* observador = nullptr);
  ~Organizador();
  Organizador(const Organizador&) = delete;
  Organizador& operator=(const Organizador&) = delete;

  // --- entry points for the loader, the window and the writer
  // Allocates and fills the fixed tables; false (with `error` set, or after a
  // memory report) when the course cannot be held.
  bool Carga(const DatosCurso& datos, std::string* error = nullptr);
  // Courses the organiser refuses beyond the fixed tables: the text to show,
  // empty when the course can be organised.
  std::string CompruebaDatos() const;
  // Empty when every group and division of the loaded course can be written
  // in the chosen numbering and read back as itself; otherwise the message
  // that asks for another numbering (a run would store codes that lose
  // students' groups or divisions).
  std::string CompruebaNumeracion() const;
  // One run in the given mode, finishing as the window's finish display does.
  void Organiza(Modo modo);
  void Parar();  // "&Parar"
  // Rebuilds the type rows from the run, numbers connections and divisions,
  // releases the run model and returns the rows to store.
  Resultados GrabaResultados();
  std::string TextoProgreso(int posicion, int lote) const;
  std::string TextoNoColocados(int posicion) const;
  int SinColocar() const;  // students of the run without a group

  // --- test hook: the n-th allocation (from 1) at the place fails
  void FallaReserva(std::string lugar, int n);

  // --- run values
  Alfabeto LetrasGrupo = Alfabeto::Mayus;
  Alfabeto LetrasDivision = Alfabeto::Minus;
  Alfabeto LetrasConexion = Alfabeto::Minus;
  int EstadoOrganizador = 0;
  int PosActual = -1;
  int LoteActual = 1000;
  long MemoriaLibre = 1048576;
  int PrimerOptimo = 1;
  int SepararOpciones = 0;
  int Regenerando = 0;
  std::string ModoOrganizar;
  int NivelesBusqueda = 2;
  long long NodosProbados = 0;  // strategy calls, for the benchmark
  long long OrdenesProbadas = 0;  // block orders tried
  int NivelesVivos = 0;         // node arrays not yet freed

  // --- fixed tables
  std::vector<FilaNomAsg> NomAsgs;
  std::vector<FilaCurso> FilasCurso;
  std::vector<FilaAsigCur> AsigCurs;
  std::vector<FichaAlumno> FichasAlumno;
  std::vector<FichaTipo> FichasTipo;
  bool TablasPresentes = false;
  int NNomAsgs = 0, NCursos = 0, NAsigCurs = 0, NFichasAlumno = 0, NTipos = 0;
  int AsigsUsadas = 0;
  int TotalAlumnos = MaxAlumnos;
  std::vector<std::string> ListaAsigOptCuenta, ListaAsigNoComunes;

  int MemoFija();
  void LiberaMemoFija();
  void IniciaMemoFija();
  void LimpiaNomAsg(int i);
  void LimpiaCurso(int i);
  void LimpiaAsigCur(int i);
  void LimpiaFichaTipo(int i);
  void LimpiaFichaAlumno(int i);
  int BuscaCurso(const char* abrev, int excluido) const;
  int BuscaAsignatura(const char* curso, const char* asig, int excluida) const;
  int CuentaTipos();
  int CuentaAlumnos();
  int PosicionEnLista(const std::vector<std::string>& lista, std::string_view codigo) const;
  // The position of a slot's code in ListaAsigOptCuenta, letter case ignored.
  int PosicionContada(const char* asig) const;

  // --- run model
  std::vector<EstadoAsig> EstadosAsig;
  std::vector<EstadoCurso> EstadosCurso;
  std::vector<ClaveAlumno> Claves;
  bool ModeloPresente = false;
  int NClaves = 0;

  void CreaTipos(int flag);
  bool MismoTipo(int alumno, int tipo, int flag) const;
  int AsignaClav();
  void LiberaClav();
  int AlumnosDelCurso(const char* abrev) const;
  void IniciaClave(ClaveAlumno& e) const;
  int TipoDeEntrada(const ClaveAlumno& e) const;
  int TipoDeFicha(int tipo, const ClaveAlumno& e) const;
  int ComparaClaves(int a, int b) const;
  void IntercambiaClaves(int a, int b);
  int TamanoTipo(int tipo) const;

  // --- driver
  void ColocaAlumnos(const char* abrev);
  int CalculaLote(int p, int b) const;
  void BorraAsignaciones(const char* abrev);
  int PreparaNoColocados(const char* abrev);
  void MuestraNoColocados(int p);
  void EjecutaModo(int n);

  // --- search
  int BuscaArbol(Nivel* nivel, int ra, int ru, int ro, int profundidad);
  int BuscaHueco(NodoArbol& nodo, int ra, int ru, int ro, int profundidad, Nivel* items, int reinicio);
  int ColocaDirecto(NodoArbol& nodo, int ra, int ru, int ro);
  int DesplazaPorTipo(NodoArbol& nodo, int ra, int ru, int ro, Nivel* items, int primera);
  int DesplazaPorGrupo(NodoArbol& nodo, int ra, int ru, int ro, Nivel* items, int primera);
  int DesplazaPorAsignatura(NodoArbol& nodo, int ra, int ru, int ro, Nivel* items, int primera);
  int PruebaConDesplazados(NodoArbol& nodo, Nivel* items, int g, int curso, int* cursorDiv,
                           int* cursorPerm, int* tentDiv, int* tentCon, int ra, int ru, int ro);
  static void Permutacion(int m, long long p, int* salida);
  static long long Factorial(int n);

  // --- constraints
  int CabeEnGrupo(int curso, int g, int ro, int n) const;
  int CabeEnDivision(int s, int d, int g, int ro, int n) const;
  int DivisionAdmiteGrupo(int s, int d, int g, int ra) const;
  int OpcionAdmitida(int curso, int g, char opcion, int separar, int ro) const;
  int UnaDivisionPorGrupo(int s, int d, int g, int ru) const;
  int BloqueCoherente(int s, int d, int g, int ra, int ru, int ro) const;
  int ConexionAdmitida(int s, int d, int g, int x, int ra, int ru, int ro) const;
  int AsignaConexion(const NodoArbol& nodo, const int* tentDiv, const int* tentCon, int s, int d,
                     int g, int x);
  int ConexionRepetida(const NodoArbol& nodo, const int* tentDiv, const int* tentCon, int s,
                       int x) const;
  int ConflictoConexion(int s, int d, int t, int g, int f) const;

  // --- numbering
  int MarcaConexion(int s, int d, int g, int x, int m);
  int NumeraAnillo(int inicio, Matriz EstadoAsig::*vistas, int n);
  void ComponentesConexion();
  void ProfesoresNecesarios();
  void NumeraConexiones();
  void RecogeResultados();

  // --- tree nodes
  int AnadeDesplazado(const ClaveAlumno& e, Nivel* items, int alumnos);
  void AplicaNodo(const NodoArbol& nodo);
  void QuitaNodo(const NodoArbol& nodo);
  void RestauraNodo(const NodoArbol& nodo);
  void QuitaNodoAnterior(const NodoArbol& nodo);
  void DeshaceNivel(Nivel* nivel);
  Nivel* CreaArbol(int n);
  void LiberaArbol(Nivel* nivel);
  void CopiaNodo(NodoArbol& destino, const NodoArbol& origen) const;
  void IniciaNodo(NodoArbol& nodo) const;

 private:
  struct FalloReserva {
    std::string lugar;
    int n = 0;
    int vistas = 0;
  };
  struct EstadoEtapa {
    int grupo = 0, tipo = 0, asig = 0;
    int cursorDiv[NumCasillas + 1];
    int cursorPerm[NumCasillas + 1];
  };

  template <class F>
  bool Reserva(const char* lugar, F&& reservar);
  void MemInsuf(const char* lugar);
  void MuestraMemoria();
  bool Valida(int s, int d, int g) const;
  int Columnas(int s) const;
  int NGrupCurso(int c) const;
  int RingSiguiente(int t) const;
  int FilaConexion(const Matriz& m, int fila, int columnas) const;
  void ColocaEntrada(ClaveAlumno& e, int g, const NodoArbol& nodo, bool anterior);
  void RetiraEntrada(ClaveAlumno& e, int g, const NodoArbol& nodo, bool anterior);
  bool EmparejaCasillas(const NodoArbol& nodo, const ClaveAlumno& e, int* mapa) const;
  int BuscaEntradaLibre(const NodoArbol& nodo) const;
  int BuscaEntradaNueva(const NodoArbol& nodo, bool anterior) const;
  void QuitaNivel(Nivel* nivel);
  void RestauraNivel(Nivel* nivel);
  bool ColocaBloques(NodoArbol& nodo, int g, int ra, int ru, int ro, bool directo, int* cursorDiv,
                     int* cursorPerm, int* tentDiv, int* tentCon, int* ultimaDiv, long long* ultimaPerm);
  int Etapa(int cual, NodoArbol& nodo, int ra, int ru, int ro, Nivel* items, int primera);
  int Reune(int cual, const NodoArbol& nodo, const EstadoEtapa& st, Nivel* items, int* grupo) const;
  void VaciaItems(Nivel* items) const;
  void CalculaComparten();

  Observador* observador_;
  Observador nulo_;
  std::vector<FalloReserva> fallos_;
  int etapa_ = 1;
  int primeraEtapa_ = 1;
  EstadoEtapa etapas_[3];
  std::vector<std::vector<int>> asigTipo_;  // subjects of each type row, looked up once
  std::vector<std::bitset<MaxAsigs + 2>> comparten_;
  // The entries of each type number, in entry order: entries never move or
  // change type during a run, and the search gathers them by type.
  std::vector<int> ordenTipo_, inicioTipo_;
  // Fixed flag, course, group, repeating flag and option of each entry in one
  // word, kept beside the entries: the finds of the search compare these
  // first without touching the entries themselves.
  std::vector<uint64_t> rapida_;
  static uint64_t Rapida(int fijo, int curso, int grupo, int repite, char opcion) {
    return static_cast<uint64_t>(fijo != 0) << 48 | static_cast<uint64_t>(static_cast<uint8_t>(curso + 1)) << 40 |
           static_cast<uint64_t>(static_cast<uint16_t>(grupo + 1)) << 16 | static_cast<uint64_t>(repite & 0xFF) << 8 |
           static_cast<uint8_t>(opcion);
  }
  void Actualiza(const ClaveAlumno& e) {
    std::size_t i = static_cast<std::size_t>(&e - Claves.data());
    if (i < rapida_.size()) rapida_[i] = Rapida(e.Fijo, e.Curso, e.Grupo, e.Repite, e.Opcion);
  }
  // The entries taking each subject, in entry order, and a mark of each
  // entry's set of subjects; subjects never change during a run.
  std::vector<int> ordenAsig_, inicioAsig_;
  std::vector<uint64_t> firma_;
  static uint64_t Mezcla(int asig) {
    uint64_t x = static_cast<uint64_t>(asig + 1) * 0x9E3779B97F4A7C15ULL;
    return x ^ (x >> 29);
  }
  // ListaAsigOptCuenta's codes packed in capitals with their positions, sorted.
  std::vector<std::pair<uint32_t, int>> claveLista_;
  std::vector<int> pila_;  // the flood fill's own stack
};

// Every allocation of the organiser goes through here: a failure is reported
// with the place's text and never leaves the procedure that allocates.
template <class F>
inline bool Organizador::Reserva(const char* lugar, F&& reservar) {
  try {
    for (FalloReserva& f : fallos_)
      if (f.lugar == lugar && ++f.vistas == f.n) throw std::bad_alloc();
    reservar();
    return true;
  } catch (const std::bad_alloc&) {
    MemInsuf(lugar);
    return false;
  }
}

// Halving-gap Shell sort of n items kept by the caller.
template <class Compara, class Intercambia>
void OrdenaShell(int n, Compara&& compara, Intercambia&& intercambia) {
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = 1; i <= n - gap; ++i) {
      int j = i;
      while (compara(j - 1, j - 1 + gap) > 0) {
        intercambia(j - 1, j - 1 + gap);
        j -= gap;
        if (j < 1) break;
      }
    }
  }
}

}  // namespace organizador
