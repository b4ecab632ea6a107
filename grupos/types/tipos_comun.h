// What the files of LogicaTipos (tipos_*.cpp) share and nobody else uses: the
// rows of the course's tables held in memory and their readers, the letter-case
// and blank handling of codes, and the fixed-column text pieces.
#pragma once

#include "dbase/dbase.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorazo::tipos::detalle {

constexpr int kSlots = 20;

using Nombres = std::array<std::string, kSlots>;
extern const Nombres kAsig;  // ASIG1 .. ASIG20
extern const Nombres kDiv;   // DIV1 .. DIV20
extern const Nombres kCon;   // CON1 .. CON20

char minuscula(char c);
std::string minusculas(std::string_view s);
bool igualSinMayusculas(std::string_view a, std::string_view b);

// Blanks around a value (the connection codes and divisions of CONEX, codes of the lists).
std::string sinBlancos(std::string_view s);

// ---- Fixed-column lines, counted in characters (codes may hold non-ASCII letters) ----

std::u32string u32(std::string_view s);
std::string u8(const std::u32string& s);
// "%-4s": left-aligned in four characters.
std::u32string cuatro(std::string_view codigo);

// ---- Rows held in memory ---------------------------------------------------

// The non-empty subjects of the slots, in slot order.
std::vector<std::string> noVacias(const std::array<std::string, kSlots>& asig);

struct Alumno {
    dbase::Cursor::Bookmark marca = 0;
    std::string nombre, grupo, opcion;
    bool repite = false, anular = false;
    std::array<std::string, kSlots> asig, div;
    std::vector<std::string> lista() const { return noVacias(asig); }
};

std::vector<Alumno> leeAlumnos(const std::string& tnc, dbase::Cursor& alum);

struct Subtipo {  // a TIPOS2 row; a TIPGRUP2 row holds the same and more
    dbase::Cursor::Bookmark marca = 0;
    int N = 0, NALUM = 0;
    std::string TNC, OPCION;
    bool REPITE = false;
    std::array<std::string, kSlots> asig;
    std::vector<std::string> lista() const { return noVacias(asig); }
};

Subtipo leeSubtipo(const dbase::Cursor& c);

struct TipGrup : Subtipo {  // a TIPGRUP2 row
    std::string TNCG, GRUPO;
    std::array<std::string, kSlots> div, con;
};

TipGrup leeTipGrup(const dbase::Cursor& c);

// Rows of a cursor in its current order.
template <class F>
void recorre(dbase::Cursor& c, F&& f) {
    for (c.first(); !c.isEmpty() && !c.eof(); c.next()) f(c);
}

// Rows in N order (ties in record order), as an index on N gives them.
template <class T>
void ordenaPorN(std::vector<T>& v) {
    std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.N < b.N; });
}

struct AsigCurso {  // an ASIGCUR row of the course, in ASIG order
    dbase::Cursor::Bookmark marca = 0;
    std::string ASIG;
    bool CUENTA = false;
    int TIPO = 0, CONTADOR = 0;
    double HORAS = 0;
};

std::vector<AsigCurso> leeAsigCur(dbase::Cursor& c, const std::string& tnc);

// The first course subject (in ASIG order) whose code equals `codigo` exactly.
const AsigCurso* buscaAsig(const std::vector<AsigCurso>& asigs, std::string_view codigo);

// Subject sets: as many entries, and every entry of `de` in `en` (letter case ignored).
bool mismoConjunto(const std::vector<std::string>& de, const std::vector<std::string>& en);

// Empties a table unless it is empty already (each emptying writes its index file).
void vacia(const std::filesystem::path& dir, const char* tabla);

}  // namespace vorazo::tipos::detalle
