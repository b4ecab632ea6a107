#include "grupos/servicios/copia_fichero.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

namespace vorazo {

namespace {

// The engine's own pattern ("TIPGRUP.DBF.tmp4711"): a copy cut off by a crash
// is removed with the engine's temporary files the next time the folder is
// opened.
std::filesystem::path nombreTemporal(const std::filesystem::path& destino) {
    std::filesystem::path t = destino;
    t += ".tmp" + std::to_string(::getpid());
    return t;
}

bool escribeTodo(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// The bytes reach the disk before the copy takes the destination's name.
bool copiaBytes(int entrada, const std::filesystem::path& temporal) {
    const int salida = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (salida < 0) return false;
    constexpr std::size_t kBloque = 1 << 16;
    std::unique_ptr<char[]> bufer(new char[kBloque]);
    bool bien = true;
    for (;;) {
        const ssize_t leidos = ::read(entrada, bufer.get(), kBloque);
        if (leidos < 0 && errno == EINTR) continue;
        if (leidos < 0) bien = false;
        if (leidos <= 0) break;
        if (!escribeTodo(salida, bufer.get(), std::size_t(leidos))) {
            bien = false;
            break;
        }
    }
    bien = bien && ::fsync(salida) == 0;
    return ::close(salida) == 0 && bien;
}

}  // namespace

bool CopiaFichero(const std::filesystem::path& destino, const std::filesystem::path& origen) {
    const int entrada = ::open(origen.c_str(), O_RDONLY | O_CLOEXEC);
    if (entrada < 0) return false;
    const std::filesystem::path temporal = nombreTemporal(destino);
    const bool copiado = copiaBytes(entrada, temporal);
    ::close(entrada);
    std::error_code ec;
    if (copiado) {
        std::filesystem::rename(temporal, destino, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temporal, ec);
    return false;
}

}  // namespace vorazo
