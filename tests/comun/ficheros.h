// Whole files as bytes, for the tests of every folder.
#pragma once

#include <cstdint>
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

// Cuts a dBASE table's file inside its last row, leaving the header's row
// count as it was: the table the engine then calls damaged.
inline void cortaUltimaFila(const std::filesystem::path& dbf) {
    const std::string b = leeFichero(dbf);
    const auto u = [&](std::size_t i) { return std::uintmax_t(static_cast<unsigned char>(b.at(i))); };
    const std::uintmax_t filas = u(4) | (u(5) << 8) | (u(6) << 16) | (u(7) << 24);
    const std::uintmax_t cabecera = u(8) | (u(9) << 8);
    const std::uintmax_t fila = u(10) | (u(11) << 8);
    std::filesystem::resize_file(dbf, cabecera + (filas - 1) * fila + fila / 2);
}

}  // namespace prueba
