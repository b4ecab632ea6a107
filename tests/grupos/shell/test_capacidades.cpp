// Default numbers of groups, divisions and capacities from the students' counts.
#include "escuela_prueba.h"

#include "grupos/shell/capacidades.h"
#include "grupos/servicios/catalogo.h"

namespace {

using namespace prueba_intercambio;

// Appends `cuantos` students of course `tnc`, and only the first `conAsig` of them take `asig`.
// Every seventh one, from i = 0, is marked ANULAR. For 30 students that is i = 0, 7, 14, 21, 28,
// and the expected numbers still count them.
void anadeAlumnos(dbase::Cursor& alum, const std::string& tnc, int cuantos, const std::string& asig,
                  int conAsig) {
    for (int i = 0; i < cuantos; ++i) {
        alum.append();
        alum.setString("TNC", tnc);
        alum.setBool("ANULAR", i % 7 == 0);  // excluded students count as well
        if (i < conAsig) alum.setString("ASIG3", asig);
        alum.setString("ASIG1", "LCL");
        alum.post();
    }
}

TEST(CapacidadesIniciales, GruposYDivisionesPorCadaTreintaAlumnos) {
    struct Caso {
        const char* tnc;
        int alumnos;
        const char* asig;  // the course subject row
        int conAsig;       // students taking it
        int ngrup, ndiv;
    };
    // Expected counts are one more than the count divided by 30. Groups: 29 gives 1, 30 gives 2,
    // 65 gives 3, 900 gives 31. Divisions use the students taking the subject: 31 gives 2, 0 gives
    // 1.
    const std::vector<Caso> casos = {
        {"C0", 0, "MAT", 0, 1, 1},     {"C29", 29, "MAT", 29, 1, 1}, {"C30", 30, "MAT", 30, 2, 2},
        {"C65", 65, "MAT", 31, 3, 2},  {"C900", 900, "MAT", 0, 31, 1},
        {"MAY", 40, "mat", 0, 2, 1},  // the students take "MAT": another letter case does not count
    };
    CarpetaTemporal t;
    vorazo::CreaTablas(t.ruta());
    {
        dbase::Cursor cursos(t.ruta(), "CURSOS");
        dbase::Cursor asigcur(t.ruta(), "ASIGCUR");
        dbase::Cursor alum(t.ruta(), "ALUM");
        // Each case writes one CURSOS row and one ASIGCUR row in the same order, so the two
        // cursors read below can advance together.
        for (const auto& c : casos) {
            cursos.append();
            cursos.setString("TNC", c.tnc);
            cursos.setString("ABREV", "X");
            cursos.post();
            asigcur.append();
            asigcur.setString("TNC", c.tnc);
            asigcur.setString("ASIG", c.asig);
            asigcur.setInt("BLOPT", 7);
            asigcur.post();
            anadeAlumnos(alum, c.tnc, c.alumnos, "MAT", c.conAsig);
        }
        // This row is written after every case row, so it is the one the ASIGCUR cursor rests on
        // once the loop ends.
        asigcur.append();  // a course-subject row of a course without students
        asigcur.setString("TNC", "NADIE");
        asigcur.setString("ASIG", "LCL");
        asigcur.post();
    }
    vorazo::CapacidadesIniciales(t.ruta());

    dbase::Cursor cursos(t.ruta(), "CURSOS", dbase::OpenMode::ReadOnly);
    dbase::Cursor asigcur(t.ruta(), "ASIGCUR", dbase::OpenMode::ReadOnly);
    cursos.first();
    asigcur.first();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tnc);
        EXPECT_EQ(cursos.getInt("NGRUP"), c.ngrup);
        EXPECT_EQ(cursos.getInt("MAXALUM"), 30);
        EXPECT_EQ(asigcur.getInt("NDIV"), c.ndiv);
        EXPECT_EQ(asigcur.getInt("NPROF"), c.ndiv);
        EXPECT_EQ(asigcur.getInt("MAXALUM"), 30);
        EXPECT_EQ(asigcur.getInt("BLOPT"), 7);  // the other fields stay
        EXPECT_EQ(cursos.getString("ABREV"), "X");
        for (int n = 1; n <= 30; ++n) {
            // The slots follow the course's group count, not the subject's divisions. In C65, for
            // example, NMAXAL1..3 hold 30 while NDIV is 2. For C900 (31 groups) all 30 slots
            // checked are 30.
            const int esperado = n <= c.ngrup ? 30 : 0;  // the course's groups, also for the subject
            EXPECT_EQ(cursos.getInt("NMAXAL" + std::to_string(n)), esperado) << n;
            EXPECT_EQ(asigcur.getInt("NMAXAL" + std::to_string(n)), esperado) << n;
        }
        cursos.next();
        asigcur.next();
    }
    // A course-subject row with no students still gets one division and one slot of 30.
    EXPECT_EQ(asigcur.getString("TNC"), "NADIE");
    EXPECT_EQ(asigcur.getInt("NDIV"), 1);
    EXPECT_EQ(asigcur.getInt("NMAXAL1"), 30);
    EXPECT_EQ(asigcur.getInt("NMAXAL2"), 0);
}

}  // namespace
