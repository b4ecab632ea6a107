// Working copies: the load (renumbering) and the merge back into the masters.
#include "carpeta_tipos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace prueba_tipos;
using vorazo::tipos::UltimoNTipGrup;
using vorazo::tipos::UltimoNTipos;

class Copias : public CarpetaTipos {
protected:
    const V camposTipos{"N", "NALUM", "TNC", "OPCION", "REPITE", "ASIG1", "ASIG2"};
    const V camposTipGrup{"N", "NALUM", "TNC", "TNCG", "GRUPO", "ASIG1", "DIV1", "CON1"};

    // Two courses in both masters, mixed in record order.
    void dosCursos() {
        anade("tipos", {subtipo(50, 4, {"MAT", "LAT"}, "A", false, "MESO2"), subtipo(7, 3, {"MAT"}, "B", true),
                        subtipo(9, 2, {"GRI"}, "", false, "MESO2"), subtipo(10000, 5, {"FRA"})});
        anade("tipgrup", {tipgrup(3, 1, "A", {"MAT"}, {"a"}, {"1"}, "", false, "MESO2"),
                          tipgrup(4, 2, "B", {"MAT"}, {"b"}, {"2"}, "B", true),
                          tipgrup(8, 6, "A", {"FRA"}, {"c"}, {""})});
    }
    void edita(const std::string& tabla, int n, const std::string& campo, int valor) {
        dbase::Cursor c(dir, tabla);
        c.setTag("N");
        ASSERT_TRUE(c.findKey(static_cast<double>(n)));
        c.edit();
        c.setInt(campo, valor);
        c.post();
    }
    // Both courses loaded for MESO1 (the masters as they were then kept),
    // then a working subtype deleted and a group subtype's count changed.
    void cargaConDosCambios(LogicaTipos& l, V& tiposAntes, V& tipGrupAntes) {
        dosCursos();
        ASSERT_TRUE(l.CargarTiposCurso());
        tiposAntes = filas("tipos", camposTipos);
        tipGrupAntes = filas("tipgrup", camposTipGrup);
        borra("tipos2", 1);
        edita("tipgrup2", 5, "NALUM", 9);
    }
    // The bytes of a file of the folder.
    std::string bytes(const char* fichero) {
        std::ifstream in(*dbase::findFile(dir, fichero), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void borra(const std::string& tabla, int n) {
        dbase::Cursor c(dir, tabla);
        c.setTag("N");
        ASSERT_TRUE(c.findKey(static_cast<double>(n)));
        c.remove();
    }
};

TEST_F(Copias, CargaRenumeraYCopiaElCurso) {
    dosCursos();
    anade("conex", {{{"TNC", std::string("MESO2")}, {"CON", std::string("9")}}});
    LogicaTipos l(dir, estado, dialogos);
    ASSERT_TRUE(l.CargarTiposCurso());
    // TNC order, ties in record order; one running number for both masters.
    EXPECT_EQ(filas("tipos", camposTipos), (V{"3|4|MESO2|A|F|MAT|LAT", "1|3|MESO1|B|T|MAT|", "4|2|MESO2||F|GRI|",
                                               "2|5|MESO1||F|FRA|"}));
    EXPECT_EQ(filas("tipgrup", camposTipGrup), (V{"7|1|MESO2|MESO2A|A|MAT|a|1", "5|2|MESO1|MESO1B|B|MAT|b|2",
                                                   "6|6|MESO1|MESO1A|A|FRA|c|"}));
    EXPECT_EQ(filas("tipos2", camposTipos), (V{"1|3|MESO1|B|T|MAT|", "2|5|MESO1||F|FRA|"}));
    EXPECT_EQ(filas("tipgrup2", camposTipGrup), (V{"5|2|MESO1|MESO1B|B|MAT|b|2", "6|6|MESO1|MESO1A|A|FRA|c|"}));
    EXPECT_EQ(filas("tipos2", {"SELEC"}), (V{"F", "F"}));
    EXPECT_TRUE(filas("conex", {"CON"}).empty());
    EXPECT_EQ(UltimoNTipos, 4);
    EXPECT_EQ(UltimoNTipGrup, 7);
}

TEST_F(Copias, GuardarRefrescaBorraYAnadeSoloElCurso) {
    dosCursos();
    LogicaTipos l(dir, estado, dialogos);
    ASSERT_TRUE(l.CargarTiposCurso());
    const V otrosTipos{"3|4|MESO2|A|F|MAT|LAT", "4|2|MESO2||F|GRI|"};
    edita("tipos2", 1, "NALUM", 1);  // refreshed
    borra("tipos2", 2);              // deleted from the master
    anade("tipos2", {subtipo(10000, 2, {"MAT"}, "B", true)});
    edita("tipgrup2", 6, "NALUM", 0);
    const int nuevo = l.SiguienteNTipGrup();
    EXPECT_EQ(nuevo, 8);
    anade("tipgrup2", {tipgrup(nuevo, 2, "C", {"MAT"}, {}, {}, "B", true)});
    l.Cerrar();
    EXPECT_TRUE(dialogos.errores.empty());
    EXPECT_EQ(filas("tipos", camposTipos),
              (V{"3|4|MESO2|A|F|MAT|LAT", "1|1|MESO1|B|T|MAT|", "4|2|MESO2||F|GRI|", "10000|2|MESO1|B|T|MAT|"}));
    EXPECT_EQ(filas("tipgrup", camposTipGrup), (V{"7|1|MESO2|MESO2A|A|MAT|a|1", "5|2|MESO1|MESO1B|B|MAT|b|2",
                                                   "6|0|MESO1|MESO1A|A|FRA|c|", "8|2|MESO1|MESO1C|C|MAT||"}));

    // A second close with nothing changed leaves the files as they are.
    const std::string antes = bytes("tipos.dbf") + bytes("tipgrup.dbf");
    l.Cerrar();
    EXPECT_EQ(bytes("tipos.dbf") + bytes("tipgrup.dbf"), antes);

    // The next opening renumbers all of them again; the other course's rows keep every value.
    LogicaTipos otra(dir, estado, dialogos);
    ASSERT_TRUE(otra.CargarTiposCurso());
    EXPECT_EQ(filas("tipos", camposTipos),
              (V{"3|4|MESO2|A|F|MAT|LAT", "1|1|MESO1|B|T|MAT|", "4|2|MESO2||F|GRI|", "2|2|MESO1|B|T|MAT|"}));
    EXPECT_EQ(filas("tipos", camposTipos)[0], otrosTipos[0]);
}

TEST_F(Copias, MaestrasVaciasYNumerosNuevos) {
    LogicaTipos l(dir, estado, dialogos);
    ASSERT_TRUE(l.CargarTiposCurso());
    EXPECT_EQ(UltimoNTipos, 0);
    EXPECT_EQ(UltimoNTipGrup, 0);
    EXPECT_TRUE(filas("tipos2", {"N"}).empty());
    EXPECT_EQ(l.SiguienteNTipos(), 1);
    // A number that a working row holds is passed over.
    anade("tipos2", {subtipo(2, 1, {"MAT"})});
    EXPECT_EQ(l.SiguienteNTipos(), 3);
    EXPECT_EQ(UltimoNTipos, 3);
}

// Rows that reach a master after the load (a merge, another program) hold
// numbers too: no new working row takes one of them, whoever numbers it.
TEST_F(Copias, LosNumerosNuevosNoChocanConLasMaestras) {
    LogicaTipos l(dir, estado, dialogos);
    ASSERT_TRUE(l.CargarTiposCurso());
    ASSERT_EQ(UltimoNTipos, 0);
    ASSERT_EQ(UltimoNTipGrup, 0);
    anade("tipos", {subtipo(1, 1, {"X"}, "", false, "AOTRO"), subtipo(10000, 1, {"X"}, "", false, "AOTRO")});
    anade("tipgrup", {tipgrup(1, 1, "A", {"X"}, {}, {}, "", false, "AOTRO")});
    EXPECT_EQ(l.SiguienteNTipos(), 2);     // moves and the subtype editor
    EXPECT_EQ(l.SiguienteNTipGrup(), 2);
    EXPECT_EQ(l.NuevoNTipos(), 2);         // a row appended through the window's table
    anade("alum", {alum("a", {"MAT"})});
    l.ClasificarAlumnos();                 // from 10000 up
    EXPECT_EQ(filas("tipos2", {"N"}), (V{"10001"}));
}

TEST_F(Copias, DiezMilFilasNoChocanConLosTiposNuevos) {
    std::vector<Fila> muchas;
    for (int i = 0; i < 10050; ++i) muchas.push_back(subtipo(i + 1, 1, {"X"}, "", false, "AOTRO"));
    anade("tipos", muchas);
    anade("alum", {alum("a", {"MAT"})});
    LogicaTipos l(dir, estado, dialogos);
    ASSERT_TRUE(l.CargarTiposCurso());
    ASSERT_EQ(UltimoNTipos, 10050);
    l.ClasificarAlumnos();
    EXPECT_EQ(filas("tipos2", {"N", "NALUM"}), (V{"10051|1"}));
    l.Cerrar();
    dbase::Cursor t(dir, "tipos", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(t.recordCount(), 10051u);
    t.setFilter({{"TNC", std::string("AOTRO")}});
    EXPECT_EQ(t.recordCount(), 10050u);
}

TEST_F(Copias, UnaTablaBloqueadaNoDejaNadaAMedias) {
    dosCursos();
    anade("tipos2", {subtipo(1, 1, {"VIEJA"}, "", false, "MESO2")});  // left by another course's step 5
    const V tiposAntes = filas("tipos", camposTipos);
    // Another program holds TIPGRUP.
    const int fd = ::open(dbase::findFile(dir, "tipgrup.dbf")->c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    LogicaTipos l(dir, estado, dialogos);
    EXPECT_FALSE(l.CargarTiposCurso());
    ::close(fd);
    ASSERT_EQ(dialogos.errores.size(), 1u);
    EXPECT_EQ(dialogos.errores[0].rfind("No se han podido cargar los tipos del curso MESO1: ", 0), 0u);
    EXPECT_EQ(filas("tipos", camposTipos), tiposAntes);
    EXPECT_TRUE(filas("tipos2", {"N"}).empty());
    // Nothing was loaded, so closing merges nothing.
    l.Cerrar();
    EXPECT_EQ(filas("tipos", camposTipos), tiposAntes);
    EXPECT_EQ(dialogos.errores.size(), 1u);
}

TEST_F(Copias, UnFalloAlEscribirDejaLasMaestrasComoEstaban) {
    LogicaTipos l(dir, estado, dialogos);
    V tiposAntes, tipGrupAntes;
    ASSERT_NO_FATAL_FAILURE(cargaConDosCambios(l, tiposAntes, tipGrupAntes));
    // The new TIPGRUP cannot be written (as on a full disk): TIPOS, already written, is not swapped in.
    const auto estorbo = dir / "tipgrup_nueva.dbf";
    std::filesystem::create_directories(estorbo / "x");
    EXPECT_FALSE(l.GuardarTiposCurso());
    ASSERT_EQ(dialogos.errores.size(), 1u);
    EXPECT_NE(dialogos.errores[0].find("TIPOS y TIPGRUP se han quedado como estaban"), std::string::npos);
    EXPECT_EQ(filas("tipos", camposTipos), tiposAntes);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrupAntes);
    EXPECT_FALSE(dbase::tableExists(dir, "tipos_nueva"));
    // Once the disk has room again the same merge goes through whole.
    std::filesystem::remove_all(estorbo);
    EXPECT_TRUE(l.GuardarTiposCurso());
    EXPECT_EQ(filas("tipos", camposTipos), (V{"3|4|MESO2|A|F|MAT|LAT", "4|2|MESO2||F|GRI|", "2|5|MESO1||F|FRA|"}));
    EXPECT_EQ(filas("tipgrup", {"N", "NALUM"}), (V{"7|1", "5|9", "6|6"}));
}

TEST_F(Copias, SiLaSegundaMaestraNoSePuedeSustituirLaPrimeraVuelveAtras) {
    LogicaTipos l(dir, estado, dialogos);
    V tiposAntes, tipGrupAntes;
    ASSERT_NO_FATAL_FAILURE(cargaConDosCambios(l, tiposAntes, tipGrupAntes));
    {
        // TIPGRUP is open elsewhere in the program while TIPOS has already been swapped.
        dbase::Cursor abierta(dir, "tipgrup", dbase::OpenMode::ReadOnly);
        EXPECT_FALSE(l.GuardarTiposCurso());
    }
    ASSERT_EQ(dialogos.errores.size(), 1u);
    EXPECT_EQ(filas("tipos", camposTipos), tiposAntes);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrupAntes);
    EXPECT_FALSE(dbase::tableExists(dir, "tipos_nueva"));
    EXPECT_FALSE(dbase::tableExists(dir, "tipos_vieja"));
    EXPECT_TRUE(l.GuardarTiposCurso());
    EXPECT_EQ(filas("tipos", {"N"}), (V{"3", "4", "2"}));
}

TEST_F(Copias, TrasElOrganizadorSoloSeRecargaSiHuboEjecucion) {
    dosCursos();
    anade("alum", {alum("a", {"FRA"}), alum("b", {"MAT"}, "B", true)});
    LogicaTipos l(dir, estado, dialogos);
    l.Abrir();
    edita("tipgrup2", 6, "NALUM", 0);  // a change made in step 5 since the load
    l.TrasOrganizar(false, std::nullopt);
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM"}), (V{"5|2", "6|0"}));
    // A run wrote the masters: the working copies follow them and the students get their groups.
    {
        dbase::Cursor g(dir, "tipgrup");
        g.setTag("N");
        ASSERT_TRUE(g.findKey(6.0));
        g.edit();
        g.setString("GRUPO", "C");
        g.setString("TNCG", "MESO1C");
        g.post();
    }
    l.TrasOrganizar(true, std::nullopt);
    EXPECT_EQ(filas("tipgrup2", {"N", "NALUM", "GRUPO"}), (V{"5|2|B", "6|6|C"}));
    EXPECT_EQ(filas("alum", {"NOMBRE", "GRUPO", "DIV1"}), (V{"a|C|c", "b|B|b"}));
}

TEST_F(Copias, AlAbrirLosAlumnosDesfasadosVuelvenASeguirLasCopias) {
    dosCursos();
    // A crash in the middle of the write-back left "a" without its group and
    // "b" in another one; the other course's student is not the window's.
    Fila b = alum("b", {"MAT"}, "B", true), c = alum("c", {"MAT"}, "", false, false, "MESO2");
    b["GRUPO"] = std::string("X");
    b["DIV1"] = std::string("z");
    c["GRUPO"] = std::string("Q");
    anade("alum", {alum("a", {"FRA"}), b, c});
    {
        LogicaTipos l(dir, estado, dialogos);
        l.Abrir();
    }
    EXPECT_EQ(filas("alum", {"NOMBRE", "GRUPO", "DIV1"}), (V{"a|A|c", "b|B|b", "c|Q|"}));
    // In step: opening again writes nothing onto ALUM.
    const std::string antes = bytes("alum.dbf") + bytes("alum.mdx");
    LogicaTipos l(dir, estado, dialogos);
    l.Abrir();
    EXPECT_EQ(bytes("alum.dbf") + bytes("alum.mdx"), antes);
    EXPECT_TRUE(dialogos.errores.empty());
}

// A course that step 5 has not placed yet (subtypes, no group subtypes): the
// groups its students hold are the user's and opening keeps them.
TEST_F(Copias, AlAbrirSinGruposDeTiposLosGruposDeLosAlumnosSeConservan) {
    anade("tipos", {subtipo(7, 1, {"MAT"})});
    Fila a = alum("a", {"MAT"});
    a["GRUPO"] = std::string("B");
    a["DIV1"] = std::string("b");
    anade("alum", {a});
    const std::string antes = bytes("alum.dbf") + bytes("alum.mdx");
    LogicaTipos l(dir, estado, dialogos);
    l.Abrir();
    EXPECT_EQ(filas("alum", {"NOMBRE", "GRUPO", "DIV1"}), (V{"a|B|b"}));
    EXPECT_EQ(bytes("alum.dbf") + bytes("alum.mdx"), antes);
}

TEST_F(Copias, UnaFilaDeTrabajoConElNumeroDeOtroCursoNoSePierde) {
    dosCursos();
    LogicaTipos l(dir, estado, dialogos);
    ASSERT_TRUE(l.CargarTiposCurso());
    ASSERT_EQ(filas("tipos", {"N", "TNC"})[0], "3|MESO2");
    anade("tipos2", {subtipo(3, 2, {"LAT"})});  // a number that only a row of MESO2 holds
    EXPECT_TRUE(l.GuardarTiposCurso());
    EXPECT_EQ(filas("tipos", camposTipos), (V{"3|4|MESO2|A|F|MAT|LAT", "1|3|MESO1|B|T|MAT|", "4|2|MESO2||F|GRI|",
                                               "2|5|MESO1||F|FRA|", "3|2|MESO1||F|LAT|"}));
}
