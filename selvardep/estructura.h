// Layouts of the department's four tables, as the installer of the program
// provides them. SelvarDep itself never creates a table; these serve the demo
// generator and the tests that build small department folders.
#pragma once

#include <filesystem>

#include "dbase/dbase.h"

namespace selvardep {

dbase::TableDef defDepart();
dbase::TableDef defProfes();
dbase::TableDef defAsigDeProf();
dbase::TableDef defAsigDepart();

// Creates the four empty tables in `dir` under their usual file names.
void creaTablasDepartamento(const std::filesystem::path& dir);

}  // namespace selvardep
