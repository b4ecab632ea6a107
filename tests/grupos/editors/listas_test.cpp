// Course list, students and plain lists, run without windows.
#include "carpeta_prueba.h"

#include "grupos/editors/alumnos_logica.h"
#include "grupos/editors/cursos_logica.h"
#include "grupos/editors/listas_logica.h"
#include "widgets/eventos_tabla.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using prueba::CarpetaDatos;
using vorazo::editores::LogicaAlumnos;
using vorazo::editores::LogicaCursos;
using vorazo::editores::LogicaLista;
using V = std::vector<std::string>;

class EditorCursos : public CarpetaDatos {
protected:
    void SetUp() override {
        CarpetaDatos::SetUp();
        anade("cursos", {{{"N", 9}, {"ABREV", "2B"}, {"TURNO", "M"}, {"NIVEL", "BACH"}, {"CURSO", "2"}, {"TNC", "x"}},
                         {{"N", 1}, {"ABREV", "1E"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "1"}},
                         {{"N", 1}, {"ABREV", "1B"}, {"TURNO", "T"}, {"NIVEL", "BACH"}, {"CURSO", "1"}}});
    }
};

TEST_F(EditorCursos, AbrirComponeTNCYQuedaEnLaPrimeraFila) {
    LogicaCursos l(dir, estado);
    l.abre();
    // Parts joined without filling: MESO1, not "MESO  1  ".
    EXPECT_EQ(columna("cursos", "TNC", "N"), (V{"TBACH1", "MESO1", "MBACH2"}));
    EXPECT_EQ(l.tabla().getString("ABREV"), "1B");  // on N, first row
    EXPECT_EQ(l.tabla().tag(), "N");
}

// Passing through the list without touching it keeps the selected course.
TEST_F(EditorCursos, AbreEnElCursoSeleccionadoYCerrarSinTocarloLoConserva) {
    const struct {
        const char* seleccionado;
        const char* fila;  // ABREV of the row the list opens on
    } casos[] = {
        {"MESO1", "1E"},
        {"MBACH2", "2B"},  // its TNC on disk was another: matched as recomposed
        {"", "1B"},        // no course selected: the first row
        {"MESO4", "1B"},   // not in this folder: the first row
        {"meso1", "1B"},   // keys compare exactly
    };
    for (const auto& c : casos) {
        estado.TNCSel = c.seleccionado;
        LogicaCursos l(dir, estado);
        l.abre();
        EXPECT_EQ(l.tabla().getString("ABREV"), c.fila) << c.seleccionado;
        EXPECT_EQ(l.tabla().tag(), "N");
        l.cierra();
        if (c.fila != std::string("1B")) {
            EXPECT_EQ(estado.TNCSel, c.seleccionado);
        }
    }
}

TEST_F(EditorCursos, SeleccionAlCerrarEsLaFilaBajoElCursorYSoloLaPrimeraVez) {
    estado.TNCSel = "ANTES";
    {
        LogicaCursos l(dir, estado);
        l.abre();
        EXPECT_EQ(l.tituloActivacion(), "Cursos [" + dir.string() + "] ANTES");
        l.tabla().next();
        EXPECT_EQ(l.tituloFila(), "Cursos [" + dir.string() + "] MESO1");
        EXPECT_EQ(estado.TNCSel, "ANTES");  // moving the cursor selects nothing yet
        l.cierra();
        EXPECT_EQ(estado.TurnoSel, "M");
        EXPECT_EQ(estado.NivelSel, "ESO");
        EXPECT_EQ(estado.CursoSel, "1");
        EXPECT_EQ(estado.TNCSel, "MESO1");
        // The step machine closes the window again: the first selection stays.
        l.tabla().first();
        l.cierra();
        EXPECT_EQ(estado.TNCSel, "MESO1");
    }
}

TEST_F(EditorCursos, ListaVaciaDejaSinCurso) {
    dbase::emptyTable(dir, "cursos");
    estado.TurnoSel = estado.NivelSel = estado.CursoSel = estado.TNCSel = "z";
    LogicaCursos l(dir, estado);
    l.abre();
    l.cierra();
    EXPECT_EQ(estado.TurnoSel + estado.NivelSel + estado.CursoSel + estado.TNCSel, "");
}

TEST_F(EditorCursos, LineaNuevaTomaNGuardadoYSuTNCAlGrabar) {
    LogicaCursos l(dir, estado);
    l.abre();
    estado.NGuardado = 2;
    // The line menu reaches the handlers through the table alone.
    widgets::nuevaFila(l.tabla());
    l.tabla().setString("TURNO", "N");
    l.tabla().setString("NIVEL", "FP");
    l.tabla().setString("CURSO", "3");
    widgets::grabaFila(l.tabla());
    EXPECT_EQ(l.tabla().getInt("N"), 2);
    EXPECT_EQ(l.tabla().getString("TNC"), "NFP3");
    // An edit of a part recomposes the key when posted.
    l.tabla().edit();
    l.tabla().setString("CURSO", "4");
    widgets::grabaFila(l.tabla());
    EXPECT_EQ(l.tabla().getString("TNC"), "NFP4");
}

class EditorAlumnos : public CarpetaDatos {
protected:
    void SetUp() override {
        CarpetaDatos::SetUp();
        auto a = alumno("Zoe", "MESO1", {"MAT", "LEN"});
        a["GRUPO"] = "A";
        a["DIV1"] = "1";
        a["DIV2"] = "2";
        a["OPCION"] = "X";
        a["REPITE"] = true;
        auto b = alumno("Ana", "MESO1", {"mat", "FRA"}, true);
        auto c = alumno("Luis", "MESO1", {"LEN", "", "MAT"});
        auto otro = alumno("Bea", "MESO2", {"MAT"});
        otro["N"] = 77;
        anade("alum", {a, b, c, otro});
        estado.TNCSel = "MESO1";
    }
    std::vector<bool> anulados() { return columnaBool("alum", "ANULAR", "N", {{"TNC", std::string("MESO1")}}); }
};

TEST_F(EditorAlumnos, AbrirNumeraPorNombreSoloLosDelCurso) {
    LogicaAlumnos l(dir, estado);
    l.abre();
    EXPECT_EQ(l.titulo(), "Alumnos de [" + dir.string() + "] MESO1");
    EXPECT_EQ(columna("alum", "NOMBRE", "N", {{"TNC", std::string("MESO1")}}), (V{"Ana", "Luis", "Zoe"}));
    EXPECT_EQ(columna("alum", "N", "N", {{"TNC", std::string("MESO1")}}), (V{"1", "2", "3"}));
    EXPECT_EQ(columna("alum", "N", "N", {{"TNC", std::string("MESO2")}}), (V{"77"}));
    EXPECT_EQ(l.tabla().recordCount(), 3u);
}

// A student table whose last rows were cut off (its header still counts
// four) opens to be read: the whole rows of the course in name order, the
// engine's reason given back, and the file left as it was.
TEST_F(EditorAlumnos, TablaCortadaSeMuestraSinTocarLaEnOrdenDeNombre) {
    const auto dbf = dbase::findFile(dir, "ALUM.DBF");
    ASSERT_TRUE(dbf);
    unsigned char cabecera[12];
    {
        std::ifstream f(*dbf, std::ios::binary);
        ASSERT_TRUE(f.read(reinterpret_cast<char*>(cabecera), sizeof cabecera));
    }
    ASSERT_EQ(cabecera[4], 4);  // Zoe, Ana, Luis, Bea
    const std::uintmax_t largoCabecera = cabecera[8] | (cabecera[9] << 8);
    const std::uintmax_t largoFila = cabecera[10] | (cabecera[11] << 8);
    // Zoe and Ana whole, Luis half written, Bea gone.
    std::filesystem::resize_file(*dbf, largoCabecera + 2 * largoFila + largoFila / 2);
    std::string antes;
    {
        std::ifstream f(*dbf, std::ios::binary);
        antes.assign(std::istreambuf_iterator<char>(f), {});
    }

    {
        LogicaAlumnos l(dir, estado);
        const std::string motivo = l.abre();
        EXPECT_NE(motivo.find("declara 4 filas y solo tiene 2 completas"), std::string::npos) << motivo;
        EXPECT_TRUE(l.tabla().readOnly());
        V nombres;
        for (l.tabla().first(); !l.tabla().isEmpty() && !l.tabla().eof(); l.tabla().next())
            nombres.push_back(l.tabla().getString("NOMBRE"));
        EXPECT_EQ(nombres, (V{"Ana", "Zoe"}));
    }
    std::ifstream f(*dbf, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), antes);
}

TEST_F(EditorAlumnos, AnularConAsignaturaComparaExactamente) {
    LogicaAlumnos l(dir, estado);
    l.abre();
    struct Caso {
        std::string asig;
        std::vector<bool> esperado;  // ANULAR of Ana, Luis, Zoe, one action after the other
    };
    for (const Caso& caso : {Caso{"", {true, false, false}}, Caso{"Mat", {true, false, false}},
                             Caso{"MAT ", {true, false, false}}, Caso{"LEN", {true, true, true}}}) {
        l.anularConAsignatura(caso.asig);
        EXPECT_EQ(anulados(), caso.esperado) << "'" << caso.asig << "'";
    }
    // The other course is never touched.
    EXPECT_EQ(columna("alum", "ANULAR", "N", {{"TNC", std::string("MESO2")}}).size(), 1u);
}

TEST_F(EditorAlumnos, InvertirDosVecesYLimpiarAnular) {
    LogicaAlumnos l(dir, estado);
    l.abre();
    ASSERT_EQ(anulados(), (std::vector<bool>{true, false, false}));  // Ana, Luis, Zoe
    l.invertirAnular();
    EXPECT_EQ(anulados(), (std::vector<bool>{false, true, true}));
    l.invertirAnular();
    EXPECT_EQ(anulados(), (std::vector<bool>{true, false, false}));
    l.limpiarAnular();
    dbase::Cursor c(dir, "alum", dbase::OpenMode::ReadOnly);
    for (c.first(); !c.eof(); c.next()) EXPECT_FALSE(c.getBool("ANULAR"));
    EXPECT_EQ(l.tabla().position(), 0u);
}

TEST_F(EditorAlumnos, LimpiarGruposYDivisionesNoTocaLoDemas) {
    LogicaAlumnos l(dir, estado);
    l.abre();
    l.limpiarGruposYDivisiones();
    dbase::Cursor c(dir, "alum", dbase::OpenMode::ReadOnly);
    c.setFilter({{"NOMBRE", std::string("Zoe")}});
    ASSERT_FALSE(c.isEmpty());
    EXPECT_EQ(c.getString("GRUPO"), "");
    EXPECT_EQ(c.getString("DIV1") + c.getString("DIV2"), "");
    EXPECT_EQ(c.getString("ASIG1"), "MAT");
    EXPECT_EQ(c.getString("ASIG2"), "LEN");
    EXPECT_EQ(c.getString("OPCION"), "X");
    EXPECT_TRUE(c.getBool("REPITE"));
    EXPECT_FALSE(c.getBool("ANULAR"));
}

TEST_F(EditorAlumnos, TitulosOrdenanSoloConIndiceYElRojoSigueAlOrden) {
    vorazo::AnadeIndicesAlum(dir);
    LogicaAlumnos l(dir, estado);
    l.abre();
    EXPECT_TRUE(l.tituloRojo("N"));
    EXPECT_FALSE(l.ordenaPorCampo("REPITE"));
    EXPECT_FALSE(l.ordenaPorCampo("ASIG1"));
    EXPECT_TRUE(l.tituloRojo("N"));
    EXPECT_FALSE(l.tituloRojo("REPITE"));
    EXPECT_TRUE(l.ordenaPorCampo("NOMBRE"));
    EXPECT_TRUE(l.tituloRojo("nombre"));
    EXPECT_FALSE(l.tituloRojo("N"));
    EXPECT_TRUE(l.ordenaPorCampo("GRUPO"));
    EXPECT_EQ(l.tabla().getString("NOMBRE"), "Ana");  // empty group first
}

TEST_F(EditorAlumnos, AlumnoInsertadoEsDelCursoConElNumeroGuardado) {
    LogicaAlumnos l(dir, estado);
    l.abre();
    estado.NGuardado = 2;
    widgets::nuevaFila(l.tabla());
    l.tabla().setString("NOMBRE", "Nuevo");
    widgets::grabaFila(l.tabla());
    EXPECT_EQ(l.tabla().getString("TNC"), "MESO1");
    EXPECT_EQ(l.tabla().getInt("N"), 2);
    EXPECT_EQ(l.tabla().recordCount(), 4u);
}

class EditorListas : public CarpetaDatos {};

// Opening a numbered list renumbers it 1.. in code (ABREV) order.
TEST_F(EditorListas, AbrirRenumeraPorCodigo) {
    struct Caso {
        std::string tabla;  // as the window names it
        std::vector<prueba::Fila> filas;
        V porN, n;  // ABREV and N in N order after opening
    };
    const std::vector<Caso> casos = {
        {"cursos",
         {{{"N", 9}, {"ABREV", "2B"}, {"TURNO", "M"}, {"NIVEL", "BACH"}, {"CURSO", "2"}},
          {{"N", 1}, {"ABREV", "1E"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "1"}},
          {{"N", 1}, {"ABREV", "1B"}, {"TURNO", "T"}, {"NIVEL", "BACH"}, {"CURSO", "1"}}},
         {"1B", "1E", "2B"},
         {"1", "2", "3"}},
        {"NomAsg", {{{"N", 5}, {"ABREV", "MAT"}}, {{"N", 5}, {"ABREV", "FRA"}}, {{"ABREV", "BIO"}}},
         {"BIO", "FRA", "MAT"}, {"1", "2", "3"}},
        {"prof", {{{"N", 1}, {"ABREV", "ZZ"}}, {{"N", 2}, {"ABREV", "AA"}}}, {"AA", "ZZ"}, {"1", "2"}},
        {"aulas", {{{"N", 1}, {"ABREV", "B2"}}, {{"N", 2}, {"ABREV", "A1"}}}, {"A1", "B2"}, {"1", "2"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tabla);
        anade(caso.tabla, caso.filas);
        // The course list has its own logic (it also composes TNC); the others share one.
        std::unique_ptr<LogicaCursos> cursos;
        std::unique_ptr<LogicaLista> lista;
        if (caso.tabla == "cursos") {
            cursos = std::make_unique<LogicaCursos>(dir, estado);
            cursos->abre();
        } else {
            lista = std::make_unique<LogicaLista>(dir, caso.tabla, estado);
            lista->abre();
        }
        EXPECT_EQ(columna(caso.tabla, "ABREV", "N"), caso.porN);
        EXPECT_EQ(columna(caso.tabla, "N", "N"), caso.n);
    }
}

TEST_F(EditorListas, LineaInsertadaTomaNGuardado) {
    anade("nomasg", {{{"N", 5}, {"ABREV", "MAT"}}, {{"N", 5}, {"ABREV", "FRA"}}, {{"ABREV", "BIO"}}});
    LogicaLista l(dir, "NomAsg", estado);
    l.abre();  // BIO 1, FRA 2, MAT 3
    // Inserted at line 2: it takes 2, and the old line 2 keeps it too.
    estado.NGuardado = 2;
    widgets::nuevaFila(l.tabla());
    l.tabla().setString("ABREV", "ING");
    widgets::grabaFila(l.tabla());
    EXPECT_EQ(columna("nomasg", "N", "N"), (V{"1", "2", "2", "3"}));
}
