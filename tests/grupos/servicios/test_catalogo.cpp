// CreaTablas and the extra tags of ALUM on folders made by the tests.
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/test_shell_comun.h"

#include <algorithm>

using namespace prueba_shell;
using vorazo::catalogo;
using vorazo::CreaTablas;

namespace {

// Opens the table read-only and returns its index tag names in stored order.
std::vector<std::string> nombresEtiquetas(const fs::path& dir, const std::string& tabla) {
    dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
    return c.tagNames();
}

// Checks a created table against its catalogue entry. The field count must match, then the name,
// type and width at each position, then the tag names in the same order.
void compruebaEstructura(const fs::path& dir, const vorazo::TablaCatalogo& t) {
    dbase::Cursor c(dir, t.base, dbase::OpenMode::ReadOnly);
    // ASSERT leaves only this helper. A count mismatch therefore skips the loop, which would
    // otherwise index past the end of the shorter list.
    ASSERT_EQ(c.fields().size(), t.def.fields.size()) << t.base;
    for (std::size_t i = 0; i < c.fields().size(); ++i) {
        const auto& a = c.fields()[i];
        const auto& b = t.def.fields[i];
        EXPECT_EQ(a.name, b.name) << t.base;
        EXPECT_EQ(a.type, b.type) << t.base << "." << b.name;
        EXPECT_EQ(a.width, b.width) << t.base << "." << b.name;
    }
    std::vector<std::string> esperadas;
    for (const auto& tag : t.def.tags) esperadas.push_back(tag.name);
    EXPECT_EQ(c.tagNames(), esperadas) << t.base;
}

}  // namespace

TEST(Catalogo, DoceTablasConSusCamposEnOrden) {
    ASSERT_EQ(catalogo().size(), 12u);
    // The catalogue order is fixed. Each pair gives the base name and field count of the table at
    // that position.
    const std::pair<const char*, std::size_t> cuentas[] = {
        {"nomasg", 4}, {"cursos", 38}, {"grupos", 8},  {"prof", 4},    {"aulas", 4},     {"asigcur", 43},
        {"alum", 48},  {"tipos", 25},  {"tipos2", 30}, {"tipgrup", 67}, {"tipgrup2", 71}, {"conex", 8}};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(catalogo()[i].base, cuentas[i].first);
        EXPECT_EQ(catalogo()[i].def.fields.size(), cuentas[i].second) << cuentas[i].first;
    }
    // In alum the subject fields start at 8 and alternate ASIGn and DIVn. DIV20 therefore sits at
    // 8 + 2×19 + 1 = 47, the last of its 48 fields.
    const auto& alum = vorazo::tablaCatalogo("alum").def.fields;
    EXPECT_EQ(alum[8].name, "ASIG1");
    EXPECT_EQ(alum[9].name, "DIV1");
    EXPECT_EQ(alum[47].name, "DIV20");
    const auto& tg2 = vorazo::tablaCatalogo("tipgrup2").def.fields;
    // ASIGSDCM is a memo field, and a dBASE memo field needs a .dbt file, which is why
    // tipgrup2.dbt appears after creation.
    EXPECT_EQ(tg2[7].name, "ASIGSDCM");
    EXPECT_EQ(tg2[7].type, dbase::FieldType::Memo);
    EXPECT_EQ(tg2[11].name, "ASIG1");
    EXPECT_EQ(tg2[13].name, "CON1");
    const auto& asigcur = vorazo::tablaCatalogo("asigcur").def;
    // The last asigcur tag, CONTADOR, is its descending one.
    EXPECT_TRUE(asigcur.tags.back().descending);
    EXPECT_EQ(asigcur.tags.back().name, "CONTADOR");
}

TEST(Catalogo, CarpetaVaciaRecibeTodasLasTablasVacias) {
    // Carpeta gives an empty temporary folder. Every table must then get its .dbf and .mdx, the
    // catalogue's exact layout, and no rows.
    Carpeta c;
    CreaTablas(c.ruta());
    for (const auto& t : catalogo()) {
        EXPECT_TRUE(dbase::findFile(c.ruta(), t.base + ".dbf")) << t.base;
        EXPECT_TRUE(dbase::findFile(c.ruta(), t.base + ".mdx")) << t.base;
        compruebaEstructura(c.ruta(), t);
        EXPECT_EQ(Filas(c.ruta(), t.base), 0u) << t.base;
    }
    EXPECT_TRUE(dbase::findFile(c.ruta(), "tipgrup2.dbt"));
    // ALUM has its four tags until the data step ends.
    EXPECT_EQ(nombresEtiquetas(c.ruta(), "alum").size(), 4u);
}

TEST(Catalogo, CarpetaCompletaSoloVaciaLasTablasDeTrabajo) {
    Carpeta c;
    CreaTablas(c.ruta());
    // One blank row goes into every table, and alum gets its two extra tags before CreaTablas runs
    // a second time.
    for (const auto& t : catalogo()) AnadeFila(c.ruta(), t.base, {});
    vorazo::AnadeIndicesAlum(c.ruta());
    CreaTablas(c.ruta());
    // The second run empties only the tables marked trabajo and keeps the single row of the
    // others.
    for (const auto& t : catalogo()) EXPECT_EQ(Filas(c.ruta(), t.base), t.trabajo ? 0u : 1u) << t.base;
    // The tags added afterwards stay on the kept table.
    EXPECT_EQ(nombresEtiquetas(c.ruta(), "alum").size(), 6u);
}

// A lost index costs no rows: the tags are made again from them.
TEST(Catalogo, TablaSinIndiceConservaSusFilasYLasMayusculasCuentan) {
    Carpeta c;
    CreaTablas(c.ruta());
    AnadeFila(c.ruta(), "alum", {{"NOMBRE", "Zoe"}, {"EXPED", "2"}});
    AnadeFila(c.ruta(), "alum", {{"NOMBRE", "Ana"}, {"EXPED", "1"}});
    AnadeFila(c.ruta(), "cursos", {{"TNC", "1ESO  1"}});
    AnadeFila(c.ruta(), "tipos", {{"TNC", "MESO1"}});
    // Deleting the .mdx files leaves the rows in the .dbf files untouched.
    ASSERT_TRUE(fs::remove(Fichero(c.ruta(), "alum.mdx")));
    ASSERT_TRUE(fs::remove(Fichero(c.ruta(), "tipos.mdx")));
    // Names in other letter cases are the same table.
    fs::rename(Fichero(c.ruta(), "cursos.dbf"), c.ruta() / "CurSos.DbF");
    fs::rename(Fichero(c.ruta(), "cursos.mdx"), c.ruta() / "Cursos.Mdx");
    // CreaTablas rebuilds each lost index from the kept rows. For alum that means exactly its four
    // base tags.
    CreaTablas(c.ruta());
    EXPECT_EQ(Filas(c.ruta(), "alum"), 2u);
    EXPECT_EQ(Filas(c.ruta(), "tipos"), 1u);
    ASSERT_TRUE(dbase::findFile(c.ruta(), "alum.mdx"));
    EXPECT_EQ(nombresEtiquetas(c.ruta(), "alum"), (std::vector<std::string>{"N", "EXPED", "NOMBRE", "TNC"}));
    EXPECT_EQ(nombresEtiquetas(c.ruta(), "tipos"), (std::vector<std::string>{"N", "TNC", "NALUM"}));
    {
        // The NOMBRE tag puts Ana first although she was added second, and Zoe is found at record
        // 1. This shows the tag was built over the rows already there.
        dbase::Cursor alum(c.ruta(), "alum", dbase::OpenMode::ReadOnly);
        alum.setTag("NOMBRE");
        alum.first();
        EXPECT_EQ(alum.getString("NOMBRE"), "Ana");
        ASSERT_TRUE(alum.findKey("Zoe"));
        EXPECT_EQ(alum.recNo(), 1u);
    }
    EXPECT_EQ(Filas(c.ruta(), "cursos"), 1u);
    // A lost .dbf takes its index with it.
    ASSERT_TRUE(fs::remove(c.ruta() / "CurSos.DbF"));
    CreaTablas(c.ruta());
    EXPECT_EQ(Filas(c.ruta(), "cursos"), 0u);
    // The mixed-case Cursos.Mdx and a new index must not both remain. Counting lowercase names
    // shows exactly one cursos.mdx is left.
    int indices = 0;
    for (const auto& e : fs::directory_iterator(c.ruta())) {
        std::string n = e.path().filename().string();
        std::transform(n.begin(), n.end(), n.begin(), ::tolower);
        indices += n == "cursos.mdx";
    }
    EXPECT_EQ(indices, 1);
}

TEST(Catalogo, EtiquetasGrupoYOpcionSoloCuandoFaltan) {
    Carpeta c;
    CreaTablas(c.ruta());
    {
        dbase::Cursor alum(c.ruta(), "alum", dbase::OpenMode::Exclusive);
        // GRUPO is added by hand first, so AnadeIndicesAlum must add only the missing OPCION tag.
        alum.addTag({"GRUPO", "GRUPO", false});
    }
    vorazo::AnadeIndicesAlum(c.ruta());
    EXPECT_EQ(nombresEtiquetas(c.ruta(), "alum"),
              (std::vector<std::string>{"N", "EXPED", "NOMBRE", "TNC", "GRUPO", "OPCION"}));
    // A second call finds both tags already there and adds nothing.
    vorazo::AnadeIndicesAlum(c.ruta());
    EXPECT_EQ(nombresEtiquetas(c.ruta(), "alum").size(), 6u);
    // Held open by someone else: the engine's error is passed on, nothing added.
    Carpeta d;
    CreaTablas(d.ruta());
    // This cursor stays open for the rest of the test while AnadeIndicesAlum tries to change the
    // table.
    dbase::Cursor abierta(d.ruta(), "alum");
    EXPECT_THROW(vorazo::AnadeIndicesAlum(d.ruta()), dbase::Error);
}

TEST(Catalogo, DescripcionDe249CaracteresEnTipos2) {
    Carpeta c;
    CreaTablas(c.ruta());
    // 249 characters go into each of the four description fields and must read back whole.
    const std::string largo(249, 'x');
    {
        dbase::Cursor t(c.ruta(), "tipos2");
        t.append();
        for (const char* campo : {"ASIGS", "ASIGSCOL", "ASIGSCU", "ASIGSCUCOL"}) t.setString(campo, largo);
        t.post();
    }
    dbase::Cursor t(c.ruta(), "tipos2", dbase::OpenMode::ReadOnly);
    t.first();
    for (const char* campo : {"ASIGS", "ASIGSCOL", "ASIGSCU", "ASIGSCUCOL"}) EXPECT_EQ(t.getString(campo), largo);
}
