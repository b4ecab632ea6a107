/*
 * Replaces a data folder as a whole, using POSIX open, flock and fsync. The new contents are built
 * in a hidden "importando" sibling, flushed to disk and renamed to "nueva". The old folder is then
 * renamed to "vieja", the new one is renamed into place, and the old one is deleted. An exclusive,
 * non-blocking flock on the parent serialises replacements and recovery. recupera, run under that
 * lock, finishes or undoes whatever a crash left, judging by the name prefixes of the siblings.
 */
#include "grupos/shell/reemplazo.h"

#include "dbase/dbase.h"
#include "grupos/shell/copia_fichero.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <set>
#include <system_error>

namespace vorazo {

namespace fs = std::filesystem;

namespace {

// Upper-cases each byte so that names can be compared regardless of letter case. The cast to
// unsigned char keeps toupper defined for bytes above 127.
std::string mayusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The lock of a parent folder while one of its folders is being replaced:
// two replacements, or a recovery during a replacement, must not meet.
class BloqueoPadre {
public:
    // LOCK_NB makes a held lock fail at once instead of waiting. ocupada then reports the conflict
    // to the caller.
    explicit BloqueoPadre(const fs::path& padre) {
        fd_ = ::open(padre.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            ocupada_ = true;
        }
    }
    ~BloqueoPadre() {
        // Closing the descriptor releases the flock.
        if (fd_ >= 0) ::close(fd_);
    }
    // Copying is deleted so that the descriptor is never closed twice.
    BloqueoPadre(const BloqueoPadre&) = delete;
    BloqueoPadre& operator=(const BloqueoPadre&) = delete;
    bool ocupada() const { return ocupada_; }

private:
    int fd_ = -1;
    bool ocupada_ = false;
};

void sincroniza(const fs::path& p, bool carpeta) {
    const int fd = ::open(p.c_str(), (carpeta ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    // Both a failure to open and the result of fsync are ignored.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Every file of the folder on disk, then the folder itself: the rename that
// puts it in place must not reach the disk before its contents.
void sincronizaTodo(const fs::path& dir) {
    std::error_code ec;
    // An iteration error ends the walk without complaint. Each entry uses its own error_code so
    // that a failed type query only skips that entry.
    for (fs::recursive_directory_iterator it(dir, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2)) sincroniza(it->path(), false);
        else if (it->is_directory(e2)) sincroniza(it->path(), true);
    }
    // The folder itself goes last, after every entry inside it.
    sincroniza(dir, true);
}

void cambiaNombre(const fs::path& de, const fs::path& a) {
    std::error_code ec;
    fs::rename(de, a, ec);
    // Rename failures become dbase::Error, carrying the system's reason, so callers handle a
    // single error type.
    if (ec)
        throw dbase::Error("No se puede cambiar el nombre de la carpeta " + de.string() + " a " + a.string() + ": " +
                           dbase::systemErrorText(ec));
}

void borraTodo(const fs::path& p) {
    std::error_code ec;
    // Errors and a missing path are ignored. This lets the cleanup paths call it unconditionally.
    fs::remove_all(p, ec);
}

// Copies the entries of `de` that the replacement keeps into `a`.
void copiaConservadas(const fs::path& de, const fs::path& a, const std::set<std::string>& reemplazadas) {
    std::error_code ec;
    for (fs::directory_iterator it(de, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        // Both sides are upper-cased, so "alumnos.dbf" in the replaced set skips "ALUMNOS.DBF".
        if (reemplazadas.count(mayusculas(nombre))) continue;
        std::error_code e2;
        // Symlinks are tested first because is_directory and is_regular_file follow links. Without
        // this order, a link to a folder would be copied as the folder's contents.
        if (it->is_symlink(e2)) {
            fs::copy_symlink(it->path(), a / nombre, e2);
            if (e2)
                throw dbase::Error("No se puede copiar el enlace " + it->path().string() + ": " +
                                   dbase::systemErrorText(e2));
        } else if (it->is_directory(e2)) {
            fs::copy(it->path(), a / nombre, fs::copy_options::recursive, e2);
            if (e2)
                throw dbase::Error("No se puede copiar la carpeta " + it->path().string() + ": " +
                                   dbase::systemErrorText(e2));
        } else if (it->is_regular_file(e2)) {
            if (!CopiaFichero(a / nombre, it->path()))
                throw dbase::Error("No se puede copiar el fichero " + it->path().string() + " a " + a.string());
        }
    }
    // A read error of the source folder is reported only after the loop has ended.
    if (ec) throw dbase::Error("No se puede leer la carpeta " + de.string() + ": " + dbase::systemErrorText(ec));
}

// Sorts the hidden siblings of padre by prefix. Entries that are not directories, and symlinks,
// are left alone.
void recupera(const fs::path& padre) {
    std::error_code ec;
    std::vector<fs::path> importando, nuevas, viejas;
    for (fs::directory_iterator it(padre, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        std::error_code e2;
        if (!it->is_directory(e2) || it->is_symlink(e2)) continue;
        if (nombre.rfind(kPrefijoImportando, 0) == 0) importando.push_back(it->path());
        else if (nombre.rfind(kPrefijoNueva, 0) == 0) nuevas.push_back(it->path());
        else if (nombre.rfind(kPrefijoVieja, 0) == 0) viejas.push_back(it->path());
    }
    // A half-filled folder is never resumed, only removed.
    for (const auto& p : importando) borraTodo(p);
    auto destino = [&](const fs::path& p, const char* prefijo) {
        return padre / p.filename().string().substr(std::string(prefijo).size());
    };
    // A complete folder takes the place it was made for, or goes when that
    // place already holds a folder (the crash came before the old one moved).
    for (const auto& p : nuevas) {
        // Stripping the prefix gives the target, e.g. ".vorazo-nueva-Datos" maps to padre/"Datos".
        const fs::path d = destino(p, kPrefijoNueva);
        std::error_code e2;
        if (fs::exists(d, e2)) borraTodo(p);
        else fs::rename(p, d, e2);
    }
    // New folders are handled first, so a pending new folder wins the target. An old folder is put
    // back only when its target is still empty afterwards; otherwise it is removed.
    for (const auto& p : viejas) {
        const fs::path d = destino(p, kPrefijoVieja);
        std::error_code e2;
        if (fs::exists(d, e2)) borraTodo(p);
        else fs::rename(p, d, e2);
    }
    // Makes the renames and removals in padre durable.
    sincroniza(padre, true);
}

}  // namespace

void ReemplazaCarpeta(const fs::path& carpeta, const std::vector<std::string>& reemplazadas,
                      const std::function<void(const fs::path&)>& llena) {
    const fs::path padre = carpeta.parent_path();
    const std::string nombre = carpeta.filename().string();
    std::error_code ec;
    // Folders made here for it go again when the new folder fails.
    std::vector<fs::path> creadas;
    // Records the missing ancestors of padre, deepest first. For padre "a/b/c" with only "a"
    // existing, it records ["a/b/c", "a/b"]. The loop stops at an empty path or the root.
    for (fs::path p = padre; !p.empty() && !fs::exists(p, ec) && p != p.parent_path(); p = p.parent_path())
        creadas.push_back(p);
    auto quitaCreadas = [&] {
        for (const auto& p : creadas) {
            std::error_code e2;
            // remove fails on a non-empty folder. Going deepest first lets each parent become
            // empty before its turn.
            fs::remove(p, e2);  // only while empty
        }
    };
    fs::create_directories(padre, ec);
    // The is_directory test also catches padre existing as something other than a folder.
    if (ec || !fs::is_directory(padre))
        throw dbase::Error("No se puede crear la carpeta " + padre.string() +
                           (ec ? ": " + dbase::systemErrorText(ec) : std::string()));
    // The lock needs padre to exist. It is held until return, covering the recovery and every
    // rename below.
    BloqueoPadre bloqueo(padre);
    if (bloqueo.ocupada())
        throw dbase::Error("Hay otra importación en curso en la carpeta " + padre.string() +
                           "; espere a que termine");
    // Leftovers of a crashed run are settled first, so the three fixed sibling names below are
    // free to use.
    recupera(padre);

    const bool existia = fs::is_directory(carpeta, ec);
    const fs::path haciendo = padre / (kPrefijoImportando + nombre);
    const fs::path hecha = padre / (kPrefijoNueva + nombre);
    const fs::path vieja = padre / (kPrefijoVieja + nombre);
    borraTodo(haciendo);
    fs::create_directory(haciendo, ec);
    if (ec) {
        quitaCreadas();
        throw dbase::Error("No se puede crear la carpeta " + haciendo.string() + ": " + dbase::systemErrorText(ec));
    }
    try {
        if (existia) {
            // The folder keeps its permissions and every entry the import does not replace.
            fs::permissions(haciendo, fs::status(carpeta).permissions(), ec);
            std::set<std::string> nombres;
            for (const auto& n : reemplazadas) nombres.insert(mayusculas(n));
            copiaConservadas(carpeta, haciendo, nombres);
        }
        llena(haciendo);
        // The contents reach the disk before the rename, so the "nueva" name never labels an
        // incomplete folder.
        sincronizaTodo(haciendo);
        cambiaNombre(haciendo, hecha);
        sincroniza(padre, true);
    } catch (...) {
        // The failure may come before or after the rename to hecha, so both names are removed.
        // carpeta has not been touched yet.
        borraTodo(haciendo);
        borraTodo(hecha);
        quitaCreadas();
        throw;
    }
    // From here the new folder is complete: a crash is finished by recupera().
    if (existia) {
        try {
            cambiaNombre(carpeta, vieja);
        } catch (...) {
            // If the old folder cannot be moved aside it stays in place, and only the new copy is
            // discarded.
            borraTodo(hecha);
            throw;
        }
    }
    try {
        cambiaNombre(hecha, carpeta);
    } catch (...) {
        std::error_code e2;
        // Tries to move the old folder back before discarding the new one. The result of that
        // attempt is not checked.
        if (existia) fs::rename(vieja, carpeta, e2);
        borraTodo(hecha);
        throw;
    }
    sincroniza(padre, true);
    // The old folder is deleted only after the new one's rename has been synced.
    if (existia) borraTodo(vieja);
}

void RecuperaCarpetas(const fs::path& padre, const fs::path& carpeta) {
    std::error_code ec;
    if (fs::is_directory(padre, ec)) {
        BloqueoPadre bloqueo(padre);
        // Recovery is skipped while another holder has the lock. The temporary-file cleanup below
        // runs either way.
        if (!bloqueo.ocupada()) recupera(padre);
    }
    if (!carpeta.empty() && fs::is_directory(carpeta, ec)) dbase::removeTemporaryFiles(carpeta);
}

}  // namespace vorazo
