// The exchange folder shared with the school-management and timetable programs.
#pragma once

#include <filesystem>

namespace vorazo {

// C:\VTEMP on Windows; elsewhere $VORAZO_VTEMP, or $HOME/VTEMP when unset.
std::filesystem::path carpetaIntercambio();

}  // namespace vorazo
