// Whole files as bytes, for the tests of every folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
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

// Every file of the folder (sub-folders left out) with its bytes.
inline std::map<std::string, std::string> ficherosDe(const std::filesystem::path& dir) {
    std::map<std::string, std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) r[e.path().filename().string()] = leeFichero(e.path());
    return r;
}

// A byte copy of the folder's files into `a`, as a backup put back or a
// folder brought from another machine: new files, with new times.
inline void copiaFicheros(const std::filesystem::path& de, const std::filesystem::path& a) {
    std::filesystem::create_directories(a);
    for (const auto& e : std::filesystem::directory_iterator(de))
        if (e.is_regular_file())
            std::filesystem::copy_file(e.path(), a / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// The names of the files that differ between two pictures of a folder:
// changed, added or gone.
inline std::set<std::string> distintos(const std::map<std::string, std::string>& a,
                                       const std::map<std::string, std::string>& b) {
    std::set<std::string> r;
    for (const auto& [nombre, bytes] : a)
        if (auto it = b.find(nombre); it == b.end() || it->second != bytes) r.insert(nombre);
    for (const auto& [nombre, bytes] : b)
        if (!a.count(nombre)) r.insert(nombre);
    return r;
}

}  // namespace prueba
