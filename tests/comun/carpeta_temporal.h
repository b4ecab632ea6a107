// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. Shared by the tests of every folder.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace prueba {

class CarpetaTemporal {
public:
    explicit CarpetaTemporal(const std::string& prefijo = "vorazo-prueba") {
        static std::atomic<int> n{0};
        ruta_ = std::filesystem::temp_directory_path() /
                (prefijo + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(ruta_);
        std::filesystem::create_directories(ruta_);
    }
    ~CarpetaTemporal() {
        std::error_code ec;
        std::filesystem::remove_all(ruta_, ec);
    }
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    const std::filesystem::path& ruta() const { return ruta_; }
    const std::filesystem::path& path() const { return ruta_; }
    const std::filesystem::path& dir() const { return ruta_; }
    std::filesystem::path operator/(const std::string& nombre) const { return ruta_ / nombre; }

private:
    std::filesystem::path ruta_;
};

}  // namespace prueba
