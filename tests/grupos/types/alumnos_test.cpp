// The student lists of a group or subtype line and of a type heading.
#include "carpeta_tipos.h"

using namespace prueba_tipos;
using vorazo::tipos::LineaVista;

class ListasAlumnos : public CarpetaTipos {};

TEST_F(ListasAlumnos, DeUnGrupoYDeUnTipo) {
    auto conGrupo = [&](Fila f, const std::string& g) {
        f["GRUPO"] = g;
        return f;
    };
    anade("alum", {
        conGrupo(alum("Ana", {"LEN", "FRA"}, "A"), "A"),
        conGrupo(alum("Bea", {"LEN", "FRA"}, "A", false, true), "A"),  // excluded, given a group
        conGrupo(alum("Carlos", {"LEN", "LAT"}, "A"), "A"),
        alum("Dani", {"LEN", "FRA"}, "A"),
        alum("Eva", {"MAT", "FRA"}, "A"),  // differs only in a common subject
        alum("Fede", {"LEN", "FRA"}, "B", true),
    });
    anade("asigcur", {asigcur("LEN", true, 2), asigcur("MAT", true, 2), asigcur("FRA"), asigcur("LAT", false)});
    anade("tipgrup2", {tipgrup(1, 2, "A", {"FRA", "LEN"}, {}, {}, "A"), tipgrup(2, 0, "A", {"LAT", "LEN"}, {}, {}, "A")});
    anade("tipos2", {subtipo(5, 1, {"LEN", "FRA"}, "A"), subtipo(6, 0, {"LEN", "LAT"}, "A")});
    LogicaTipos l(dir, estado, dialogos);

    EXPECT_EQ(l.ListarAlumnosGrupo(LineaVista{true, 1, "A", "", false}), (V{"1 - Ana", "2 - Bea", "3 - Carlos"}));
    EXPECT_EQ(l.ListarAlumnosGrupo(LineaVista{false, 1, "A", "A", false}), (V{"1 - Ana", "2 - Bea"}));
    EXPECT_TRUE(l.ListarAlumnosGrupo(LineaVista{false, 2, "A", "A", false}).empty());   // NALUM 0
    EXPECT_TRUE(l.ListarAlumnosGrupo(LineaVista{false, 99, "A", "A", false}).empty());  // gone
    // Nothing current: the last list stays.
    l.ListarAlumnosGrupo(LineaVista{true, 1, "A", "", false});
    EXPECT_EQ(l.ListarAlumnosGrupo(std::nullopt), (V{"1 - Ana", "2 - Bea", "3 - Carlos"}));

    // Subtype: only optional subjects compared, students with a group left out.
    EXPECT_EQ(l.ListarAlumnosTipo(LineaVista{false, 5, "", "A", false}), (V{"1 - Dani", "2 - Eva"}));
    // Type: option and repeating flag only while their boxes are ticked.
    EXPECT_EQ(l.ListarAlumnosTipo(LineaVista{true, 5, "", "A", false}), (V{"1 - Dani", "2 - Eva", "3 - Fede"}));
    l.casillas.CBOpcion = true;
    EXPECT_EQ(l.ListarAlumnosTipo(LineaVista{true, 5, "", "A", false}), (V{"1 - Dani", "2 - Eva"}));
    // A subtype with NALUM 0 gives an empty list; its type does not.
    EXPECT_TRUE(l.ListarAlumnosTipo(LineaVista{false, 6, "", "A", false}).empty());
}
