// Classification of the course's students into subtypes ("&Calcular Tipos"),
// and the groups and divisions written onto them from the group subtypes.
#include "carpeta_tipos.h"

using namespace prueba_tipos;
using R = vorazo::Dialogos::SiNoCancelar;
using vorazo::tipos::RespuestaBorrar;

class Clasificar : public CarpetaTipos {
protected:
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
    EXPECT_EQ(l.ClasificarAlumnos(), RespuestaBorrar::Si);
    EXPECT_TRUE(dialogos.preguntasTres.empty());
    EXPECT_EQ(subtipos(), (V{"10000|3|A|F|MAT|FRA|", "10001|1|a|F|MAT|FRA|", "10002|1|A|T|MAT|FRA|", "10003|2||F|||"}));
    EXPECT_EQ(filas("tipos2", {"TNC", "SELEC"})[0], "MESO1|F");
}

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
    EXPECT_EQ(dialogos.preguntasTres, (V(4, "Borrar tipos?")));
}

TEST_F(Clasificar, ConNoUnNumeroDeTiposNuncaSeRepite) {
    // Rows from an earlier classification hold 10000 and 10001; a row moved back holds 10003.
    anade("alum", {alum("a", {"MAT"}), alum("b", {"LAT"}), alum("c", {"GRI"}), alum("d", {"FRA"})});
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
    ASSERT_EQ(filas("alum", {"NOMBRE", "GRUPO", "DIV1", "DIV2"}), (V{"a|A|A|B", "b|||"}));
    anade("tipgrup2", {tipgrup(1, 1, "A", {"MAT", "FRA"}, {"A", "B"})});
    LogicaTipos l(dir, estado, dialogos);
    dialogos.tres = {R::Si};
    l.CalcularTipos(std::string("A"));
    // After Yes the group subtypes are gone: the write-back clears every student.
    EXPECT_EQ(filas("alum", {"NOMBRE", "GRUPO", "DIV1", "DIV2"}), (V{"a|||", "b|||"}));
    EXPECT_EQ(filas("tipos2", {"ASIGS"}), (V{"SubTp: Op:  Rep:NO--FRA", "SubTp: Op:  Rep:NO--LAT"}));
    EXPECT_EQ(l.CeldasSGTipos[1], (V{"Total", "2"}));
    EXPECT_TRUE(filas("conex", {"CON"}).empty());
}

TEST_F(Clasificar, CursoSinAlumnos) {
    anade("tipos2", {subtipo(1, 2, {"MAT"})});
    LogicaTipos l(dir, estado, dialogos);
    dialogos.tres = {R::No};
    l.ClasificarAlumnos();
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), (V{"1|2"}));
    dialogos.tres = {R::Si};
    l.ClasificarAlumnos();
    EXPECT_TRUE(filas("tipos2", {"N"}).empty());
}

class Asignar : public CarpetaTipos {
protected:
    V alumnos() { return filas("alum", {"NOMBRE", "GRUPO", "DIV1", "DIV2", "DIV3"}); }
};

TEST_F(Asignar, LosCasosDeLaAsignacion) {
    Fila viejo = alum("ya", {"MAT"}, "", false, false);
    viejo["GRUPO"] = std::string("Z");
    viejo["DIV1"] = std::string("Z");
    Fila otroCurso = alum("otro", {"MAT", "FRA"}, "", false, false, "MESO2");
    otroCurso["GRUPO"] = std::string("Q");
    anade("alum", {
        alum("a1", {"MAT", "FRA"}),           // subtype split 2 + 2: group A (lower N) first
        alum("x", {"MAT", "FRA"}, "", false, true),  // excluded: the place left after the others
        alum("a2", {"FRA", "MAT"}),           // slots in another order: the divisions follow the subject
        alum("a3", {"mat", "FRA"}),           // case-different subject: the group and its division
        alum("r", {"LAT", "LAT"}),            // repeated subject: both slots take the first division
        viejo,                                // no row for it: cleared
        alum("o1", {"LAT"}, "\t"),            // option letter: a control character is trimmed away
        otroCurso,
    });
    anade("tipgrup2", {
        tipgrup(4, -1, "N", {"MAT", "FRA"}, {"n", "n"}),  // a negative count gives no place
        tipgrup(7, 2, "B", {"FRA", "MAT"}, {"b", "y"}),
        tipgrup(5, 2, "A", {"MAT", "FRA"}, {"x", "a"}),
        tipgrup(9, 1, "C", {"LAT", "GRI"}, {"l", "g"}),
        tipgrup(10, 0, "D", {"LAT"}, {"n"}),  // no room
        tipgrup(11, 1, "E", {"LAT"}, {"m"}),
    });
    LogicaTipos l(dir, estado, dialogos);
    l.AsignarGruposAlumnos(true);
    EXPECT_EQ(alumnos(), (V{"a1|A|x|a|", "x|B|y|b|", "a2|A|a|x|", "a3|B|y|b|", "r|C|l|l|", "ya||||", "o1|E|m||",
                            "otro|Q|||"}));
}

// The places of a row are the non-excluded students': they take them first,
// in stored order, even when excluded students are stored before them.
TEST_F(Asignar, LosExcluidosSoloTomanLasPlazasQueSobran) {
    struct Caso {
        const char* nombre;
        std::vector<Fila> filas;  // TIPGRUP2
        V esperado;               // the students "e1", "e2" (excluded), "n1", "n2"
    };
    const std::vector<Caso> casos{
        {"justas para los no excluidos", {tipgrup(1, 2, "A", {"MAT", "FR"}, {"a", "b"})},
         {"e1||||", "e2||||", "n1|A|a|b|", "n2|A|b|a|"}},
        {"sobra una", {tipgrup(1, 3, "A", {"MAT", "FR"}, {"a", "b"})},
         {"e1|A|a|b|", "e2||||", "n1|A|a|b|", "n2|A|b|a|"}},
        {"repartido en dos grupos",
         {tipgrup(2, 2, "B", {"MAT", "FR"}, {"c", "d"}), tipgrup(1, 1, "A", {"MAT", "FR"}, {"a", "b"})},
         {"e1|B|c|d|", "e2||||", "n1|A|a|b|", "n2|B|d|c|"}},
        // "Fr" of the students against "FR" of the row: its division too.
        {"división sin mirar mayúsculas", {tipgrup(1, 4, "A", {"MAT", "FR"}, {"a", "b"})},
         {"e1|A|a|b|", "e2|A|b|a|", "n1|A|a|b|", "n2|A|b|a|"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        dbase::emptyTable(dir, "alum");
        dbase::emptyTable(dir, "tipgrup2");
        anade("alum", {alum("e1", {"MAT", "Fr"}, "", false, true), alum("e2", {"Fr", "MAT"}, "", false, true),
                       alum("n1", {"MAT", "Fr"}), alum("n2", {"Fr", "MAT"})});
        anade("tipgrup2", caso.filas);
        LogicaTipos l(dir, estado, dialogos);
        l.AsignarGruposAlumnos(true);
        EXPECT_EQ(alumnos(), caso.esperado);
    }
}

TEST_F(Asignar, SinGruposTodosQuedanSinGrupoYMasDe600FilasCaben) {
    Fila a = alum("a", {"MAT"});
    a["GRUPO"] = std::string("A");
    a["DIV1"] = std::string("A");
    anade("alum", {a});
    LogicaTipos l(dir, estado, dialogos);
    l.AsignarGruposAlumnos(true);
    EXPECT_EQ(alumnos(), (V{"a||||"}));

    // 700 full rows first; the student's row is the 701st.
    std::vector<Fila> muchas;
    for (int i = 0; i < 700; ++i) muchas.push_back(tipgrup(i + 1, 0, "A", {"MAT"}, {"A"}));
    muchas.push_back(tipgrup(701, 1, "G", {"MAT"}, {"g"}));
    anade("tipgrup2", muchas);
    l.AsignarGruposAlumnos(true);
    EXPECT_EQ(alumnos(), (V{"a|G|g||"}));
}
