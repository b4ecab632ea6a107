// The student listings without windows: the options, the title, the subjects
// text of a row, the rule that decides which rows print, and the rows of a
// listing read from the student table, grouped as the report lays them out.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace vorazo {

// What the options dialog hands to a listing; the texts exactly as typed.
struct OpcionesListado {
    std::string grupo, asignatura, division;
    bool mostrarAsig = true;
    bool separarGrupos = true;
};

// One student row as the listings read it (values without trailing blanks).
struct AlumnoListado {
    std::string grupo, nombre;
    std::array<std::string, 20> asig, div;
};

// "Listado de alumnos de " + course, then the group, the subject and, only
// together with a subject, the division.
std::string TituloListado(const std::string& tncSel, const OpcionesListado& o);

// The subjects column: the non-empty slots joined with ", " (an empty first
// slot leaves the text starting with ", "), cut to 100 characters; empty
// when the subjects are not shown.
std::string TextoAsigs(const AlumnoListado& a, bool mostrarAsig);
inline constexpr std::size_t kLargoAsigs = 100;

// Whether a detail row prints: the group, when typed, equals the row's; and
// some slot carries the typed subject (with the typed division, when both
// are typed), or nothing is typed. A division without a subject matches no
// row. Every comparison is exact.
bool FilaSeImprime(const OpcionesListado& o, const AlumnoListado& a);

// The students of the data set: the course's rows in name order (plain), or
// the course's rows (of the typed group only, when one is typed) by group and
// then name (split).
std::vector<AlumnoListado> LeeAlumnosListado(const std::filesystem::path& dirDatos, const std::string& tncSel,
                                             const OpcionesListado& o);

struct FilaListado {
    int numero = 0;  // running number over the whole listing
    std::string grupo, nombre, asigs;
};

// One block of rows: in the split listing one group, which starts a page;
// the plain listing has a single block.
struct BloqueListado {
    std::string grupo;
    std::vector<FilaListado> filas;
};

struct DatosListado {
    std::string titulo;
    bool porGrupos = false;
    bool sinDatos = true;  // the data set held no row: no report is produced
    std::vector<BloqueListado> bloques;
};

// Builds the listing from the rows of the data set: numbers the rows that
// print, and opens a block at every change of group in the split listing
// (a group whose rows are all filtered out keeps its block, empty).
DatosListado ConstruyeListado(const std::string& tncSel, const OpcionesListado& o,
                              const std::vector<AlumnoListado>& alumnos);

// The notice shown in place of a listing whose data set is empty.
std::string AvisoListadoVacio(const std::string& tncSel, const OpcionesListado& o);

}  // namespace vorazo
