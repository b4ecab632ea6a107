// Fixtures of the shell's tests: temporary program folders, scripted answers
// to the user's questions and the application object for the windows.
#pragma once

#include "comun/aplicacion_prueba.h"
#include "comun/carpeta_temporal.h"
#include "comun/ficheros.h"

#include "dbase/dbase.h"
#include "grupos/servicios/aplicacion.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/shell/dialogos_prueba.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace prueba_shell {

namespace fs = std::filesystem;

// A temporary program folder; the exchange folder is its VTEMP sub-folder.
class Carpeta : public prueba::CarpetaTemporal {
public:
    Carpeta() : prueba::CarpetaTemporal("vorazo_shell") { ::setenv("VORAZO_VTEMP", (ruta() / "VTEMP").c_str(), 1); }
};

// Answers the questions from a script and keeps every notice shown.
using DialogosGuion = prueba::DialogosPrueba;

// Vorazo's own application object, named as the program names it.
inline void AseguraAplicacion() { prueba::aplicacion<vorazo::AplicacionVorazo>("Organizador de grupos"); }

// The shared file helpers, under the names the shell's tests use.
inline constexpr auto& LeeFichero = prueba::leeFichero;
inline constexpr auto& EscribeFichero = prueba::escribeFichero;

// The file of a table whatever the letter case of its name on disk.
inline fs::path Fichero(const fs::path& dir, const std::string& nombre) {
    auto p = dbase::findFile(dir, nombre);
    if (!p) ADD_FAILURE() << "falta " << (dir / nombre);
    return p ? *p : dir / nombre;
}

// The tables whose files differ between two pictures of a folder
// (prueba::ficherosDe), by upper-case name.
inline std::set<std::string> TablasDistintas(const std::map<std::string, std::string>& a,
                                             const std::map<std::string, std::string>& b) {
    std::set<std::string> r;
    for (std::string f : prueba::distintos(a, b)) {
        f = fs::path(f).stem().string();
        for (char& c : f) c = char(std::toupper(static_cast<unsigned char>(c)));
        r.insert(f);
    }
    return r;
}

inline std::size_t Filas(const fs::path& dir, const std::string& tabla) {
    dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
    return c.recordCount();
}

inline void AnadeFila(const fs::path& dir, const std::string& tabla,
                      const std::vector<std::pair<std::string, std::string>>& valores) {
    dbase::Cursor c(dir, tabla);
    c.append();
    for (const auto& [campo, valor] : valores) c.setString(campo, valor);  // character fields only
    c.post();
}

}  // namespace prueba_shell
