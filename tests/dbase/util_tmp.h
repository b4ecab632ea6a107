// Temporary folders and raw file access for the engine's tests.
#pragma once

#include "comun/carpeta_temporal.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace dbtest {

using TempDir = prueba::CarpetaTemporal;

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::filesystem::path samplesDir() { return std::filesystem::path(VORAZO_REFERENCE_DIR) / "samples"; }

// Copies every file of a sample folder into dir.
inline void copySamples(const std::string& folder, const std::filesystem::path& dir)
{
    for (const auto& e : std::filesystem::directory_iterator(samplesDir() / folder))
        std::filesystem::copy_file(e.path(), dir / e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace dbtest
