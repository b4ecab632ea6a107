// Course subjects: the opening, the block propagation and the closing defaults.
#include "carpeta_prueba.h"

#include "grupos/editors/asigcur_logica.h"
#include "widgets/eventos_tabla.h"

using prueba::CarpetaDatos;
using prueba::Fila;
using vorazo::editores::LogicaAsigCur;
using V = std::vector<std::string>;

// Fixture for the course-subject editor: a data folder whose COURSES table holds only MESO1, with
// 4 groups, and MESO1 as the selected course, so every LogicaAsigCur opened here works on MESO1
// unless a test changes TNCSel.
class EditorAsigCur : public CarpetaDatos {
protected:
    void SetUp() override {
        CarpetaDatos::SetUp();
        estado.TNCSel = "MESO1";
        anade("cursos", {{{"ABREV", "1E"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "1"}, {"TNC", "MESO1"},
                          {"NGRUP", 4}}});
    }
    // One ASIGCUR row; TIPO defaults to 1 and HORAS is 3.0, so a test can tell whether opening
    // kept a row or appended a new one with 0 hours.
    Fila asig(const std::string& tnc, const std::string& a, int n, int tipo = 1) {
        return {{"TNC", tnc}, {"ASIG", a}, {"N", n}, {"TIPO", tipo}, {"HORAS", 3.0}};
    }
    // ASIG and TIPO (or another field) of the course's rows, in code order.
    std::map<std::string, std::string> porAsig(const std::string& campo, const std::string& tnc = "MESO1") {
        dbase::Cursor c(dir, "asigcur", dbase::OpenMode::ReadOnly);
        c.setTag("ASIG");
        c.setFilter({{"TNC", tnc}});
        std::map<std::string, std::string> r;
        // The field's type is read once so every value becomes text: logicals as "T" or "F",
        // numerics as whole numbers, others as stored. Rows with the same ASIG overwrite one
        // another in the map.
        const auto tipo = c.fields()[c.fieldIndex(campo)].type;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next())
            r[c.getString("ASIG")] = tipo == dbase::FieldType::Logical   ? (c.getBool(campo) ? "T" : "F")
                                     : tipo == dbase::FieldType::Numeric ? std::to_string(c.getInt(campo))
                                                                         : c.getString(campo);
        return r;
    }
    using M = std::map<std::string, std::string>;
};

// Trace: P and Q are in each of the three counted students' slots and become common (P's TIPO 3
// turns 2); R and T are taken by one student each and become optional; S is taken by nobody and
// becomes 3. T is missing from ASIGCUR and is appended.
TEST_F(EditorAsigCur, ClasificaAnadeLasQueFaltanYNumeraLasOptativas) {
    // P and Q common, R and T optional; S nobody takes; the excluded student's X does not count.
    anade("alum", {alumno("a", "MESO1", {"P", "Q", "R"}), alumno("b", "MESO1", {"Q", "T", "P"}),
                   alumno("c", "MESO1", {"P", "", "Q"}), alumno("d", "MESO1", {"X"}, true),
                   alumno("e", "MESO2", {"Z"})});
    anade("asigcur", {asig("MESO1", "S", 40), asig("MESO1", "R", 7), asig("MESO1", "P", 8, 3),
                      asig("MESO1", "Q", 9), asig("MESO2", "Z", 50)});
    LogicaAsigCur l(dir, estado);
    l.abre();
    EXPECT_EQ(l.titulo(), "Asignaturas de [" + dir.string() + "] MESO1");
    EXPECT_EQ(porAsig("TIPO"), (M{{"P", "2"}, {"Q", "2"}, {"R", "1"}, {"S", "3"}, {"T", "1"}}));
    // Optional ones numbered 1.. in code order; the others keep their N.
    EXPECT_EQ(porAsig("N"), (M{{"P", "8"}, {"Q", "9"}, {"R", "1"}, {"S", "40"}, {"T", "2"}}));
    // The appended row (T, after MaxN 40).
    dbase::Cursor t(dir, "asigcur", dbase::OpenMode::ReadOnly);
    t.setFilter({{"ASIG", std::string("T")}});
    ASSERT_EQ(t.recordCount(), 1u);
    EXPECT_EQ(t.getDouble("HORAS"), 0.0);
    EXPECT_TRUE(t.getBool("CUENTA"));
    EXPECT_TRUE(t.getBool("MOSTRAR"));
    // T was appended one past the largest N, S's 40, so MaxN stays 41 even though the renumbering
    // then gives T the N 2.
    EXPECT_EQ(LogicaAsigCur::MaxN, 41);
    // The three lists.
    EXPECT_EQ(l.optativas().recordCount(), 2u);
    EXPECT_EQ(l.optativas().getString("ASIG"), "R");
    EXPECT_EQ(l.comunes().getString("ASIG"), "P");
    EXPECT_EQ(l.noUsadas().getString("ASIG"), "S");
    // Other courses untouched.
    EXPECT_EQ(porAsig("N", "MESO2"), (M{{"Z", "50"}}));
    EXPECT_EQ(porAsig("TIPO", "MESO2"), (M{{"Z", "1"}}));
}

// What opening makes of the course's subjects: TIPO 1 optional, 2 common (in
// every counted student's slots, exactly), 3 taken by no counted student.
TEST_F(EditorAsigCur, ClasificacionAlAbrir) {
    struct Caso {
        const char* que;
        std::vector<Fila> alumnos, asignaturas;
        M tipo, n;
    };
    // Cases three and four differ only in that the student exists but is excluded: no students at
    // all makes every subject optional, while students who are all excluded make every subject
    // unused.
    const std::vector<Caso> casos = {
        {"two common candidates that one student lacks stop being common",
         {alumno("a", "MESO1", {"P", "Q", "R"}), alumno("b", "MESO1", {"P", "Q", "R"}), alumno("c", "MESO1", {"R"})},
         {},
         {{"P", "1"}, {"Q", "1"}, {"R", "2"}},
         {{"P", "1"}, {"Q", "2"}, {"R", "3"}}},  // appended in slot order, then the optional ones renumbered
        {"\"mat\" and \"MAT\" are one subject, but only an exact slot makes it common",
         {alumno("a", "MESO1", {"MAT"}), alumno("b", "MESO1", {"mat"})},
         {asig("MESO1", "MAT", 1)},
         {{"MAT", "1"}},
         {{"MAT", "1"}}},
        {"every student excluded",
         {alumno("a", "MESO1", {"P"}, true)},
         {asig("MESO1", "P", 1, 2), asig("MESO1", "Q", 2, 3)},
         {{"P", "3"}, {"Q", "3"}},
         {{"P", "1"}, {"Q", "2"}}},
        {"no students",
         {},
         {asig("MESO1", "P", 1, 2), asig("MESO1", "Q", 2, 3)},
         {{"P", "1"}, {"Q", "1"}},
         {{"P", "1"}, {"Q", "2"}}},
    };
    // Both tables are emptied each time so that rows appended by one case do not leak into the
    // next; SCOPED_TRACE labels a failure with its case.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.que);
        dbase::emptyTable(dir, "alum");
        dbase::emptyTable(dir, "asigcur");
        anade("alum", caso.alumnos);
        anade("asigcur", caso.asignaturas);
        LogicaAsigCur l(dir, estado);
        l.abre();
        EXPECT_EQ(porAsig("TIPO"), caso.tipo);
        EXPECT_EQ(porAsig("N"), caso.n);
    }
}

// Rows with an empty or all-blank ASIG are removed from every course, not only the selected one;
// OTRO's B is kept.
TEST_F(EditorAsigCur, FilasSinAsignaturaDesaparecenDeCualquierCurso) {
    anade("asigcur", {asig("MESO1", "  ", 1), asig("OTRO", "", 1), asig("OTRO", "B", 2), asig("MESO1", "", 3)});
    LogicaAsigCur l(dir, estado);
    l.abre();
    EXPECT_EQ(columna("asigcur", "ASIG", ""), (V{"B"}));
}

TEST_F(EditorAsigCur, PropagacionDeCuentaYNasalumPorBloque) {
    auto fila = [&](const std::string& a, int n, int blopt, int tipo = 1) {
        auto f = asig("MESO1", a, n, tipo);
        f["BLOPT"] = blopt;
        f["CUENTA"] = false;
        return f;
    };
    // Blocks: A, B and E share 3, C is 0 (a block of its own), D is 5; every CUENTA starts false.
    anade("asigcur", {fila("A", 1, 3), fila("B", 2, 3), fila("C", 3, 0), fila("D", 4, 5), fila("E", 5, 3, 2)});
    LogicaAsigCur l(dir, estado);
    l.abre();  // no students: all five optional
    // E becomes optional here; make it common again to see that common rows are left alone.
    {
        // A separate cursor writes E back to common after the opening, so the propagation below
        // must skip it by its TIPO, not by its block.
        dbase::Cursor c(dir, "asigcur");
        c.setFilter({{"ASIG", std::string("E")}});
        c.edit();
        c.setInt("TIPO", 2);
        c.post();
    }
    dbase::Cursor& opt = l.optativas();
    ASSERT_EQ(opt.getString("ASIG"), "A");
    // The grid sets the value in the edit buffer and reports the change.
    opt.edit();
    opt.setBool("CUENTA", true);
    // The change event reaches the editor's handler, which posts the row and copies CUENTA to the
    // other optional rows of block 3 (only B).
    widgets::eventosDe(&opt)->campoCambiado(opt, "CUENTA");
    EXPECT_EQ(opt.state(), dbase::Cursor::State::Browse);  // the edited row is posted with its block
    EXPECT_EQ(porAsig("CUENTA"), (M{{"A", "T"}, {"B", "T"}, {"C", "F"}, {"D", "F"}, {"E", "F"}}));
    EXPECT_EQ(opt.getString("ASIG"), "A");  // back on the edited row

    // Block 0: only that row.
    opt.moveTo(2);
    ASSERT_EQ(opt.getString("ASIG"), "C");
    l.cambiaNasalum(2);
    EXPECT_EQ(porAsig("NASALUM"), (M{{"A", "0"}, {"B", "0"}, {"C", "2"}, {"D", "0"}, {"E", "0"}}));
    // B is in block 3, so its NASALUM also reaches A but not E, which is common.
    opt.moveTo(1);
    l.cambiaNasalum(1);
    EXPECT_EQ(porAsig("NASALUM"), (M{{"A", "1"}, {"B", "1"}, {"C", "2"}, {"D", "0"}, {"E", "0"}}));
}

// P is common, R optional and S unused; closing gives common and unused rows the course's 4 groups
// as NDIV and NPROF and leaves optional ones at 0.
TEST_F(EditorAsigCur, CerrarCompletaComunesYNoUsadasUnaVez) {
    anade("alum", {alumno("a", "MESO1", {"P", "R"}), alumno("b", "MESO1", {"P"})});
    anade("asigcur", {asig("MESO1", "P", 1), asig("MESO1", "R", 2), asig("MESO1", "S", 3)});
    LogicaAsigCur l(dir, estado);
    l.abre();
    ASSERT_EQ(l.leeGruposCurso(), 4);
    l.cierra();
    EXPECT_EQ(porAsig("NDIV"), (M{{"P", "4"}, {"R", "0"}, {"S", "4"}}));
    EXPECT_EQ(porAsig("NPROF"), (M{{"P", "4"}, {"R", "0"}, {"S", "4"}}));
    // A second closing writes nothing more.
    {
        dbase::Cursor c(dir, "asigcur");
        c.setFilter({{"ASIG", std::string("P")}});
        c.edit();
        c.setInt("NDIV", 9);
        c.post();
    }
    // The value 9 written by hand survives the second closing, so the defaults are written only
    // once.
    l.cierra();
    EXPECT_EQ(porAsig("NDIV")["P"], "9");
}

// MESO9 is missing from COURSES, so it has no group count; its NDIV must stay 0 rather than take
// the 4 read for MESO1 in the earlier session.
TEST_F(EditorAsigCur, CursoQueYaNoEstaEnCursosNoRecibeLosGruposDeOtro) {
    anade("asigcur", {asig("MESO9", "P", 1, 2)});
    estado.TNCSel = "MESO1";
    {
        LogicaAsigCur l(dir, estado);
        l.abre();
        l.leeGruposCurso();  // 4
        l.cierra();
    }
    estado.TNCSel = "MESO9";
    LogicaAsigCur l(dir, estado);
    l.abre();
    EXPECT_EQ(l.leeGruposCurso(), std::nullopt);
    l.cierra();
    EXPECT_EQ(porAsig("NDIV", "MESO9"), (M{{"P", "0"}}));
}

TEST_F(EditorAsigCur, LineasNuevasSiguenAMaxNEnLasTresListas) {
    anade("asigcur", {asig("MESO1", "P", 6), asig("MESO1", "Q", 2)});
    anade("alum", {alumno("a", "MESO1", {"P", "R"}), alumno("b", "MESO1", {"P"})});
    LogicaAsigCur l(dir, estado);
    l.abre();  // MaxN 6, R appended as 7
    // A new common row takes the N after MaxN, 8, with the course, TIPO 2 and MOSTRAR already
    // filled.
    widgets::nuevaFila(l.comunes());
    EXPECT_EQ(l.comunes().getInt("N"), 8);
    EXPECT_EQ(l.comunes().getInt("TIPO"), 2);
    EXPECT_EQ(l.comunes().getString("TNC"), "MESO1");
    EXPECT_TRUE(l.comunes().getBool("MOSTRAR"));
    l.comunes().cancel();
    // The cancelled row's 8 is not reused: the next new row, in the unused list, gets 9 and TIPO
    // 3.
    widgets::nuevaFila(l.noUsadas());
    EXPECT_EQ(l.noUsadas().getInt("N"), 9);
    EXPECT_EQ(l.noUsadas().getInt("TIPO"), 3);
    l.noUsadas().cancel();
}
