// The moves of students between subtypes and groups, without a window.
#include "traslados_prueba.h"

#include "grupos/types/traslados.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace prueba_traslados {
namespace {

using vorazo::tipos::LineaVista;
using vorazo::tipos::PeticionTraslado;
using vorazo::tipos::RespuestaTraslado;
using vorazo::tipos::Traslados;

const V kTG = {"N", "NALUM", "GRUPO", "TNCG", "OPCION", "REPITE", "ASIG1", "ASIG2", "DIV1", "CON1"};
const V kT = {"N", "NALUM", "OPCION", "ASIG1", "ASIG2"};

LineaVista fila(int n) { return {false, n, "", "", false}; }
LineaVista cabecera(int n) { return {true, n, "", "", false}; }

// A dialog that answers every question with the number and group given.
vorazo::tipos::DialogoTraslado responde(int numero, std::string grupo = "A",
                                        std::vector<PeticionTraslado>* vistas = nullptr) {
    return [=](const PeticionTraslado& p) -> std::optional<RespuestaTraslado> {
        if (vistas) vistas->push_back(p);
        return RespuestaTraslado{numero, grupo};
    };
}

using MoverTest = CarpetaTraslados;

TEST_F(MoverTest, SubtipoEnteroAlGrupoYDeVueltaALaMismaFila) {
    anade("tipos2", {subtipo(1, 4, {"MAT", "ING"}, "X")});
    vorazo::tipos::UltimoNTipGrup = 7;
    Traslados t(*logica);

    ASSERT_TRUE(t.TrasladarAbajo(fila(1), responde(4, "A")));
    // The subtype stays with 0; the new group row has no divisions nor connections.
    EXPECT_EQ(filas("tipos2", kT), V({"1|0|X|MAT|ING"}));
    EXPECT_EQ(filas("tipgrup2", kTG), V({"8|4|A|MESO1A|X|F|MAT|ING||"}));
    EXPECT_EQ(vorazo::tipos::UltimoNTipGrup, 8);

    ASSERT_TRUE(t.TrasladarArriba(fila(8), responde(4)));
    EXPECT_EQ(filas("tipos2", kT), V({"1|4|X|MAT|ING"}));
    EXPECT_EQ(filas("tipgrup2", kTG), V{});
}

TEST_F(MoverTest, DevolverParteDeUnaFilaLaConserva) {
    anade("tipos2", {subtipo(1, 0, {"MAT"})});
    anade("tipgrup2", {tipgrup(2, 5, "A", {"MAT"})});
    Traslados t(*logica);
    ASSERT_TRUE(t.TrasladarArriba(fila(2), responde(2)));
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM"}), V({"2|3"}));
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"1|2"}));
}

// A type of three subtypes with 5, 3 and 4 students (in N order), 6 to move.
TEST_F(MoverTest, TipoDeTresSubtiposRepartidoEnOrdenDeN) {
    struct Caso {
        const char* nombre;
        std::vector<Fila> grupoAntes;
        V grupoDespues;
    };
    const std::vector<Caso> casos = {
        {"filas nuevas", {}, {"21|5|A|X", "22|1|A|Y"}},
        {"filas que ya coinciden", {tipgrup(11, 10, "A", {"MAT"}, "X"), tipgrup(12, 20, "A", {"MAT"}, "Y")},
         {"11|15|A|X", "12|21|A|Y"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        dbase::emptyTable(dir, "tipos2");
        dbase::emptyTable(dir, "tipgrup2");
        // Other subtypes of the type key "K", and one of another type between them.
        auto a = subtipo(3, 5, {"MAT"}, "X"), b = subtipo(4, 3, {"MAT"}, "Y"), otro = subtipo(5, 9, {"ING"}),
             c3 = subtipo(6, 4, {"MAT"}, "Z");
        a["ASIGSCU"] = b["ASIGSCU"] = c3["ASIGSCU"] = std::string("K");
        otro["ASIGSCU"] = std::string("L");
        anade("tipos2", {c3, otro, b, a});  // stored out of N order
        anade("tipgrup2", c.grupoAntes);
        vorazo::tipos::UltimoNTipGrup = 20;
        std::vector<PeticionTraslado> vistas;
        ASSERT_TRUE(Traslados(*logica).TrasladarAbajo(cabecera(3), responde(6, "A", &vistas)));
        ASSERT_EQ(vistas.size(), 1u);
        EXPECT_EQ(vistas[0].titulo, "Trasladar Tipo a Grupo");
        EXPECT_EQ(vistas[0].numero, 12);
        EXPECT_EQ(vistas[0].descripcion, "K");
        EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"3|0", "4|2", "5|9", "6|4"}));
        EXPECT_EQ(filas("tipgrup2", {"N", "NALUM", "GRUPO", "OPCION"}), c.grupoDespues);
    }
}

// A subtype moved into group "A", where row 9 holds option X, not repeating,
// MAT and ING in slots 1 and 2: added to row 9, or a new row 10.
TEST_F(MoverTest, CoincidenciaConFilaDelGrupo) {
    struct Caso {
        const char* nombre;
        V asigs;
        std::string opcion;
        bool repite;
        std::string grupo;
        V grupoDespues;  // N|NALUM|GRUPO
    };
    const std::vector<Caso> casos = {
        {"mismas, otro orden y otra caja", {"", "ing", "", "Mat"}, "X", false, "A", {"9|12|A"}},
        {"otra opción", {"MAT", "ING"}, "Y", false, "A", {"9|10|A", "10|2|A"}},
        {"opción en minúscula", {"MAT", "ING"}, "x", false, "A", {"9|10|A", "10|2|A"}},
        {"repite", {"MAT", "ING"}, "X", true, "A", {"9|10|A", "10|2|A"}},
        {"otro grupo", {"MAT", "ING"}, "X", false, "B", {"9|10|A", "10|2|B"}},
        {"grupo en minúscula", {"MAT", "ING"}, "X", false, "a", {"9|10|A", "10|2|a"}},
        {"una asignatura menos", {"MAT"}, "X", false, "A", {"9|10|A", "10|2|A"}},
        {"otra asignatura", {"MAT", "FRA"}, "X", false, "A", {"9|10|A", "10|2|A"}},
        {"una más", {"MAT", "ING", "FRA"}, "X", false, "A", {"9|10|A", "10|2|A"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        dbase::emptyTable(dir, "tipos2");
        dbase::emptyTable(dir, "tipgrup2");
        anade("tipos2", {subtipo(1, 3, c.asigs, c.opcion, c.repite)});
        anade("tipgrup2", {tipgrup(9, 10, "A", {"MAT", "ING"}, "X")});
        vorazo::tipos::UltimoNTipGrup = 9;
        ASSERT_TRUE(Traslados(*logica).TrasladarAbajo(fila(1), responde(2, c.grupo)));
        EXPECT_EQ(filas("tipgrup2", {"N", "NALUM", "GRUPO"}), c.grupoDespues);
        EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"1|1"}));
    }
}

TEST_F(MoverTest, DeVueltaSeUneAlSubtipoConLasMismasAsignaturasEnOtrasCasillas) {
    anade("tipos2", {subtipo(1, 2, {"MAT", "ING"}), subtipo(2, 1, {"MAT"})});
    anade("tipgrup2", {tipgrup(5, 3, "A", {"", "", "ING", "", "MAT"})});
    ASSERT_TRUE(Traslados(*logica).TrasladarArriba(fila(5), responde(3)));
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"1|5", "2|1"}));
    EXPECT_EQ(filas("tipgrup2", {"N"}), V{});
}

// A new subtype takes only the subjects the course's students take, each in
// its own slot, and the display keys run for it.
TEST_F(MoverTest, SubtipoNuevoDeVueltaConLasAsignaturasDeLosAlumnos) {
    anade("alum", {alum("Ana", {"ING", "MAT"})});
    anade("asigcur", {{{"TNC", std::string("MESO1")}, {"ASIG", std::string("MAT")}, {"TIPO", 1}, {"CUENTA", true}},
                      {{"TNC", std::string("MESO1")}, {"ASIG", std::string("ING")}, {"TIPO", 1}, {"CUENTA", true}}});
    anade("tipgrup2", {tipgrup(5, 3, "A", {"", "MAT", "", "XXX"}, "B", true)});
    logica->CalcularCadenasTipos();
    vorazo::tipos::UltimoNTipos = 4;
    ASSERT_TRUE(Traslados(*logica).TrasladarArriba(fila(5), responde(2)));
    EXPECT_EQ(filas("tipos2", {"N", "NALUM", "TNC", "OPCION", "REPITE", "ASIG1", "ASIG2", "ASIG4"}),
              V({"5|2|MESO1|B|T||MAT|"}));
    // Both of Ana's subjects are common, so the description shows none.
    EXPECT_EQ(filas("tipos2", {"ASIGS"}), V({"SubTp: Op:B Rep:SI--"}));
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM"}), V({"5|1"}));
}

TEST_F(MoverTest, GrupoEnteroDeVueltaBorraLasFilasVaciasDeTodaLaTabla) {
    anade("tipos2", {subtipo(1, 0, {"MAT"}), subtipo(2, 0, {"ING"})});
    anade("tipgrup2", {tipgrup(3, 2, "A", {"MAT"}), tipgrup(4, 0, "B", {"MAT"}), tipgrup(5, 3, "A", {"ING"}),
                       tipgrup(6, 4, "B", {"ING"})});
    std::vector<PeticionTraslado> vistas;
    ASSERT_TRUE(Traslados(*logica).TrasladarArriba(cabecera(3), responde(5, "", &vistas)));
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, "Trasladar Grupo a Tipos");
    EXPECT_EQ(vistas[0].numero, 5);
    EXPECT_EQ(vistas[0].descripcion, "Grupo: A");
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM"}), V({"6|4"}));
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"1|2", "2|3"}));
}

TEST_F(MoverTest, GrupoVacioConfirmadoDaFilasSinGrupo) {
    anade("tipos2", {subtipo(1, 3, {"MAT"})});
    ASSERT_TRUE(Traslados(*logica).TrasladarAbajo(fila(1), responde(3, "")));
    EXPECT_EQ(filas("tipgrup2", {"NALUM", "GRUPO", "TNCG"}), V({"3||MESO1"}));
}

TEST_F(MoverTest, LoQueElDialogoMuestra) {
    anade("tipos2", {subtipo(1, 4, {"MAT"})});
    {
        dbase::Cursor c(dir, "tipos2");
        c.first();
        c.edit();
        c.setString("ASIGS", "SubTp: Op:  Rep:NO--MAT  ");
        c.post();
    }
    auto g = tipgrup(2, 3, "A", {"MAT"});
    g["ASIGSDCM"] = std::string("Op:  Rep:NO--MAT .a:  ");
    anade("tipgrup2", {g});
    Traslados t(*logica);
    const auto abajo = t.PreparaAbajo(fila(1));
    ASSERT_TRUE(abajo);
    EXPECT_EQ(abajo->modo, 1);
    EXPECT_EQ(abajo->titulo, "Trasladar SubTipo a Grupo");
    EXPECT_EQ(abajo->numero, 4);
    EXPECT_EQ(abajo->descripcion, "SubTp: Op:  Rep:NO--MAT");
    const auto arriba = t.PreparaArriba(fila(2));
    ASSERT_TRUE(arriba);
    EXPECT_EQ(arriba->modo, 2);
    EXPECT_EQ(arriba->titulo, "Trasladar grupo->tipos");
    EXPECT_EQ(arriba->numero, 3);
    EXPECT_EQ(arriba->descripcion, "Op:  Rep:NO--MAT .a:  ");
}

// Cancel, no current line, a row gone since the view was drawn, or a number
// outside what is offered: nothing changes and no dialog for a missing row.
TEST_F(MoverTest, SinCambiosCuandoNoHayNadaQueMover) {
    anade("tipos2", {subtipo(1, 4, {"MAT"})});
    anade("tipgrup2", {tipgrup(2, 3, "A", {"MAT"})});
    Traslados t(*logica);
    int preguntas = 0;
    auto cancela = [&](const PeticionTraslado&) -> std::optional<RespuestaTraslado> {
        ++preguntas;
        return std::nullopt;
    };
    EXPECT_FALSE(t.TrasladarAbajo(fila(1), cancela));
    EXPECT_FALSE(t.TrasladarArriba(fila(2), cancela));
    EXPECT_EQ(preguntas, 2);
    EXPECT_FALSE(t.TrasladarAbajo(std::nullopt, cancela));
    EXPECT_FALSE(t.TrasladarAbajo(fila(99), cancela));
    EXPECT_FALSE(t.TrasladarArriba(cabecera(99), cancela));
    EXPECT_EQ(preguntas, 2);
    EXPECT_FALSE(t.TrasladarAbajo(fila(1), responde(5)));
    EXPECT_FALSE(t.TrasladarArriba(fila(2), responde(0)));
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"1|4"}));
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM"}), V({"2|3"}));
}

// A count that NALUM cannot hold stops the move before anything is written.
TEST_F(MoverTest, UnaCuentaQueNoCabeNoQuitaAlumnosDelOrigen) {
    anade("tipos2", {subtipo(1, 10, {"MAT"})});
    anade("tipgrup2", {tipgrup(2, 32760, "A", {"MAT"})});
    EXPECT_THROW(Traslados(*logica).TrasladarAbajo(fila(1), responde(10, "A")), dbase::Error);
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), V({"1|10"}));
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM"}), V({"2|32760"}));
}

// New rows take the counter + 1, passing over every number a row of the
// working copy or of its master holds, whoever made that row.
TEST_F(MoverTest, LosNumerosNuevosNoChocanConFilasDeCopiasNiMaestras) {
    anade("tipos2", {subtipo(10000, 0, {"ING"})});   // made by the classification
    anade("tipos", {subtipo(3, 0, {"FRA"})});        // a master row of another course, same number
    anade("tipgrup2", {tipgrup(4, 6, "A", {"MAT"}), tipgrup(5, 1, "A", {"FRA"})});
    anade("tipgrup", {tipgrup(6, 1, "C", {"MAT"})});
    vorazo::tipos::UltimoNTipos = 2;
    vorazo::tipos::UltimoNTipGrup = 3;
    Traslados t(*logica);
    // Back to the subtypes: MAT matches no subtype, so a new one.
    ASSERT_TRUE(t.TrasladarArriba(fila(4), responde(2)));
    EXPECT_EQ(filas("tipos2", {"N"}), V({"4", "10000"}));
    EXPECT_EQ(vorazo::tipos::UltimoNTipos, 4);
    // Into group B: a new group row passes over 4, 5 (working) and 6 (master).
    ASSERT_TRUE(t.TrasladarAbajo(fila(4), responde(1, "B")));
    EXPECT_EQ(filas("tipgrup2", {"N", "GRUPO"}), V({"4|A", "5|A", "7|B"}));
    EXPECT_EQ(vorazo::tipos::UltimoNTipGrup, 7);
}

// Over any sequence of moves, with numbers in and out of range, the
// students of the course in TIPOS2 and TIPGRUP2 stay the same in number, and
// every working row keeps a number of its own.
TEST_F(MoverTest, NingunaSecuenciaDeTrasladosCreaNiPierdeAlumnos) {
    anade("alum", {alum("Ana", {"MAT", "ING"}), alum("Blas", {"MAT", "FRA"}), alum("Cris", {"MAT", "ING"}, "B")});
    anade("asigcur", {{{"TNC", std::string("MESO1")}, {"ASIG", std::string("MAT")}, {"TIPO", 2}, {"CUENTA", true}},
                      {{"TNC", std::string("MESO1")}, {"ASIG", std::string("ING")}, {"TIPO", 1}, {"CUENTA", true}},
                      {{"TNC", std::string("MESO1")}, {"ASIG", std::string("FRA")}, {"TIPO", 1}, {"CUENTA", true}}});
    const long long alumnos = 4 + 3 + 5 + 2 + 6;
    const std::vector<std::string> grupos = {"A", "B", "", "a"};
    for (unsigned semilla : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(semilla);
        dbase::emptyTable(dir, "tipos2");
        dbase::emptyTable(dir, "tipgrup2");
        anade("tipos2", {subtipo(1, 4, {"MAT", "ING"}), subtipo(2, 3, {"MAT", "FRA"}), subtipo(3, 5, {"ING", "MAT"}, "B")});
        anade("tipgrup2", {tipgrup(4, 2, "A", {"MAT", "ING"}), tipgrup(5, 6, "B", {"FRA", "MAT"})});
        vorazo::tipos::UltimoNTipos = 3;
        vorazo::tipos::UltimoNTipGrup = 5;
        logica->CalcularCadenasTipos();
        ASSERT_EQ(alumnosEnCopias(), alumnos);
        std::mt19937 azar(semilla);
        int movidos = 0;
        for (int paso = 0; paso < 60; ++paso) {
            const bool abajo = azar() % 2 == 0;
            const auto ns = filas(abajo ? "tipos2" : "tipgrup2", {"N"});
            if (ns.empty()) continue;
            const int n = std::stoi(ns[azar() % ns.size()]);
            const LineaVista linea = azar() % 3 == 0 ? cabecera(n) : fila(n);
            const int numero = static_cast<int>(azar() % 9) - 1;
            Traslados t(*logica);
            const auto r = responde(numero, grupos[azar() % grupos.size()]);
            if (abajo) {
                movidos += t.TrasladarAbajo(linea, r);
                t.RecalculaAbajo(std::nullopt);
            } else {
                movidos += t.TrasladarArriba(linea, r);
                t.RecalculaArriba(std::nullopt);
            }
            ASSERT_EQ(alumnosEnCopias(), alumnos) << "paso " << paso;
            for (const char* tabla : {"tipos2", "tipgrup2"}) {
                const auto todos = filas(tabla, {"N"});
                ASSERT_EQ(std::set<std::string>(todos.begin(), todos.end()).size(), todos.size()) << tabla;
            }
        }
        EXPECT_GT(movidos, 15);  // the sequence did move students
    }
}

}  // namespace
}  // namespace prueba_traslados
