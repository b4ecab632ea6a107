// A teacher's weekly preference grid: one cell per half hour of every teaching
// hour of every day, four states per cell, stored as one string of state
// characters split over the text fields CUAD1 and CUAD2 of the teachers table.
//
// Everything here is plain C++ so that the grid widget only draws and forwards
// keys; the rules themselves run and are tested without a window.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dbase {
class Cursor;
}

namespace selvardep {

constexpr int kMaxDias = 7;          // the grid has two cell columns per day, 14 at most
constexpr int kMaxCeldas = 400;      // CUAD1 and CUAD2 take 200 characters each
constexpr int kAnchoCuad = 200;      // characters stored in each of CUAD1 and CUAD2
constexpr int kTamCuadro = 500;      // capacity of the in-memory cells

// The cell states, in the order the Space bar cycles through them.
constexpr char kDisponible = '.';
constexpr char kPosibleNoUsar = 'p';
constexpr char kNoUsar = 'x';
constexpr char kNoHayClase = 'z';

bool esEstado(char c);
// "." -> "p" -> "x" -> "z" -> "."; any other character stays as it is.
char siguienteEstado(char c);
// Windows colour value (0x00BBGGRR) of a state's cells; -1 for no state.
int colorEstado(char c);

// Size of the grid, from the department's record.
struct Dimensiones {
    int nDias = 5;
    int nHoras = 7;
    int usarMH = 0;  // non-zero: two half-hour cells per hour are shown

    // Length of the stored string: two cells per hour even when the second
    // half hours are hidden.
    int celdas() const { return nDias * nHoras * 2; }
    // Last cell column a move may land on (1-based, as in the table).
    int ultimaColumna() const { return usarMH != 0 ? 2 * nDias : 2 * nDias - 1; }
    // Cell column k (1..14) is shown.
    bool columnaVisible(int k) const;
};

// Position in the string of the cell of hour index h (0-based) and cell
// column index k (0-based): day by day, hour by hour, then the two halves.
int IndiceCelda(int h, int k, int nHoras);

// Empty when the grid fits; otherwise a Spanish message saying why it is
// refused. The widths are those of CUAD1 and CUAD2 in the teachers table
// (0 when unknown, not checked).
std::optional<std::string> compruebaLimites(const Dimensiones& d, int anchoCuad1 = 0, int anchoCuad2 = 0);

// The two stored halves of a preference string.
struct CadenaDividida {
    std::string cuad1;
    std::string cuad2;
};
CadenaDividida divideCadena(std::string_view cadena);

// A cell holding a letter outside ASCII (as the fields are read, in UTF-8):
// no state, kept as it was read.
constexpr char kOtraLetra = '\x1a';

// The cells of the current teacher. Positions beyond a stored string's end
// hold NUL, which is no state.
class Cuadro {
public:
    Cuadro() { celdas_.fill('\0'); }
    char en(int i) const { return i >= 0 && i < kTamCuadro ? celdas_[static_cast<std::size_t>(i)] : '\0'; }
    void pon(int i, char c);
    void limpia() {
        celdas_.fill('\0');
        otras_.clear();
    }

    // Loads the first n cells: CUAD1 for positions 0..min(n,200)-1, CUAD2 for
    // 200..n-1; what a field lacks is filled with NUL. A cell is one letter
    // of the field, however many bytes it takes: such a letter is no state
    // and is stored back as it was.
    void carga(int n, std::string_view cuad1, std::string_view cuad2);
    // The string of the first n cells, ending at the first NUL: a teacher who
    // was given a short string keeps it short rather than gaining NUL bytes.
    std::string cadena(int n) const;
    // What a save stores of the first n cells: CUAD1 the positions 0..199,
    // CUAD2 the positions from 200 on, each without the NULs at its end. Each
    // half is taken on its own, so a short or empty CUAD1 never costs CUAD2
    // its cells. A NUL inside a half is stored as a blank, no state either.
    CadenaDividida partes(int n) const;

private:
    std::string celda(int i) const;  // what position i stores

    std::array<char, kTamCuadro> celdas_{};
    std::map<int, std::string> otras_;  // the cells holding kOtraLetra: their letters
};

// Active cell of the grid (1-based row and column, as in the table: row 0 and
// column 0 are the headings).
struct Celda {
    int fila = 1;
    int columna = 1;
    bool operator==(const Celda&) const = default;
};

// The cell Enter moves to: the next shown column of the row, else column 1
// of the next row; below the last row it goes back to the first row.
Celda siguienteCelda(Celda activa, const Dimensiones& d);

// Reads NDIAS, NHORAS and USARMH of the department table's first row.
Dimensiones leeDimensiones(dbase::Cursor& depart);

// Writes the string into CUAD1 and CUAD2 of the teachers cursor's current row
// and posts it.
void guardaCadena(dbase::Cursor& profes, std::string_view cadena);
void guardaPartes(dbase::Cursor& profes, const CadenaDividida& partes);

// The preference grid's state and key handling, without the widget.
class Preferencias {
public:
    enum class Tecla { Espacio, Intro, Otra };

    // Reads the department's size and checks it against the limits and the
    // widths of CUAD1/CUAD2; when refused, aviso() holds the message and the
    // grid is out of use.
    void prepara(dbase::Cursor& depart, const dbase::Cursor& profes);
    void prepara(const Dimensiones& d, int anchoCuad1 = 0, int anchoCuad2 = 0);

    const Dimensiones& dimensiones() const { return dim_; }
    bool enUso() const { return !aviso_; }
    const std::optional<std::string>& aviso() const { return aviso_; }

    // Loads the current teacher's cells; with no teacher the grid is empty.
    void carga(dbase::Cursor& profes);
    bool hayProfesor() const { return hayProfesor_; }

    const Cuadro& cuadro() const { return cuadro_; }
    // The state character of a table cell (1-based row and column); NUL
    // outside the cells.
    char celda(int fila, int columna) const;

    // A key pressed on the active cell. Space advances its state, Enter moves
    // to the next cell; after every key the whole string is stored in the
    // current teacher's row. Returns the new active cell. With no teacher, or
    // a refused grid, nothing happens.
    Celda pulsa(Tecla tecla, Celda activa, dbase::Cursor& profes);

    bool editando() const { return editando_; }
    bool guardando() const { return guardando_; }

private:
    Dimensiones dim_;
    std::optional<std::string> aviso_;
    Cuadro cuadro_;
    bool hayProfesor_ = false;
    bool editando_ = false;
    bool guardando_ = false;
};

}  // namespace selvardep
