// Import of the exchange folder into a new data folder ("&Importar datos").
#pragma once

#include "grupos/shell/dialogos.h"
#include "grupos/shell/estado.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorazo {

// Asks for the new folder's name, creates and fills it, and leaves it open in
// the assistant state. False when the user cancelled before anything changed.
// A failure once the folder exists (a missing exchange table or field, a
// damaged table) is thrown as dbase::Error: DirDatos then names the new folder,
// the tables imported before the failing one are filled and the later ones
// are empty, and RutaDatos is left as it was. `alTerminar` runs once the new
// folder is in RutaDatos, before "Proceso terminado" is shown (the data
// dialog shows the folder in its caption).
bool ImportarDatos(EstadoAsistente& estado, Dialogos& dialogos, const std::function<void()>& alTerminar = {});

// The folder a typed name designates inside the program folder: slashes and
// backslashes separate sub-folders, and each part that already exists under
// another letter case is taken as it is on disk. nullopt for an absolute path,
// a drive, or a "." or ".." part, with the reason in `motivo`; also for a name
// with nothing but blanks and separators (motivo then stays empty).
std::optional<std::filesystem::path> CarpetaDentroDe(const std::filesystem::path& dirPrograma,
                                                     const std::string& nombre, std::string& motivo);

// Fills the (new, empty) tables of `dirDatos` from the exchange tables, in the
// order AsigNomt, Cursost with Asigcurt, grupt, proft, aulat, alumnost.
void ImportaTablas(const std::filesystem::path& intercambio, const std::filesystem::path& dirDatos);

}  // namespace vorazo
