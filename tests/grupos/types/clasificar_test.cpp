// Classification of the course's students into subtypes ("&Calcular Tipos").
#include "carpeta_tipos.h"

using namespace prueba_tipos;
using R = vorazo::Dialogos::SiNoCancelar;
using vorazo::tipos::RespuestaBorrar;

class Clasificar : public CarpetaTipos {
protected:
    // Reads seven fields of each working subtype in record order; three subject slots are enough
    // for these cases.
    V subtipos() { return filas("tipos2", {"N", "NALUM", "OPCION", "REPITE", "ASIG1", "ASIG2", "ASIG3"}); }
};

TEST_F(Clasificar, PrimeraVezSinPreguntaYConLosCasosDeLosAlumnos) {
    anade("alum", {
        alum("a", {"MAT", "FRA"}, "A"),
        alum("b", {"fra", "", "MAT"}, "A"),       // other slots, other letter case: same subtype
        alum("c", {"MAT", "FRA"}, "a"),           // option letter differs in case: new subtype
        alum("d", {"MAT", "FRA"}, "A", true),     // repeating: new subtype
        alum("e", {}),                            // no subjects
        alum("f", {}),
        alum("g", {"MAT", "FRA"}, "A", false, true),  // excluded: not counted
        alum("h", {"MAT", "MAT"}, "A"),           // one-sided test: matches {MAT, FRA}
        alum("otro", {"MAT", "FRA"}, "A", false, false, "MESO2"),
    });
    LogicaTipos l(dir, estado, dialogos);
    // With no working subtypes yet, the first classification asks nothing and reports Si.
    EXPECT_EQ(l.ClasificarAlumnos(), RespuestaBorrar::Si);
    EXPECT_TRUE(dialogos.preguntasTres.empty());
    // a, b and h form one subtype of 3; c and d each get their own, and e and f share an empty
    // one. g and the MESO2 student are not counted. Numbers run from 10000 in the order each
    // subtype first appears.
    EXPECT_EQ(subtipos(), (V{"10000|3|A|F|MAT|FRA|", "10001|1|a|F|MAT|FRA|", "10002|1|A|T|MAT|FRA|", "10003|2||F|||"}));
    EXPECT_EQ(filas("tipos2", {"TNC", "SELEC"})[0], "MESO1|F");
}

// One logic object runs all four cases in turn, so each case starts from the rows the previous one
// left.
TEST_F(Clasificar, RespuestasSiNoYCancelar) {
    anade("alum", {alum("a", {"MAT"}), alum("b", {"MAT"}), alum("c", {"LAT"})});
    anade("tipos2", {subtipo(1, 5, {"MAT"}), subtipo(2, 0, {"GRI"})});
    anade("tipgrup2", {tipgrup(3, 2, "A", {"MAT"}, {"A"}, {"1"})});
    anade("conex", {{{"TNC", std::string("MESO1")}, {"CON", std::string("1")}}});
    struct Caso {
        R respuesta;
        V tipos;
        std::size_t tipGrup, conex;
    };
    // Cancel changes nothing. Each No adds the two MAT students to the stored count (5, then 7,
    // then 9) and LAT's one student to its new row. Yes deletes the subtypes, the group subtypes
    // and the connections before numbering again from 10000.
    const std::vector<Caso> casos = {
        {R::Cancelar, {"1|5||F|MAT||", "2|0||F|GRI||"}, 1, 1},
        // No: counted on top of the rows; a new subtype never takes a number in use.
        {R::No, {"1|7||F|MAT||", "2|0||F|GRI||", "10000|1||F|LAT||"}, 1, 1},
        {R::No, {"1|9||F|MAT||", "2|0||F|GRI||", "10000|2||F|LAT||"}, 1, 1},
        {R::Si, {"10000|2||F|MAT||", "10001|1||F|LAT||"}, 0, 0},
    };
    LogicaTipos l(dir, estado, dialogos);
    for (const auto& c : casos) {
        dialogos.tres = {c.respuesta};
        l.ClasificarAlumnos();
        EXPECT_EQ(subtipos(), c.tipos);
        EXPECT_EQ(filas("tipgrup2", {"N"}).size(), c.tipGrup);
        EXPECT_EQ(filas("conex", {"CON"}).size(), c.conex);
    }
    // Rows exist before every call, so the question is asked each time.
    EXPECT_EQ(dialogos.preguntasTres, (V(4, "Borrar tipos?")));
}

TEST_F(Clasificar, ConNoUnNumeroDeTiposNuncaSeRepite) {
    // Rows from an earlier classification hold 10000 and 10001; a row moved back holds 10003.
    anade("alum", {alum("a", {"MAT"}), alum("b", {"LAT"}), alum("c", {"GRI"}), alum("d", {"FRA"})});
    // The free 10002 goes to GRI, while FRA passes over 10003, which is in use, and takes 10004.
    anade("tipos2", {subtipo(10000, 1, {"MAT"}), subtipo(10001, 1, {"LAT"}), subtipo(10003, 1, {"ING"})});
    LogicaTipos l(dir, estado, dialogos);
    dialogos.tres = {R::No};
    l.ClasificarAlumnos();
    EXPECT_EQ(filas("tipos2", {"N", "NALUM", "ASIG1"}),
              (V{"10000|2|MAT", "10001|2|LAT", "10003|1|ING", "10002|1|GRI", "10004|1|FRA"}));
}

TEST_F(Clasificar, CalcularTiposRecalculaTodoEnSuOrden) {
    Fila a = alum("a", {"MAT", "FRA"});
    a["GRUPO"] = std::string("A");
    a["DIV1"] = std::string("A");
    a["DIV2"] = std::string("B");
    anade("alum", {a, alum("b", {"MAT", "LAT"})});
    anade("asigcur", {asigcur("MAT", true, 2), asigcur("FRA"), asigcur("LAT")});
    // Checks the stored groups and divisions before the recalculation, so the cleared values
    // afterwards come from it.
    ASSERT_EQ(filas("alum", {"NOMBRE", "GRUPO", "DIV1", "DIV2"}), (V{"a|A|A|B", "b|||"}));
    anade("tipgrup2", {tipgrup(1, 1, "A", {"MAT", "FRA"}, {"A", "B"})});
    LogicaTipos l(dir, estado, dialogos);
    dialogos.tres = {R::Si};
    // The script answers Yes to the one question this full recalculation asks.
    l.CalcularTipos(std::string("A"));
    // After Yes the group subtypes are gone: the write-back clears every student.
    EXPECT_EQ(filas("alum", {"NOMBRE", "GRUPO", "DIV1", "DIV2"}), (V{"a|||", "b|||"}));
    // MAT is common to both students, so each display key shows only the other subject.
    EXPECT_EQ(filas("tipos2", {"ASIGS"}), (V{"SubTp: Op:  Rep:NO--FRA", "SubTp: Op:  Rep:NO--LAT"}));
    EXPECT_EQ(l.CeldasSGTipos[1], (V{"Total", "2"}));
    EXPECT_TRUE(filas("conex", {"CON"}).empty());
}

TEST_F(Clasificar, CursoSinAlumnos) {
    anade("tipos2", {subtipo(1, 2, {"MAT"})});
    LogicaTipos l(dir, estado, dialogos);
    dialogos.tres = {R::No};
    l.ClasificarAlumnos();
    // With no students, No leaves the stored count of 2 as it was.
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), (V{"1|2"}));
    dialogos.tres = {R::Si};
    l.ClasificarAlumnos();
    // Yes then deletes the row even though no student is classified.
    EXPECT_TRUE(filas("tipos2", {"N"}).empty());
}
