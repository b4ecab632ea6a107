// The recount after an edit of a teacher's groups: every total follows, and
// rows whose teacher or subject is missing only leave out their half.
#include <gtest/gtest.h>

#include "carpeta.h"
#include "selvardep/recalcula.h"

using namespace selvardep;
using prueba::Carpeta;
using prueba::Departamento;
using prueba::entero;

namespace {

Departamento dosProfesores() {
    Departamento d;
    d.profes = {{"ANA", "Ana"}, {"BEA", "Bea"}, {"CAR", "Carlos", "", "", 17}};
    d.asignaturas = {{"Lengua 1", 6, 4}, {"Literatura", 2, 3}};
    d.filas = {{"Lengua 1", 2, "ANA"}, {"Lengua 1", 1, "BEA"}, {"Literatura", 2, "BEA"}};
    return d;
}

// The teachers-subject cursor the window edits: one teacher's rows.
std::unique_ptr<dbase::Cursor> filasDe(const std::filesystem::path& dir, const std::string& prof) {
    auto c = abreTabla(dir, "AsigDeProf", kFicheroAsigDeProf, "ASIGTEXT", {});
    c->setFilter({dbase::Condition{"PROF", prof}});
    return c;
}

}  // namespace

TEST(RecalculaTotales, CambioDeGruposActualizaTodosLosTotales) {
    Carpeta c;
    c.crea(dosProfesores());
    const NombresTablas nombres = buscaTablas(c.dir());
    recuentaTotales(nombres);
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 3);  // both teachers
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 8);
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "BEA", "THORAS"), 4 + 6);
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "CAR", "THORAS"), 0);  // no subjects: back to 0

    // Ana goes from 2 to 3 groups of a subject of 4 hours.
    auto ana = filasDe(c.dir(), "ANA");
    ana->edit();
    ana->setInt(kNGruposProf, 3);
    EXPECT_TRUE(RecalculaTotales(nombres, *ana));
    EXPECT_EQ(ana->state(), dbase::Cursor::State::Browse);
    EXPECT_EQ(ana->getInt("THORASPROF"), 12);
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 4);
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 12);
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "BEA", "THORAS"), 10);
    // The subject's own groups and hours are never computed.
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", "NGRUPOS"), 6);
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", "THORAS"), 0);
}

TEST(RecalculaTotales, SinCambioPendienteNoHaceNada) {
    Carpeta c;
    Departamento d = dosProfesores();
    d.profes[0].thoras = 99;  // stale on purpose
    c.crea(d);
    auto ana = filasDe(c.dir(), "ANA");
    EXPECT_FALSE(RecalculaTotales(buscaTablas(c.dir()), *ana));
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 99);
}

TEST(RecalculaTotales, FilasSinProfesorOSinAsignatura) {
    Carpeta c;
    Departamento d = dosProfesores();
    d.filas.push_back({"", 0, ""});                 // inserted from the keyboard, nothing filled
    d.filas.push_back({"", 5, ""});
    d.filas.push_back({"Historia", 2, "ANA", 7});   // subject not in the department: keeps its 7 hours
    d.filas.push_back({"Literatura", 1, "ZZZ"});    // teacher unknown: still counts as groups used
    c.crea(d);
    recuentaTotales(buscaTablas(c.dir()));
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 8 + 7);
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Literatura", kNGruposUsados), 3);
    EXPECT_EQ(entero(c.dir(), "AsigDeProf", "PROF", "ZZZ", "THORASPROF"), 3);
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 3);
}

TEST(RecalculaTotales, TablaDeAsignaturasDeProfesorVacia) {
    Carpeta c;
    Departamento d = dosProfesores();
    d.filas.clear();
    d.profes[0].thoras = 5;
    c.crea(d);
    {
        dbase::Cursor a(c.dir(), "asigdepart");
        a.first();
        a.edit();
        a.setInt(kNGruposUsados, 4);
        a.post();
    }
    recuentaTotales(buscaTablas(c.dir()));
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 0);
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 0);
}

// A total too wide for its field (the fields hold 6 characters) stops the
// recount before it writes anything: the other totals keep their values
// instead of being left at 0 or half counted.
TEST(RecalculaTotales, UnTotalQueNoCabeNoDejaTotalesAMedias) {
    Carpeta c;
    c.crea(dosProfesores());
    const NombresTablas nombres = buscaTablas(c.dir());
    recuentaTotales(nombres);
    {
        auto bea = filasDe(c.dir(), "BEA");
        bea->first();
        ASSERT_EQ(bea->getString("ASIGTEXT"), "Lengua 1");
        bea->edit();
        bea->setInt(kNGruposProf, 300000);  // x 4 hours: 1200000, seven characters
        bea->post();
    }
    try {
        recuentaTotales(nombres);
        FAIL() << "the recount wrote a total that does not fit";
    } catch (const dbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find("THORASPROF"), std::string::npos) << e.what();
    }
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "ANA", "THORAS"), 8);
    EXPECT_EQ(entero(c.dir(), "Profe", "ABREV", "BEA", "THORAS"), 10);
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Lengua 1", kNGruposUsados), 3);
    EXPECT_EQ(entero(c.dir(), "asigdepart", "ASIGTEXT", "Literatura", kNGruposUsados), 2);
}

// The check run before a teacher row is posted: the row's own hours, the
// teacher's total, each against its field.
TEST(RecalculaTotales, CompruebaLaFilaAntesDeGrabarla) {
    Carpeta c;
    c.crea(dosProfesores());
    const NombresTablas nombres = buscaTablas(c.dir());
    struct Caso {
        FilaPendiente fila;
        const char* campo;  // nullptr: it fits
    };
    const Caso casos[] = {
        {{1, "Lengua 1", 2, "ANA", 0}, nullptr},
        {{1, "Lengua 1", 249999, "ANA", 0}, nullptr},          // 999996 hours
        {{1, "Lengua 1", 250000, "ANA", 0}, "THORASPROF"},     // 1000000 hours
        {{0, "Historia", 0, "ANA", 999991}, nullptr},          // no such subject: its stored hours, plus Ana's 8
        {{0, "Historia", 0, "ANA", 999992}, "THORAS"},
    };
    for (const Caso& k : casos) {
        const std::string que = k.fila.asignatura + " " + std::to_string(k.fila.grupos);
        if (!k.campo) {
            EXPECT_NO_THROW(compruebaTotales(nombres, k.fila)) << que;
            continue;
        }
        try {
            compruebaTotales(nombres, k.fila);
            ADD_FAILURE() << que << ": no error";
        } catch (const dbase::Error& e) {
            EXPECT_NE(std::string(e.what()).find(k.campo), std::string::npos) << que << ": " << e.what();
        }
    }
}
