// Rebuild of the group list GRUPOS from the group subtypes and the courses.
#pragma once

#include <filesystem>

namespace vorazo {

// Replaces every row of GRUPOS by one row per distinct TNCG of TIPGRUP whose
// course is in CURSOS, in ascending TNCG order, numbered 1, 2, ... Rows are
// deleted one by one (deleted rows stay in the file, unread). Errors of the
// tables are thrown as dbase::Error; GRUPOS may then be partly rebuilt.
void RegeneraGrupos(const std::filesystem::path& dirDatos);

}  // namespace vorazo
