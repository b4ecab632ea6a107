// Conversion of data folders of the older version "M2" to the current layout.
#pragma once

#include <filesystem>

namespace vorazo {

// Rewrites CURSOS, ASIGCUR and ALUM of the folder in their current layout,
// keeping their rows: each is copied into a temporary table ("cursosb",
// "asigcurb", "alumb"), the old files are deleted only once every row is
// across, and the temporary table takes the old name. A table that lacks its
// .dbf or its .mdx is left as it is.
void ConvierteM2(const std::filesystem::path& dirDatos);

}  // namespace vorazo
