/*
 * Copies a file so that the destination either stays as it was or holds the whole copy. The bytes
 * go to a temporary file beside it, which is renamed onto the destination only after every byte is
 * written and the file is closed without error. Otherwise the temporary file is removed and the
 * result is false.
 */
#include "grupos/shell/copia_fichero.h"

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>

namespace vorazo {

namespace {

std::filesystem::path nombreTemporal(const std::filesystem::path& destino) {
    static std::mt19937_64 azar{std::random_device{}()};
    std::filesystem::path t = destino;
    // For destino "a.dbf" this gives a name such as "a.dbf.copia123.tmp", with a number below
    // 10^9.
    t += ".copia" + std::to_string(azar() % 1000000000ULL) + ".tmp";
    return t;
}

bool copiaBytes(std::ifstream& entrada, const std::filesystem::path& temporal) {
    std::ofstream salida(temporal, std::ios::binary | std::ios::trunc);
    if (!salida) return false;
    constexpr std::size_t kBloque = 1 << 16;
    std::unique_ptr<char[]> bufer(new char[kBloque]);
    while (entrada) {
        entrada.read(bufer.get(), kBloque);
        const std::streamsize leidos = entrada.gcount();
        if (leidos > 0 && !salida.write(bufer.get(), leidos)) return false;
    }
    // The read loop ends when a short read at end of file sets the fail state; only bad() marks a
    // real read error.
    if (entrada.bad()) return false;
    salida.close();
    return !salida.fail();
}

}  // namespace

bool CopiaFichero(const std::filesystem::path& destino, const std::filesystem::path& origen) {
    std::ifstream entrada(origen, std::ios::binary);
    if (!entrada) return false;

    const std::filesystem::path temporal = nombreTemporal(destino);
    std::error_code ec;
    if (copiaBytes(entrada, temporal)) {
        std::filesystem::rename(temporal, destino, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temporal, ec);
    return false;
}

}  // namespace vorazo
