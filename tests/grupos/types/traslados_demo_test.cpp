// The moves on the large course of the demo school: every type into a group,
// the students follow, the masters receive it, and a group comes back.
#include "escuela_demo_tipos.h"
#include "grupos/types/traslados.h"

#include <set>

using namespace prueba_tipos;

namespace {

int suma(const std::filesystem::path& dir, const char* tabla, const dbase::Filter& filtro = {}) {
    dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
    if (!filtro.empty()) c.setFilter(filtro);
    int s = 0;
    for (c.first(); !c.isEmpty() && !c.eof(); c.next()) s += static_cast<int>(c.getInt("NALUM"));
    return s;
}

}  // namespace

TEST(DemoTraslados, CadaTipoAUnGrupoYUnGrupoDeVuelta) {
    EscuelaDemo escuela("vorazo-demo-traslados");
    ASSERT_TRUE(escuela.abierta);
    const auto& dir = escuela.dir;
    auto& estado = escuela.estado;
    DialogosTipos dialogos;
    auto l = std::make_unique<LogicaTipos>(dir, estado, dialogos);
    l->Abrir();
    l->CalcularTipos(std::nullopt);
    ASSERT_EQ(suma(dir, "tipos2"), 97);

    // Each type, by the first row of its heading, into groups 1 to 4 in turn.
    std::vector<std::pair<int, std::string>> cabeceras;  // N of the first row, type key
    {
        std::set<std::string> vistos;
        dbase::Cursor c(dir, "tipos2", dbase::OpenMode::ReadOnly);
        c.setTag("N");
        for (c.first(); !c.isEmpty() && !c.eof(); c.next())
            if (vistos.insert(c.getString("ASIGSCU")).second)
                cabeceras.emplace_back(static_cast<int>(c.getInt("N")), c.getString("ASIGSCU"));
    }
    ASSERT_EQ(cabeceras.size(), 16u);
    vorazo::tipos::Traslados traslados(*l);
    int k = 0;
    for (const auto& [n, clave] : cabeceras) {
        const auto p = traslados.PreparaAbajo(vorazo::tipos::LineaVista{true, n, "", "", false});
        ASSERT_TRUE(p);
        EXPECT_EQ(p->descripcion, clave);
        ASSERT_TRUE(traslados.EjecutaAbajo(*p, {p->numero, std::to_string(k++ % 4 + 1)}));
        traslados.RecalculaAbajo(std::nullopt);
        ASSERT_EQ(suma(dir, "tipos2") + suma(dir, "tipgrup2"), 97);
    }
    EXPECT_EQ(suma(dir, "tipos2"), 0);
    EXPECT_EQ(suma(dir, "tipgrup2"), 97);
    // Every place is taken by one student of the course (excluded ones too).
    int conGrupo = 0;
    {
        dbase::Cursor a(dir, "alum", dbase::OpenMode::ReadOnly);
        a.setFilter({{"TNC", std::string("MESO4")}});
        for (a.first(); !a.isEmpty() && !a.eof(); a.next()) conGrupo += !a.getString("GRUPO").empty();
    }
    EXPECT_EQ(conGrupo, 97);

    // Closing merges into the masters; a second opening sees the same.
    l->Cerrar();
    EXPECT_EQ(suma(dir, "tipgrup", {{"TNC", std::string("MESO4")}}), 97);
    l = std::make_unique<LogicaTipos>(dir, estado, dialogos);
    l->Abrir();
    ASSERT_EQ(suma(dir, "tipgrup2"), 97);

    // Group 2 back to the subtypes, all of it.
    vorazo::tipos::Traslados otra(*l);
    int n2 = 0;
    {
        dbase::Cursor c(dir, "tipgrup2", dbase::OpenMode::ReadOnly);
        c.setTag("N");
        for (c.first(); !c.isEmpty() && !c.eof() && !n2; c.next())
            if (c.getString("GRUPO") == "2") n2 = static_cast<int>(c.getInt("N"));
    }
    ASSERT_NE(n2, 0);
    const auto p = otra.PreparaArriba(vorazo::tipos::LineaVista{true, n2, "", "", false});
    ASSERT_TRUE(p);
    ASSERT_TRUE(otra.EjecutaArriba(*p, {p->numero, ""}));
    otra.RecalculaArriba(std::nullopt);
    EXPECT_EQ(suma(dir, "tipgrup2", {{"GRUPO", std::string("2")}}), 0);
    EXPECT_EQ(suma(dir, "tipos2"), p->numero);
    EXPECT_EQ(suma(dir, "tipos2") + suma(dir, "tipgrup2"), 97);
}
