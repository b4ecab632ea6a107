// Groups and divisions written onto the students from the group subtypes.
#include "carpeta_tipos.h"

using namespace prueba_tipos;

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
