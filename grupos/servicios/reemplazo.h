// A data folder filled as a whole: built in a hidden sibling folder and put in
// place only once it is complete, so that a failure or a crash half-way never
// leaves the folder empty, half-filled or missing. And tables of a data folder
// replaced as one (TIPOS with TIPGRUP): a crash half-way is finished or undone
// at the next opening of the folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorazo {

// The hidden siblings of folder "X" while it is being replaced:
//   ".vorazo-importando-X"  being filled (removed if found without its process)
//   ".vorazo-nueva-X"       complete, not yet in place
//   ".vorazo-vieja-X"       the old folder, once moved aside
inline constexpr const char* kPrefijoImportando = ".vorazo-importando-";
inline constexpr const char* kPrefijoNueva = ".vorazo-nueva-";
inline constexpr const char* kPrefijoVieja = ".vorazo-vieja-";

// Builds `carpeta` anew: `llena` fills an empty hidden sibling folder (into
// which every entry of the existing `carpeta` has been copied, except those
// named in `reemplazadas`, compared without regard to letter case), and the
// result takes the place of `carpeta` once `llena` has returned. When `llena`
// throws, or anything else fails, `carpeta` stays exactly as it was (or
// absent, when it did not exist) and the error is passed on.
void ReemplazaCarpeta(const std::filesystem::path& carpeta, const std::vector<std::string>& reemplazadas,
                      const std::function<void(const std::filesystem::path&)>& llena);

// Finishes or undoes what an interrupted ReemplazaCarpeta left in `padre`:
// a complete new folder whose target is missing takes its place, an old one
// left beside its replacement is removed, a half-filled one is removed. Does
// nothing while a replacement is running in `padre`. Then the engine's stale
// temporary files of `carpeta` (when given) are removed.
void RecuperaCarpetas(const std::filesystem::path& padre, const std::filesystem::path& carpeta = {});

// The journal of a replacement of tables in a data folder: written whole, and
// on disk, before the first table changes; removed once every table is
// replaced (or put back) and the side tables are gone.
inline constexpr const char* kDiarioSustitucion = ".vorazo-sustitucion";

// Replaces the tables `bases` of `dir` as one: `escribe` writes beside each a
// new table named base + `sufijoNueva`, whole when it returns; a copy of each
// table is kept as base + `sufijoVieja`; then the journal goes to disk and each
// new table takes its table's place (its files keep the names they have). A
// failure puts the old tables back and is thrown on; a crash is finished at
// the next opening (RecuperaTablas): every table replaced or none, and no side
// table left. A table open in another program stops it before anything changes.
void SustituyeTablas(const std::filesystem::path& dir, const std::vector<std::string>& bases,
                     const std::string& sufijoNueva, const std::string& sufijoVieja,
                     const std::function<void()>& escribe);

// Finishes what an interrupted SustituyeTablas left in the data folder `dir`:
// with its journal, every new table takes its place (or, when the failure had
// begun to undo it, every old one goes back); without one, the side tables
// ("tipos_nueva", "tipgrup_orgvieja" ...) go, except that a table found
// missing beside its old copy (a crash of an earlier version) gets it back.
// Does nothing while a replacement is running in `dir`. Throws dbase::Error
// when the tables cannot be put in order (one held open by another program):
// the folder must not be used as it is.
void RecuperaTablas(const std::filesystem::path& dir);

}  // namespace vorazo
