#include "grupos/servicios/reemplazo.h"

#include "dbase/dbase.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/copia_fichero.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace vorazo {

namespace fs = std::filesystem;

namespace {

std::string mayusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The lock of a folder while one of its folders, or some of its tables, are
// being replaced: two replacements, or a recovery during a replacement, must
// not meet.
class BloqueoPadre {
public:
    explicit BloqueoPadre(const fs::path& padre) {
        fd_ = ::open(padre.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            ocupada_ = true;
        }
    }
    ~BloqueoPadre() {
        if (fd_ >= 0) ::close(fd_);
    }
    BloqueoPadre(const BloqueoPadre&) = delete;
    BloqueoPadre& operator=(const BloqueoPadre&) = delete;
    bool ocupada() const { return ocupada_; }

private:
    int fd_ = -1;
    bool ocupada_ = false;
};

void sincroniza(const fs::path& p, bool carpeta) {
    const int fd = ::open(p.c_str(), (carpeta ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Every file of the folder on disk, then the folder itself: the rename that
// puts it in place must not reach the disk before its contents.
void sincronizaTodo(const fs::path& dir) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2)) sincroniza(it->path(), false);
        else if (it->is_directory(e2)) sincroniza(it->path(), true);
    }
    sincroniza(dir, true);
}

void cambiaNombre(const fs::path& de, const fs::path& a) {
    std::error_code ec;
    fs::rename(de, a, ec);
    if (ec)
        throw dbase::Error("No se puede cambiar el nombre de la carpeta " + de.string() + " a " + a.string() + ": " +
                           dbase::systemErrorText(ec));
}

void borraTodo(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// Copies the entries of `de` that the replacement keeps into `a`.
void copiaConservadas(const fs::path& de, const fs::path& a, const std::set<std::string>& reemplazadas) {
    std::error_code ec;
    for (fs::directory_iterator it(de, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        if (reemplazadas.count(mayusculas(nombre))) continue;
        std::error_code e2;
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
    if (ec) throw dbase::Error("No se puede leer la carpeta " + de.string() + ": " + dbase::systemErrorText(ec));
}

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
    for (const auto& p : importando) borraTodo(p);
    auto destino = [&](const fs::path& p, const char* prefijo) {
        return padre / p.filename().string().substr(std::string(prefijo).size());
    };
    // A complete folder takes the place it was made for, or goes when that
    // place already holds a folder (the crash came before the old one moved).
    for (const auto& p : nuevas) {
        const fs::path d = destino(p, kPrefijoNueva);
        std::error_code e2;
        if (fs::exists(d, e2)) borraTodo(p);
        else fs::rename(p, d, e2);
    }
    for (const auto& p : viejas) {
        const fs::path d = destino(p, kPrefijoVieja);
        std::error_code e2;
        if (fs::exists(d, e2)) borraTodo(p);
        else fs::rename(p, d, e2);
    }
    sincroniza(padre, true);
}

// ---- Tables replaced as one ----------------------------------------------------

constexpr const char* kTablaExt[] = {".dbf", ".mdx", ".dbt"};

// What the journal says: the direction, the two suffixes and the tables.
struct Diario {
    bool adelante = true;  // false: the old tables are being put back
    std::string nueva, vieja;
    std::vector<std::string> bases;
};

void escribeDiario(const fs::path& dir, const Diario& d) {
    std::ostringstream t;
    t << "vorazo-sustitucion 1\n" << (d.adelante ? "adelante" : "atras") << "\n" << d.nueva << "\n" << d.vieja << "\n";
    for (const auto& b : d.bases) t << "tabla " << b << "\n";
    t << "fin\n";
    const fs::path destino = dir / kDiarioSustitucion;
    const fs::path tmp = dir / (std::string(kDiarioSustitucion) + ".tmp");
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << t.str();
        f.flush();
        if (!f) throw dbase::Error("No se puede escribir el fichero " + tmp.string());
    }
    sincroniza(tmp, false);
    cambiaNombre(tmp, destino);
    sincroniza(dir, true);
}

// The journal of `dir`, when there is a whole one.
std::optional<Diario> leeDiario(const fs::path& dir) {
    std::ifstream f(dir / kDiarioSustitucion, std::ios::binary);
    if (!f) return std::nullopt;
    std::string cabecera, sentido;
    Diario d;
    if (!std::getline(f, cabecera) || cabecera != "vorazo-sustitucion 1" || !std::getline(f, sentido) ||
        (sentido != "adelante" && sentido != "atras") || !std::getline(f, d.nueva) || !std::getline(f, d.vieja))
        return std::nullopt;
    d.adelante = sentido == "adelante";
    for (std::string l; std::getline(f, l);) {
        if (l == "fin") return d.bases.empty() || d.nueva.empty() || d.vieja.empty() ? std::nullopt : std::optional(d);
        if (l.rfind("tabla ", 0) != 0) return std::nullopt;
        d.bases.push_back(l.substr(6));
    }
    return std::nullopt;  // cut short
}

void sincronizaTabla(const fs::path& dir, const std::string& tabla) {
    for (const char* ext : kTablaExt)
        if (auto p = dbase::findFile(dir, tabla + ext)) sincroniza(*p, false);
}

// A byte copy of every file of table `de` under the name `a`, on disk.
void copiaTabla(const fs::path& dir, const std::string& de, const std::string& a) {
    for (const char* ext : kTablaExt) {
        const auto p = dbase::findFile(dir, de + ext);
        if (!p) continue;
        const fs::path destino = dir / (mayusculas(a) + mayusculas(ext));
        if (!CopiaFichero(destino, *p))
            throw dbase::Error("No se puede copiar el fichero " + p->string() + " a " + destino.string());
    }
}

// Side tables go once nothing needs them; one that cannot be deleted does no harm.
void borraLaterales(const fs::path& dir, const Diario& d) {
    for (const auto& b : d.bases)
        for (const std::string* s : {&d.nueva, &d.vieja}) {
            try {
                BorraTablaSiEsta(dir, b + *s);
            } catch (...) {
            }
        }
}

// Carries out the journal: each table takes its new table's place (forwards)
// or its old copy's (backwards), whichever of them is still there; a table
// whose side table has already moved in is done. Then the journal and the
// side tables go.
void completa(const fs::path& dir, const Diario& d) {
    for (const auto& b : d.bases) {
        const std::string lateral = b + (d.adelante ? d.nueva : d.vieja);
        if (dbase::findFile(dir, lateral + ".dbf")) dbase::replaceTable(dir, lateral, b);
        sincronizaTabla(dir, b);
    }
    sincroniza(dir, true);
    std::error_code ec;
    fs::remove(dir / kDiarioSustitucion, ec);
    sincroniza(dir, true);
    borraLaterales(dir, d);
}

std::string listaTablas(const std::vector<std::string>& bases) {
    std::string r;
    for (std::size_t i = 0; i < bases.size(); ++i)
        r += (i == 0 ? "" : i + 1 == bases.size() ? " y " : ", ") + mayusculas(bases[i]);
    return r;
}

// A journal left by a crash, carried out under the tables' locks.
void completaDiario(const fs::path& dir, const Diario& d) {
    try {
        dbase::TableLock bloqueo(dir, d.bases);
        completa(dir, d);
    } catch (const dbase::Error& e) {
        throw dbase::Error("No se ha podido terminar de sustituir las tablas " + listaTablas(d.bases) +
                           " de la carpeta " + dir.string() + ": " + e.what());
    }
}

// Without a journal no table was touched: side tables are left-overs. An
// earlier version moved a table aside before its new one came in, so a
// table missing beside its old copy gets that copy back.
void limpiaSinDiario(const fs::path& dir) {
    std::map<std::string, std::set<std::string>> laterales;  // table -> its side tables, small letters
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        std::string nombre = it->path().filename().string();
        std::transform(nombre.begin(), nombre.end(), nombre.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto punto = nombre.rfind('.');
        if (punto == std::string::npos) continue;
        const std::string ext = nombre.substr(punto), tabla = nombre.substr(0, punto);
        if (ext != ".dbf" && ext != ".mdx" && ext != ".dbt") continue;
        const bool lateral = tabla.size() > 5 && (tabla.ends_with("nueva") || tabla.ends_with("vieja"));
        if (!lateral) continue;
        for (const auto& t : catalogo())
            if (tabla.rfind(t.base + "_", 0) == 0) laterales[t.base].insert(tabla);
    }
    for (const auto& [base, tablas] : laterales) {
        if (!dbase::findFile(dir, base + ".dbf")) {
            for (const auto& t : tablas)
                if (t.ends_with("vieja") && dbase::findFile(dir, t + ".dbf")) {
                    dbase::renameTable(dir, t, base);
                    sincronizaTabla(dir, base);
                    break;
                }
        }
        for (const auto& t : tablas) {
            try {
                BorraTablaSiEsta(dir, t);
            } catch (...) {
            }
        }
    }
    sincroniza(dir, true);
}

}  // namespace

void ReemplazaCarpeta(const fs::path& carpeta, const std::vector<std::string>& reemplazadas,
                      const std::function<void(const fs::path&)>& llena) {
    const fs::path padre = carpeta.parent_path();
    const std::string nombre = carpeta.filename().string();
    std::error_code ec;
    // Folders made here for it go again when the new folder fails.
    std::vector<fs::path> creadas;
    for (fs::path p = padre; !p.empty() && !fs::exists(p, ec) && p != p.parent_path(); p = p.parent_path())
        creadas.push_back(p);
    auto quitaCreadas = [&] {
        for (const auto& p : creadas) {
            std::error_code e2;
            fs::remove(p, e2);  // only while empty
        }
    };
    fs::create_directories(padre, ec);
    if (ec || !fs::is_directory(padre))
        throw dbase::Error("No se puede crear la carpeta " + padre.string() +
                           (ec ? ": " + dbase::systemErrorText(ec) : std::string()));
    BloqueoPadre bloqueo(padre);
    if (bloqueo.ocupada())
        throw dbase::Error("Hay otra importación en curso en la carpeta " + padre.string() +
                           "; espere a que termine");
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
        sincronizaTodo(haciendo);
        cambiaNombre(haciendo, hecha);
        sincroniza(padre, true);
    } catch (...) {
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
            borraTodo(hecha);
            throw;
        }
    }
    try {
        cambiaNombre(hecha, carpeta);
    } catch (...) {
        std::error_code e2;
        if (existia) fs::rename(vieja, carpeta, e2);
        borraTodo(hecha);
        throw;
    }
    sincroniza(padre, true);
    if (existia) borraTodo(vieja);
}

void RecuperaCarpetas(const fs::path& padre, const fs::path& carpeta) {
    std::error_code ec;
    if (fs::is_directory(padre, ec)) {
        BloqueoPadre bloqueo(padre);
        if (!bloqueo.ocupada()) recupera(padre);
    }
    if (!carpeta.empty() && fs::is_directory(carpeta, ec)) dbase::removeTemporaryFiles(carpeta);
}

void SustituyeTablas(const fs::path& dir, const std::vector<std::string>& bases, const std::string& sufijoNueva,
                     const std::string& sufijoVieja, const std::function<void()>& escribe) {
    if (bases.empty()) return;
    BloqueoPadre bloqueo(dir);
    if (bloqueo.ocupada())
        throw dbase::Error("Otro programa está sustituyendo tablas en la carpeta " + dir.string() +
                           "; espere a que termine");
    // A replacement cut short by a crash is finished first: its journal is in the way.
    if (const auto previo = leeDiario(dir)) completaDiario(dir, *previo);
    const Diario d{true, sufijoNueva, sufijoVieja, bases};
    auto quitaLaterales = [&] { borraLaterales(dir, d); };
    // Held from the copies on (`escribe` reads the tables through the engine).
    std::optional<dbase::TableLock> tablas;
    try {
        escribe();
        tablas.emplace(dir, bases);
        for (const auto& b : bases) {
            sincronizaTabla(dir, b + sufijoNueva);
            BorraTablaSiEsta(dir, b + sufijoVieja);
            copiaTabla(dir, b, b + sufijoVieja);
        }
        escribeDiario(dir, d);
    } catch (...) {
        std::error_code ec;
        fs::remove(dir / (std::string(kDiarioSustitucion) + ".tmp"), ec);
        quitaLaterales();
        throw;
    }
    // From here a crash is finished by RecuperaTablas; a failure puts the old tables back.
    try {
        completa(dir, d);
    } catch (...) {
        try {
            Diario atras = d;
            atras.adelante = false;
            escribeDiario(dir, atras);
            completa(dir, atras);
        } catch (...) {
            // The journal stays: the next opening of the folder finishes it.
        }
        throw;
    }
}

void RecuperaTablas(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    BloqueoPadre bloqueo(dir);
    if (bloqueo.ocupada()) return;
    fs::remove(dir / (std::string(kDiarioSustitucion) + ".tmp"), ec);  // a journal never finished: nothing changed
    if (const auto d = leeDiario(dir)) {
        completaDiario(dir, *d);
    } else {
        fs::remove(dir / kDiarioSustitucion, ec);  // unreadable: the side tables are all there is to go by
        limpiaSinDiario(dir);
    }
}

}  // namespace vorazo
