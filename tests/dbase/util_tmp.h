// Temporary folders and raw file access for the engine's tests.
#pragma once

#include "comun/carpeta_temporal.h"
#include "comun/ficheros.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace dbtest {

using TempDir = prueba::CarpetaTemporal;

// The shared file helpers, under the names the engine's tests use.
inline constexpr auto& readFile = prueba::leeFichero;
inline constexpr auto& writeFile = prueba::escribeFichero;

inline std::filesystem::path samplesDir() { return std::filesystem::path(VORAZO_REFERENCE_DIR) / "samples"; }

// Copies every file of a sample folder into dir.
inline void copySamples(const std::string& folder, const std::filesystem::path& dir)
{
    for (const auto& e : std::filesystem::directory_iterator(samplesDir() / folder))
        std::filesystem::copy_file(e.path(), dir / e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace dbtest
