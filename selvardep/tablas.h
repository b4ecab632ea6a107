// The department's four tables in the working folder. The program never
// creates them; it finds them whatever the letter case of their names on disk.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "dbase/dbase.h"

namespace selvardep {

// File names as the program looks for them.
inline constexpr const char* kFicheroDepart = "Depart.dbf";
inline constexpr const char* kFicheroProfes = "Profe.DBF";
inline constexpr const char* kFicheroAsigDeProf = "AsigDeProf.DBF";
inline constexpr const char* kFicheroAsigDepart = "asigdepart.DBF";

// dBASE field names hold at most 10 characters, so the two longer names of
// the data model reach the files cut to their first ten.
inline constexpr const char* kNGruposProf = "NGRUPOSPRO";     // NGRUPOSPROF
inline constexpr const char* kNGruposUsados = "NGRUPOSUSA";   // NGRUPOSUSADOS

// The table names (base names as found on disk) of the four tables.
struct NombresTablas {
    std::filesystem::path dir;
    std::string depart, profes, asigDeProf, asigDepart;
};

// Finds the four tables in `dir`, in the order the window opens them; throws
// dbase::Error with a Spanish message naming the first missing file.
NombresTablas buscaTablas(const std::filesystem::path& dir);

// The four tables open, each in its order: the teachers by ABREV, both subject
// tables by ASIGTEXT, the department in record order.
struct TablasDepartamento {
    NombresTablas nombres;
    std::unique_ptr<dbase::Cursor> depart;
    std::unique_ptr<dbase::Cursor> profes;
    std::unique_ptr<dbase::Cursor> asigDeProf;
    std::unique_ptr<dbase::Cursor> asigDepart;
};

// Opens the four tables; a missing file, index tag or field throws dbase::Error
// with a Spanish message naming the file.
TablasDepartamento abreTablas(const std::filesystem::path& dir);

// Opens one of the tables (by its name from buscaTablas) with the given tag
// active ("" = record order), checking that the tag and the fields exist.
std::unique_ptr<dbase::Cursor> abreTabla(const std::filesystem::path& dir, const std::string& tabla,
                                         const char* fichero, const char* tag,
                                         std::initializer_list<const char*> campos);

}  // namespace selvardep
