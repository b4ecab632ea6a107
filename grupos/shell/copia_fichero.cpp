#include "grupos/shell/copia_fichero.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <system_error>

namespace vorazo {

namespace {

struct CierraFichero {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using Fichero = std::unique_ptr<std::FILE, CierraFichero>;

std::filesystem::path nombreTemporal(const std::filesystem::path& destino) {
    static std::mt19937_64 azar{std::random_device{}()};
    std::filesystem::path t = destino;
    t += ".copia" + std::to_string(azar() % 1000000000ULL) + ".tmp";
    return t;
}

}  // namespace

bool CopiaFichero(const std::filesystem::path& destino, const std::filesystem::path& origen) {
    Fichero entrada(std::fopen(origen.string().c_str(), "rb"));
    if (!entrada) return false;

    const std::filesystem::path temporal = nombreTemporal(destino);
    Fichero salida(std::fopen(temporal.string().c_str(), "wb"));
    if (!salida) return false;

    bool bien = true;
    std::unique_ptr<char[]> bufer(new char[1 << 16]);
    for (;;) {
        const std::size_t leidos = std::fread(bufer.get(), 1, 1 << 16, entrada.get());
        if (leidos > 0 && std::fwrite(bufer.get(), 1, leidos, salida.get()) != leidos) {
            bien = false;
            break;
        }
        if (leidos < (1 << 16)) {
            if (std::ferror(entrada.get())) bien = false;
            break;
        }
    }
    if (std::fflush(salida.get()) != 0) bien = false;
    if (std::fclose(salida.release()) != 0) bien = false;

    std::error_code ec;
    if (bien) {
        std::filesystem::rename(temporal, destino, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temporal, ec);
    return false;
}

}  // namespace vorazo
