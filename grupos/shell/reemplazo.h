// A data folder filled as a whole: built in a hidden sibling folder and put in
// place only once it is complete, so that a failure or a crash half-way never
// leaves the folder empty, half-filled or missing.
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

}  // namespace vorazo
