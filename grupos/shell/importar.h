// Import of the exchange folder into a new data folder ("&Importar datos").
#pragma once

#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorazo {

// Asks for the new folder's name, creates and fills it, and leaves it open in
// the assistant state. False when the user cancelled before anything changed.
// A failure (a missing exchange table or field, a damaged table, a full
// disk, a table in use) is thrown as dbase::Error and changes nothing: neither
// the target folder nor the assistant state.
// `alTerminar` runs once the new folder is in RutaDatos, before "Proceso
// terminado" is shown (the data dialog shows the folder in its caption).
bool ImportarDatos(EstadoAsistente& estado, Dialogos& dialogos, const std::function<void()>& alTerminar = {});

// Checks, before anything is read into a data folder, every exchange table the
// import reads: a required one that is missing, a damaged one (see
// dbase::checkTable), a field it lacks, a field of the wrong kind (a date or
// logical field where a text or a number is read) or an HORAS that is no
// number throws a dbase::Error naming the table and, where one is at fault,
// the field.
void CompruebaIntercambio(const std::filesystem::path& intercambio);

// The import proper, once the folder is chosen: checks the exchange tables,
// then builds the folder anew beside it and puts it in place only when every
// table is filled (see ReemplazaCarpeta). Every file of an existing folder
// that the import does not replace stays. On any error `carpeta` is left as it
// was, or absent when it did not exist; a table of it that another program
// holds open stops the import before anything changes.
void ImportaCarpeta(const std::filesystem::path& intercambio, const std::filesystem::path& carpeta);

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
