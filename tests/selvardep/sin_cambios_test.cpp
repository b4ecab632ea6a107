// A department folder the program only reads stays byte for byte as it was:
// when the window refuses to start for a missing index file, and when it is
// opened and closed without an edit.
#include <gtest/gtest.h>

#include <QString>

#include "carpeta.h"
#include "comun/aplicacion_prueba.h"
#include "comun/ficheros.h"
#include "selvardep/selvar_depart.h"

using prueba::Carpeta;
using prueba::Departamento;

namespace {

Departamento departamento() {
    Departamento d;
    d.profes = {{"ANA", "Ana Alonso", std::string(70, '.'), ""}, {"BEA", "Bea Blanco", std::string(70, 'z'), ""}};
    d.asignaturas = {{"Lengua 1", 3, 4}, {"Literatura", 2, 3}};
    d.filas = {{"Lengua 1", 2, "ANA"}, {"Lengua 1", 1, "BEA"}, {"Literatura", 2, "BEA"}};
    return d;
}

// Opens the window on `dir` and closes it; false when it refused to start.
bool abreYCierra(const std::filesystem::path& dir) {
    prueba::aplicacion();
    QStringList errores;
    auto w = selvardep::creaVentana(dir, [&](const QString& t) { errores.append(t); });
    if (!w) return false;
    w->show();
    w->close();
    w.reset();
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    return true;
}

}  // namespace

TEST(SinCambios, LaCarpetaSoloLeidaQuedaIgual) {
    struct Caso {
        const char* que;
        bool quitaIndice;  // asigdepart's index file gone: the program refuses to start
    };
    for (const Caso& k : {Caso{"no arranca", true}, Caso{"abierta y cerrada", false}}) {
        SCOPED_TRACE(k.que);
        Carpeta c;
        c.crea(departamento());
        // A first run counts the totals the lists above leave at zero; what
        // it writes is the program's own work, not the subject here.
        ASSERT_TRUE(abreYCierra(c.dir()));
        // The folder as copied from elsewhere, as the department's folders are.
        prueba::CarpetaTemporal copia("selvardep-copia");
        prueba::copiaFicheros(c.dir(), copia.dir());
        if (k.quitaIndice) std::filesystem::remove(*dbase::findFile(copia.dir(), "asigdepart.mdx"));
        const auto antes = prueba::ficherosDe(copia.dir());
        EXPECT_EQ(abreYCierra(copia.dir()), !k.quitaIndice);
        EXPECT_EQ(prueba::distintos(antes, prueba::ficherosDe(copia.dir())), std::set<std::string>{});
    }
}
