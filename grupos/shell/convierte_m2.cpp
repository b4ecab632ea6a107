#include "grupos/shell/convierte_m2.h"

#include "dbase/dbase.h"
#include "grupos/shell/catalogo.h"

#include <string>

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

void convierte(const std::filesystem::path& dir, const std::string& base, const std::string& temporal,
               void (*copia)(const Cursor&, Cursor&)) {
    if (!dbase::findFile(dir, base + ".dbf") || !dbase::findFile(dir, base + ".mdx")) return;
    dbase::createTable(dir, temporal, tablaCatalogo(base).def);
    {
        Cursor viejo(dir, base, dbase::OpenMode::ReadOnly);
        Cursor nuevo(dir, temporal, dbase::OpenMode::Exclusive);
        viejo.setTag("");
        if (!viejo.isEmpty()) {
            for (viejo.first(); !viejo.eof(); viejo.next()) {
                nuevo.append();
                copia(viejo, nuevo);
                nuevo.post();
            }
        }
    }
    dbase::deleteTable(dir, base);
    dbase::renameTable(dir, temporal, base);
}

}  // namespace

void ConvierteM2(const std::filesystem::path& dirDatos) {
    convierte(dirDatos, "cursos", "cursosb", copiaCurso);
    convierte(dirDatos, "asigcur", "asigcurb", copiaAsigCur);
    convierte(dirDatos, "alum", "alumb", copiaAlumno);
}

}  // namespace vorazo
