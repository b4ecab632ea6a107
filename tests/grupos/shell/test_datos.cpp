// Choosing a data folder: the format test, the refusals and the folder names.
#include "grupos/shell/carpetas.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/datos_logica.h"
#include "test_shell_comun.h"

using namespace prueba_shell;
using vorazo::CarpetaResuelta;

namespace {

// Gives each test a temporary program folder that is set as DirPrograma, plus the scripted
// dialogs. `carpeta` creates a subfolder if needed and returns its path.
struct Programa {
    Carpeta prog;
    vorazo::EstadoAsistente estado;
    DialogosGuion dialogos;
    Programa() { estado.DirPrograma = prog.ruta(); }
    fs::path carpeta(const std::string& n) {
        fs::create_directories(prog.ruta() / n);
        return prog.ruta() / n;
    }
};

}  // namespace

// Opening a folder already in the current format: the rows of tipos2 are dropped, alum keeps its
// row and the deleted aulas table is created again.
TEST(SeleccionaDatos, CarpetaActualSeAbreYSeCompleta) {
    Programa p;
    const fs::path d = p.carpeta("Curso2009");
    vorazo::CreaTablas(d);
    AnadeFila(d, "tipos2", {{"TNC", "x"}});
    AnadeFila(d, "alum", {{"NOMBRE", "Ana"}});
    fs::remove(d / "aulas.dbf");
    fs::remove(d / "aulas.mdx");
    // Set beforehand so the test can check it is kept and shown at the end of the title.
    p.estado.TNCSel = "D1ESO 1";

    ASSERT_TRUE(vorazo::SeleccionaDatos(p.estado, p.dialogos, "Curso2009"));
    EXPECT_TRUE(p.dialogos.avisos.empty());
    EXPECT_EQ(p.estado.DirDatos, d);
    // RutaDatos is DirDatos with a trailing "/".
    EXPECT_EQ(p.estado.RutaDatos, d.string() + "/");
    EXPECT_EQ(vorazo::TituloDatos(p.estado), "Datos [" + d.string() + "/] D1ESO 1");
    EXPECT_EQ(p.estado.TNCSel, "D1ESO 1");  // the selected course is not touched
    EXPECT_EQ(Filas(d, "tipos2"), 0u);
    EXPECT_EQ(Filas(d, "alum"), 1u);
    EXPECT_TRUE(dbase::tableExists(d, "aulas"));

    // Afterwards the step machine adds the two tags.
    vorazo::TrasDialogoDatos(p.estado);
    dbase::Cursor alum(d, "alum", dbase::OpenMode::ReadOnly);
    // TrasDialogoDatos must run after SeleccionaDatos for alum to reach six tags.
    EXPECT_EQ(alum.tagNames().size(), 6u);
}

TEST(SeleccionaDatos, LasTablasQueUnCorteDejoAMediasSeRecuperanAntesDeCrearlas) {
    // An earlier version killed between moving TIPOS aside and putting its new
    // table in place: no TIPOS, its rows in "tipos_vieja", the new tables
    // beside, and an old copy left by the organiser's write.
    Programa p;
    const fs::path d = p.carpeta("Cortada");
    vorazo::CreaTablas(d);
    AnadeFila(d, "tipos", {{"TNC", "antes"}});
    AnadeFila(d, "tipgrup", {{"TNC", "antes"}});
    for (const char* t : {"tipos_nueva", "tipgrup_nueva", "tipgrup_orgvieja"}) {
        // The text before '_' chooses the catalog definition, so "tipgrup_orgvieja" is created
        // with the layout of "tipgrup".
        dbase::createTable(d, t, vorazo::tablaCatalogo(std::string(t).substr(0, std::string(t).find('_'))).def);
        AnadeFila(d, t, {{"TNC", "despues"}});
    }
    // After this rename there is no "tipos" table, and its only row sits in "tipos_vieja".
    dbase::renameTable(d, "tipos", "tipos_vieja");

    ASSERT_TRUE(vorazo::SeleccionaDatos(p.estado, p.dialogos, "Cortada"));
    // Both tables must hold just the "antes" row, so the recovery puts back the moved-aside tables
    // and not the "despues" copies.
    for (const char* t : {"tipos", "tipgrup"}) {
        dbase::Cursor c(d, t, dbase::OpenMode::ReadOnly);
        ASSERT_EQ(c.recordCount(), 1u) << t;
        EXPECT_EQ(c.getString("TNC"), "antes") << t;
    }
    // No leftover table may keep a "nueva" or "vieja" name after recovery.
    for (const auto& e : fs::directory_iterator(d)) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n.find("nueva") == std::string::npos && n.find("vieja") == std::string::npos) << n;
    }
}

TEST(SeleccionaDatos, FormatosDesconocidosSeRechazan) {
    Programa p;
    vorazo::CreaTablas(p.carpeta("bueno"));
    // A good folder is opened first, so a later refusal can be checked against a RutaDatos that is
    // not empty.
    ASSERT_TRUE(vorazo::SeleccionaDatos(p.estado, p.dialogos, "bueno"));
    const std::string rutaAnterior = p.estado.RutaDatos;

    p.carpeta("sin_cursos");
    // A cursos table with only these five one-character fields, as an unknown layout.
    dbase::createTable(p.carpeta("cinco"), "cursos",
                       {{dbase::smallIntField("N"), dbase::charField("A", 1), dbase::charField("B", 1),
                         dbase::charField("C", 1), dbase::charField("D", 1)},
                        {}});
    for (const char* n : {"sin_cursos", "cinco"}) {
        p.dialogos.avisos.clear();
        EXPECT_FALSE(vorazo::SeleccionaDatos(p.estado, p.dialogos, n)) << n;
        EXPECT_EQ(p.dialogos.avisos, std::vector<std::string>{"Formato de datos desconocido"}) << n;
        // A refusal leaves no folder open, but RutaDatos as it was.
        EXPECT_FALSE(p.estado.hayDatos()) << n;
        EXPECT_EQ(p.estado.RutaDatos, rutaAnterior) << n;
    }
    // A refusal asks no question, and no tables are created in the refused folder.
    EXPECT_TRUE(p.dialogos.preguntas.empty());
    EXPECT_FALSE(dbase::tableExists(p.prog.ruta() / "cinco", "alum"));
}

TEST(SeleccionaDatos, ErrorDelMotorNoDejaCarpetaAbierta) {
    Programa p;
    EscribeFichero(p.carpeta("roto") / "cursos.dbf", "esto no es una tabla");
    // The unreadable cursos.dbf makes the engine throw out of SeleccionaDatos. Since nothing was
    // opened before, RutaDatos must still be empty.
    EXPECT_THROW(vorazo::SeleccionaDatos(p.estado, p.dialogos, "roto"), std::exception);
    EXPECT_FALSE(p.estado.hayDatos());
    EXPECT_TRUE(p.estado.RutaDatos.empty());
}

TEST(Carpetas, NombresEscritosQuedanDentroDelPrograma) {
    const fs::path prog = "/prog";
    struct Caso {
        const char* nombre;
        CarpetaResuelta::Estado estado;
        const char* ruta;
    };
    using E = CarpetaResuelta::Estado;
    // Backslashes count as separators, and trailing separators and "." segments are dropped. ".."
    // is allowed only inside a name ("a..b"). Absolute paths, drive letters, "\\" shares and any
    // ".." that climbs out of `prog` give Fuera, while blank or "." gives Vacia.
    const Caso casos[] = {
        {"Nuevos datos", E::Valida, "/prog/Nuevos datos"},
        {"2009\\copia", E::Valida, "/prog/2009/copia"},
        {"2009/copia/", E::Valida, "/prog/2009/copia"},
        {"./a", E::Valida, "/prog/a"},
        {"a..b", E::Valida, "/prog/a..b"},
        {"", E::Vacia, ""},
        {"   ", E::Vacia, ""},
        {".", E::Vacia, ""},
        {"/etc", E::Fuera, ""},
        {"\\\\servidor\\x", E::Fuera, ""},
        {"C:\\datos", E::Fuera, ""},
        {"..", E::Fuera, ""},
        {"..\\otra", E::Fuera, ""},
        {"a/../../b", E::Fuera, ""},
    };
    for (const auto& c : casos) {
        const auto r = vorazo::ResuelveCarpeta(prog, c.nombre);
        EXPECT_EQ(r.estado, c.estado) << c.nombre;
        // The path is compared only for valid names.
        if (c.estado == E::Valida) {
            EXPECT_EQ(r.ruta, fs::path(c.ruta)) << c.nombre;
        }
    }
    // No length limit: a long name is taken whole.
    const std::string largo(300, 'n');
    EXPECT_EQ(vorazo::ResuelveCarpeta(prog, largo + "/" + largo).ruta, prog / largo / largo);
}

TEST(Carpetas, ElSelectorListaSoloCarpetasVisiblesPorNombre) {
    Carpeta prog;
    // Includes a hidden folder, a plain file and a link to a folder, none of which may be listed.
    for (const char* n : {"zeta", "Alfa", "medio", ".oculta"}) fs::create_directories(prog.ruta() / n);
    EscribeFichero(prog.ruta() / "vorazo.ini", "x");
    fs::create_directory_symlink(prog.ruta() / "zeta", prog.ruta() / "enlace");
    // The order is by name without regard to letter case ("Alfa" before "medio"), and a missing
    // folder gives an empty list.
    EXPECT_EQ(vorazo::ListaCarpetasDatos(prog.ruta()), (std::vector<std::string>{"Alfa", "medio", "zeta"}));
    EXPECT_TRUE(vorazo::ListaCarpetasDatos(prog.ruta() / "no_existe").empty());
}
