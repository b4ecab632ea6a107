/*
 * Implements "save data as". SalvarDatosComo checks that data is open and that the folder name the
 * user gives is valid, then locks the target's tables and closes the current step. It then drops
 * the open tables, flushes them, copies the table files and, on success, points the state at the
 * new folder and updates the caption. TablasCopiadas and CopiaTablas both pick table files by
 * extension, in any letter case.
 */
#include "grupos/shell/salvar.h"

#include "dbase/dbase.h"
#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/carpetas.h"
#include "grupos/servicios/copia_fichero.h"
#include "grupos/shell/maquina_pasos.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <system_error>

namespace vorazo {

namespace {

std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The extension is lower-cased, so "ALUM.DBF" counts.
bool esFicheroDeTabla(const std::filesystem::path& p) {
    const std::string ext = minusculas(p.extension().string());
    return ext == ".dbf" || ext == ".mdx" || ext == ".dbt";
}

bool mismaCarpeta(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code e1, e2;
    // weakly_canonical resolves "..", "." and symlinks in the parts that exist, so
    // "datos/../datos" equals "datos". If either call fails, the paths are compared lexically.
    const auto ca = std::filesystem::weakly_canonical(a, e1);
    const auto cb = std::filesystem::weakly_canonical(b, e2);
    if (e1 || e2) return a.lexically_normal() == b.lexically_normal();
    return ca == cb;
}

}  // namespace

std::vector<std::string> TablasCopiadas(const std::filesystem::path& origen) {
    std::set<std::string> bases;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(origen, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2) && esFicheroDeTabla(it->path()))
            bases.insert(minusculas(it->path().stem().string()));
    }
    return {bases.begin(), bases.end()};
}

std::vector<std::string> CopiaTablas(const std::filesystem::path& origen, const std::filesystem::path& destino) {
    namespace fs = std::filesystem;
    std::vector<std::string> nombres;
    std::error_code ec;
    for (fs::directory_iterator it(origen, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        std::error_code e2;
        // Names starting with a dot, and anything that is not a regular file, are not copied.
        if (nombre.empty() || nombre.front() == '.' || !it->is_regular_file(e2)) continue;
        if (esFicheroDeTabla(it->path())) nombres.push_back(nombre);
    }
    if (ec) throw dbase::Error("No se puede leer la carpeta " + origen.string() + ": " + dbase::systemErrorText(ec));

    // Where names differ only in letter case they are the same file for the
    // other programs: the old one must not survive beside the copy.
    std::set<std::string> exactos(nombres.begin(), nombres.end());
    std::set<std::string> claves;
    for (const auto& n : nombres) claves.insert(minusculas(n));
    // An unreadable target only ends this cleanup; unlike the source, it is not an error.
    for (fs::directory_iterator it(destino, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        // Copying "ALUM.DBF" into a target that holds "alum.dbf" removes "alum.dbf". A "ALUM.DBF"
        // there is kept and overwritten by the copy. Removal failures are ignored.
        if (claves.count(minusculas(nombre)) && !exactos.count(nombre)) {
            std::error_code e2;
            fs::remove(it->path(), e2);
        }
    }

    std::vector<std::string> fallidos;
    // A failed file does not stop the others; every failed name is returned.
    for (const auto& n : nombres)
        if (!CopiaFichero(destino / n, origen / n)) fallidos.push_back(n);
    return fallidos;
}

std::string TituloSalvado(const EstadoAsistente& estado) {
    // For example, RutaDatos "Nuevos datos" and CursoSel "1ESO" give "Datos [Nuevos datos] 1ESO".
    return "Datos [" + estado.RutaDatos + "] " + estado.CursoSel;
}

std::string TituloPrincipal(const EstadoAsistente& estado) {
    return estado.hayDatos() ? TituloSalvado(estado) : kTituloPrograma;
}

bool SalvarDatosComo(EstadoAsistente& estado, Dialogos& dialogos, const PasosSalvar& pasos) {
    namespace fs = std::filesystem;
    if (!estado.hayDatos()) {
        dialogos.atencion(kAvisoSinDatos);
        return false;
    }
    const fs::path origen = estado.DirDatos;
    const auto respuesta = dialogos.pideTexto(kTituloSalvar, kEtiquetaSalvar, kPropuestaSalvar);
    if (!respuesta) return false;
    const CarpetaResuelta r = ResuelveCarpeta(estado.DirPrograma, *respuesta);
    if (r.estado == CarpetaResuelta::Estado::Vacia) {
        dialogos.atencion(kAvisoSinNombre);
        return false;
    }
    if (r.estado == CarpetaResuelta::Estado::Fuera) {
        dialogos.atencion(kAvisoCarpetaFuera);
        return false;
    }
    const fs::path destino = r.ruta;
    // Choosing the open folder itself returns false without a warning and without copying.
    if (mismaCarpeta(destino, origen)) return false;
    std::error_code ec;
    // Any existing path, file or folder, needs the user's confirmation.
    if (fs::exists(destino, ec) && !dialogos.confirma(kPreguntaCarpetaExiste)) return false;

    // The tables of the target that the copy replaces are locked before
    // anything changes, and stay locked while they are copied: one that
    // another program holds open stops the command here.
    std::optional<dbase::TableLock> bloqueo;
    // Locks only when the target is already a folder, since a new one has nothing to lock. The
    // lock lasts until the function returns.
    if (fs::is_directory(destino, ec)) bloqueo.emplace(destino, TablasCopiadas(origen));

    // If the step cannot be left this throws, before any folder is created or table closed.
    pasos.cierraPaso();
    std::vector<std::string> fallidos;
    {
        CursorEspera espera;
        fs::create_directories(destino, ec);
        if (ec || !fs::is_directory(destino))
            throw dbase::Error("No se puede crear la carpeta " + destino.string() +
                               (ec ? ": " + dbase::systemErrorText(ec) : std::string()));
        // The connection closes: the deposit goes with it, and every open
        // table is written out so that the copies are whole.
        estado.TablaDeposito.reset();
        estado.TablaActual = nullptr;
        // Flushing after the tables are released and before the copy puts every pending write into
        // the files being copied.
        dbase::flushAll();
        fallidos = CopiaTablas(origen, destino);
    }
    // On failure the state keeps the source folder and the step is shown again. Files already
    // copied stay in the target.
    if (!fallidos.empty()) {
        std::string lista;
        for (const auto& f : fallidos) lista += (lista.empty() ? "" : ", ") + f;
        dialogos.atencion("No se han podido copiar a la carpeta " + RutaDe(destino) + " estos ficheros: " + lista +
                          ". Se sigue trabajando con la carpeta " + RutaDe(origen) + ".");
        pasos.muestraPaso();
        return false;
    }
    // The folder changes only after every file has been copied. RutaDatos is set before the
    // caption is built, so the caption names the new folder.
    estado.DirDatos = destino;
    estado.RutaDatos = RutaDe(destino);
    if (pasos.ponTitulo) pasos.ponTitulo(TituloSalvado(estado));
    pasos.muestraPaso();
    return true;
}

}  // namespace vorazo
