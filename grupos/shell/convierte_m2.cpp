#include "grupos/shell/convierte_m2.h"

#include "dbase/dbase.h"
#include "grupos/servicios/catalogo.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vorazo {

namespace {

using dbase::Cursor;

void copiaTextos(const Cursor& de, Cursor& a, std::initializer_list<const char*> campos) {
    for (const char* c : campos) a.setString(c, de.getString(c));
}

void copiaCurso(const Cursor& de, Cursor& a) {
    a.setInt("N", de.getInt("N"));
    copiaTextos(de, a, {"ABREV", "TURNO", "NIVEL", "CURSO", "TNC"});
}

void copiaAsigCur(const Cursor& de, Cursor& a) {
    a.setInt("N", de.getInt("N"));
    copiaTextos(de, a, {"TNC", "ASIG"});
    a.setDouble("HORAS", de.getDouble("HORAS"));
    a.setBool("CUENTA", de.getBool("CUENTA"));
    a.setBool("MOSTRAR", de.getBool("MOSTRAR"));
    a.setInt("CONTADOR", de.getInt("CONTADOR"));
}

void copiaAlumno(const Cursor& de, Cursor& a) {
    a.setInt("N", de.getInt("N"));
    copiaTextos(de, a, {"EXPED", "NOMBRE", "GRUPO", "TNC", "OPCION"});
    a.setBool("REPITE", de.getBool("REPITE"));
    a.setBool("ANULAR", false);
    for (int n = 1; n <= 20; ++n) {
        const std::string asig = "ASIG" + std::to_string(n);
        const std::string div = "DIV" + std::to_string(n);
        a.setString(asig, de.getString(asig));
        a.setString(div, de.getString(div));
    }
}

struct Conversion {
    const char* base;
    const char* temporal;
    void (*copia)(const Cursor&, Cursor&);
};

// Copies the rows of an old table into its temporary table of the new
// layout; false when the table is skipped.
bool copiaATemporal(const std::filesystem::path& dir, const Conversion& c) {
    if (!dbase::findFile(dir, std::string(c.base) + ".dbf") || !dbase::findFile(dir, std::string(c.base) + ".mdx"))
        return false;
    dbase::createTable(dir, c.temporal, tablaCatalogo(c.base).def);
    Cursor viejo(dir, c.base, dbase::OpenMode::ReadOnly);
    Cursor nuevo(dir, c.temporal, dbase::OpenMode::Exclusive);
    viejo.setTag("");
    if (!viejo.isEmpty()) {
        nuevo.beginBatch();
        for (viejo.first(); !viejo.eof(); viejo.next()) {
            nuevo.append();
            c.copia(viejo, nuevo);
            nuevo.post();
        }
        nuevo.endBatch();
    }
    return true;
}

}  // namespace

void ConvierteM2(const std::filesystem::path& dirDatos) {
    // Every table is copied before any is replaced, and CURSOS, whose layout
    // tells an M2 folder, is replaced last: a failure or a crash on the way
    // leaves the folder an M2 folder with its rows, and converting it again
    // finishes the work (a table already in the new layout copies as it is).
    const Conversion tablas[] = {
        {"cursos", "cursosb", copiaCurso},
        {"asigcur", "asigcurb", copiaAsigCur},
        {"alum", "alumb", copiaAlumno},
    };
    std::vector<const Conversion*> copiadas;
    try {
        for (const Conversion& c : tablas)
            if (copiaATemporal(dirDatos, c)) copiadas.push_back(&c);
    } catch (...) {
        for (const Conversion& c : tablas) {
            try {
                dbase::deleteTable(dirDatos, c.temporal);
            } catch (const dbase::Error&) {
                // left for the next conversion, which creates it again
            }
        }
        throw;
    }
    std::stable_partition(copiadas.begin(), copiadas.end(),
                          [](const Conversion* c) { return std::string_view(c->base) != "cursos"; });
    for (const Conversion* c : copiadas) dbase::replaceTable(dirDatos, c->temporal, c->base);
}

}  // namespace vorazo
