// Whole files as bytes, for the tests of every folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace prueba {

// The file's bytes; empty when it cannot be read.
inline std::string leeFichero(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with these bytes.
inline void escribeFichero(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace prueba
