// Rebuild of the group list from the group subtypes and the courses.
#include "grupos/shell/escuela_prueba.h"

#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/regenera_grupos.h"

namespace {

using namespace prueba_intercambio;
using Lista = std::vector<std::string>;

// Holds the fields of one CURSOS row; `preparaCarpeta` builds its TNC key by joining `turno`,
// `nivel` and `curso`, so {"1E", "M", "ESO", "1"} becomes "MESO1".
struct Curso {
    std::string abrev, turno, nivel, curso;
};
struct Subtipo {
    std::string tnc, grupo;
};

// Creates the tables in `dir`, then appends the courses and subtypes in the order given. The test
// cases can therefore list subtypes out of key order, and only the parts of each key.
void preparaCarpeta(const fs::path& dir, const std::vector<Curso>& cursos, const std::vector<Subtipo>& subtipos) {
    vorazo::CreaTablas(dir);
    dbase::Cursor c(dir, "CURSOS");
    for (const auto& x : cursos) {
        c.append();
        c.setString("ABREV", x.abrev);
        c.setString("TURNO", x.turno);
        c.setString("NIVEL", x.nivel);
        c.setString("CURSO", x.curso);
        c.setString("TNC", x.turno + x.nivel + x.curso);
        c.post();
    }
    dbase::Cursor t(dir, "TIPGRUP");
    for (const auto& s : subtipos) {
        t.append();
        t.setString("TNC", s.tnc);
        t.setString("GRUPO", s.grupo);
        // TNCG is TNC followed by the group code: "MESO1" + "A" gives "MESO1A", and an empty group
        // leaves just "MESO1".
        t.setString("TNCG", s.tnc + s.grupo);
        t.post();
    }
}

TEST(RegeneraGrupos, UnaFilaPorGrupoEnUsoEnOrdenDeTNCG) {
    struct Caso {
        const char* que;
        std::vector<Subtipo> subtipos;
        Lista tncg, abrev, grupo;
    };
    const std::vector<Curso> cursos = {{"1E", "M", "ESO", "1"}, {"2BA", "T", "BACH", "2"}};
    // In the two-letter case, TNCG keeps "CD" whole, but the expected ABREV "2BA"+"CD" is cut to
    // "2BAC" and GRUPO to "C". Subtypes whose TNC matches no course ("XESO9") give no row, and
    // duplicate subtypes give one row.
    const std::vector<Caso> casos = {
        {"sin subtipos", {}, {}, {}, {}},
        {"varios subtipos de un grupo dan una fila", {{"MESO1", "A"}, {"MESO1", "A"}, {"MESO1", "A"}},
         {"MESO1A"}, {"1EA"}, {"A"}},
        {"orden de TNCG, no de registro", {{"TBACH2", "B"}, {"MESO1", "B"}, {"MESO1", "A"}},
         {"MESO1A", "MESO1B", "TBACH2B"}, {"1EA", "1EB", "2BAB"}, {"A", "B", "B"}},
        {"código de dos letras: ABREV y GRUPO cortados", {{"TBACH2", "CD"}}, {"TBACH2CD"}, {"2BAC"}, {"C"}},
        {"grupo vacío", {{"MESO1", ""}}, {"MESO1"}, {"1E"}, {""}},
        {"curso que ya no está: sin fila ni número", {{"XESO9", "A"}, {"MESO1", "A"}, {"XESO9", "B"}},
         {"MESO1A"}, {"1EA"}, {"A"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.que);
        CarpetaTemporal t;
        preparaCarpeta(t.ruta(), cursos, caso.subtipos);
        {  // a row typed by hand in the groups editor goes away
            dbase::Cursor g(t.ruta(), "GRUPOS");
            g.append();
            g.setString("ABREV", "MANO");
            g.setString("TNCG", "MESO1Z");
            g.post();
        }
        vorazo::RegeneraGrupos(t.ruta());
        EXPECT_EQ(columna(t.ruta(), "GRUPOS", "TNCG"), caso.tncg);
        EXPECT_EQ(columna(t.ruta(), "GRUPOS", "ABREV"), caso.abrev);
        EXPECT_EQ(columna(t.ruta(), "GRUPOS", "GRUPO"), caso.grupo);
        Lista numeros;
        // N must run 1..n without gaps, so skipped subtypes of missing courses take no number. For
        // example, the "XESO9" case expects only "1".
        for (std::size_t i = 1; i <= caso.tncg.size(); ++i) numeros.push_back(std::to_string(i));
        EXPECT_EQ(columna(t.ruta(), "GRUPOS", "N"), numeros);
    }
}

TEST(RegeneraGrupos, CopiaLosCamposDelCursoYDelSubtipo) {
    CarpetaTemporal t;
    // Both courses share TNC "MESO1", and the ABREV expected below ("1E" + "AB") shows that the
    // first one is used.
    preparaCarpeta(t.ruta(), {{"1E", "M", "ESO", "1"}, {"OTRO", "M", "ESO", "1"}}, {{"MESO1", "AB"}});
    vorazo::RegeneraGrupos(t.ruta());
    // A second run must still leave exactly one row, so the rebuild does not append to what it
    // made before.
    vorazo::RegeneraGrupos(t.ruta());  // again: the same single row
    const auto g = filas(t.ruta(), "GRUPOS");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].at("ABREV"), "1EAB");  // the first course of that key
    EXPECT_EQ(g[0].at("TURNO"), "M");
    EXPECT_EQ(g[0].at("NIVEL"), "ESO");
    EXPECT_EQ(g[0].at("CURSO"), "1");
    EXPECT_EQ(g[0].at("GRUPO"), "A");
    EXPECT_EQ(g[0].at("TNC"), "MESO1");
    EXPECT_EQ(g[0].at("TNCG"), "MESO1AB");
}

}  // namespace
