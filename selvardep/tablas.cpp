/*
 * Finds the department's four dBASE tables in a folder and opens them after checking their
 * structure. buscaTablas turns each expected file name into the base name it has on disk, using
 * dbase::findFile. abreTablas passes those names to abreTabla, which opens a cursor, requires the
 * listed fields and the optional index tag, makes that tag active and moves to the first record.
 * Any failure becomes a dbase::Error whose Spanish message names the expected file.
 */
#include "selvardep/tablas.h"

#include <algorithm>
#include <cctype>

namespace selvardep {

namespace {

// Each byte goes through unsigned char, which keeps std::toupper defined for bytes above 127.
std::string mayusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string busca(const std::filesystem::path& dir, const char* fichero) {
    const auto ruta = dbase::findFile(dir, fichero);
    if (!ruta)
        throw dbase::Error("No se encuentra la tabla \"" + std::string(fichero) + "\" en la carpeta \"" +
                           dir.string() + "\".");
    // Only the stem is kept: a file found as DEPART.DBF gives "DEPART", the name later passed to
    // dbase::Cursor.
    return ruta->stem().string();
}

}  // namespace

NombresTablas buscaTablas(const std::filesystem::path& dir) {
    NombresTablas n;
    n.dir = dir;
    n.depart = busca(dir, kFicheroDepart);
    n.profes = busca(dir, kFicheroProfes);
    n.asigDeProf = busca(dir, kFicheroAsigDeProf);
    n.asigDepart = busca(dir, kFicheroAsigDepart);
    return n;
}

std::unique_ptr<dbase::Cursor> abreTabla(const std::filesystem::path& dir, const std::string& tabla,
                                         const char* fichero, const char* tag,
                                         std::initializer_list<const char*> campos) {
    std::unique_ptr<dbase::Cursor> c;
    try {
        c = std::make_unique<dbase::Cursor>(dir, tabla);
    } catch (const dbase::Error& e) {
        // The engine's error is wrapped so that the message names the expected file before the
        // engine's own text.
        throw dbase::Error("No se puede abrir la tabla \"" + std::string(fichero) + "\": " + e.what());
    }
    for (const char* campo : campos)
        if (!c->hasField(campo))
            throw dbase::Error("A la tabla \"" + std::string(fichero) + "\" le falta el campo " + campo + ".");
    // An empty tag skips the index check and leaves the cursor in record order.
    if (*tag) {
        const auto tags = c->tagNames();
        // Tag names are compared ignoring ASCII case. setTag still receives the caller's spelling,
        // not the one stored in the table.
        const bool hay = std::any_of(tags.begin(), tags.end(),
                                     [&](const std::string& t) { return mayusculas(t) == mayusculas(tag); });
        if (!hay)
            throw dbase::Error("A la tabla \"" + std::string(fichero) + "\" le falta el índice " + tag + ".");
        c->setTag(tag);
    }
    // Moves to the first record of the active order, so callers can read from the cursor straight
    // away.
    c->first();
    return c;
}

TablasDepartamento abreTablas(const std::filesystem::path& dir) {
    TablasDepartamento t;
    t.nombres = buscaTablas(dir);
    t.depart = abreTabla(dir, t.nombres.depart, kFicheroDepart, "", {"DEPART", "NDIAS", "NHORAS", "USARMH"});
    t.profes = abreTabla(dir, t.nombres.profes, kFicheroProfes, "ABREV", {"ABREV", "NOMBRE", "THORAS", "CUAD1", "CUAD2"});
    t.asigDeProf = abreTabla(dir, t.nombres.asigDeProf, kFicheroAsigDeProf, "ASIGTEXT",
                             {"ASIGTEXT", kNGruposProf, "THORASPROF", "PROF"});
    t.asigDepart = abreTabla(dir, t.nombres.asigDepart, kFicheroAsigDepart, "ASIGTEXT",
                             {"ASIGTEXT", "NGRUPOS", kNGruposUsados, "NHORAS", "THORAS"});
    return t;
}

}  // namespace selvardep
