// The layouts of every table of a data folder, and their creation.
#pragma once

#include "dbase/dbase.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vorazo {

struct TablaCatalogo {
    std::string base;    // file base name on disk ("nomasg")
    std::string nombre;  // table name used at creation ("NomAsg")
    dbase::TableDef def;
    bool trabajo = false;  // working table, re-created empty on every call of CreaTablas
};

// The twelve tables of a data folder, in creation order.
const std::vector<TablaCatalogo>& catalogo();
const TablaCatalogo& tablaCatalogo(const std::string& base);  // "alum", "cursos", ...

// Creates every missing table of the data folder and re-creates the three
// working tables (TIPOS2, TIPGRUP2, CONEX) empty. A table that lost its .dbf
// loses its .mdx too and is created again, empty; a table that lost only its
// .mdx keeps its rows and has its tags made again from them. A table that
// another program holds open stops the call before anything changes.
void CreaTablas(const std::filesystem::path& dirDatos);

// Adds the tags "GRUPO" and "OPCION" to ALUM when it lacks them (exclusive open).
void AnadeIndicesAlum(const std::filesystem::path& dirDatos);

// Deletes a table's files when it has any.
void BorraTablaSiEsta(const std::filesystem::path& dir, const std::string& nombre);

}  // namespace vorazo
