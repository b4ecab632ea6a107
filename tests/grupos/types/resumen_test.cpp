// Connection table rebuild and the two summary grids.
#include "carpeta_tipos.h"

using namespace prueba_tipos;

class Conexiones : public CarpetaTipos {};

TEST_F(Conexiones, ReconstruyeConexYQuitaBlancos) {
    anade("conex", {{{"TNC", std::string("MESO2")}, {"CON", std::string("9")}}});
    anade("tipgrup2", {
        // MAT: division and connection; FRA: neither (no row); LAT: division only; GRI: connection " 2".
        tipgrup(1, 4, "A", {"MAT", "FRA", "LAT", "GRI"}, {"a", "", "b", ""}, {"1", "", "", " 2"}),
        tipgrup(2, 3, "B", {"MAT", "MUS"}, {"c", "d"}, {"1", "1"}),
    });
    LogicaTipos l(dir, estado, dialogos);
    const V esperado{"MESO1|MESO11|1|A|MAT .a|4|4", "MESO1|MESO1||A|LAT .b|4|4", "MESO1|MESO12|2|A|GRI .|4|4",
                     "MESO1|MESO11|1|B|MAT .c|3|3", "MESO1|MESO11|1|B|MUS .d|3|3"};
    const V campos{"TNC", "TNCCON", "CON", "GRUPO", "ASIGDIV", "NALUM1", "NALUM2"};
    l.CalcularConexiones();
    EXPECT_EQ(filas("conex", campos), esperado);
    EXPECT_EQ(filas("tipgrup2", {"CON4"}), (V{"2", ""}));
    // Twice in a row: the same rows.
    l.CalcularConexiones();
    EXPECT_EQ(filas("conex", campos), esperado);
    // No group subtypes: CONEX ends up empty.
    dbase::emptyTable(dir, "tipgrup2");
    l.CalcularConexiones();
    EXPECT_TRUE(filas("conex", {"CON"}).empty());
}

class Resumen : public CarpetaTipos {};

TEST_F(Resumen, SGTiposCuentaPorAsignaturaYSeVaciaSinSubtipos) {
    anade("alum", {alum("a", {"LEN", "MAT"}), alum("b", {"LEN", "mat", "FRA"})});
    anade("tipos2", {subtipo(1, 3, {"LEN", "MAT"}), subtipo(2, 2, {"LEN", "mat", "FRA", "FRA"})});
    LogicaTipos l(dir, estado, dialogos);
    l.CalcularCadenasTipos();
    l.RellenarSGTipos();
    ASSERT_EQ(l.CeldasSGTipos.size(), 100u);
    EXPECT_EQ(l.CeldasSGTipos[0], (V{"AsigDv", "Alum"}));
    EXPECT_EQ(l.CeldasSGTipos[1], (V{"Total", "5"}));
    EXPECT_EQ(l.CeldasSGTipos[2], (V{"MAT", "5"}));  // letter case ignored
    EXPECT_EQ(l.CeldasSGTipos[3], (V{"FRA", "4"}));  // once per slot
    EXPECT_EQ(l.CeldasSGTipos[4], (V{"", ""}));
    l.CambiarCasillas({true, false, false}, std::nullopt);
    EXPECT_EQ(l.CeldasSGTipos[2], (V{"LEN", "5"}));

    dbase::emptyTable(dir, "tipos2");
    l.RellenarSGTipos();
    EXPECT_EQ(l.CeldasSGTipos[0], (V{"AsigDv", "Alum"}));
    EXPECT_EQ(l.CeldasSGTipos[1], (V{"", ""}));
    EXPECT_EQ(l.CeldasSGTipos[2], (V{"", ""}));
}

TEST_F(Resumen, SGTipGrupHorasConLaConexionContadaUnaVez) {
    // A: 3 h, B: 4 h, both with a division and in connection 1; C: 2 h, neither; D: 2.5 h rounds to 2.
    anade("alum", {alum("a", {"A", "B", "C", "D"}), alum("b", {"Z"})});
    anade("asigcur", {asigcur("A", true, 1, 3), asigcur("B", true, 1, 4), asigcur("C", true, 1, 2),
                      asigcur("D", true, 1, 2.5)});
    anade("tipgrup2", {
        tipgrup(2, 3, "G", {"A", "B", "C"}, {"a", "b", ""}, {"1", "1", ""}),
        tipgrup(1, 2, "G", {"A", "D", "X"}, {"a", "", ""}, {"1", "", ""}),  // X: no course subject, 0 h
        tipgrup(3, 9, "H", {"A"}, {"z"}),
    });
    LogicaTipos l(dir, estado, dialogos);
    l.CalcularCadenasTipos();
    l.CalcularConexiones();
    EXPECT_FALSE(l.RellenarSGTipGrup(std::nullopt));
    EXPECT_EQ(l.CeldasSGTipGrup[1], (V{"", "", ""}));
    EXPECT_TRUE(l.RellenarSGTipGrup(std::string("G")));
    // Keys in N order of the rows: row 1 first.
    EXPECT_EQ(l.CeldasSGTipGrup[0], (V{"Asig", "Alum", "Horas"}));
    EXPECT_EQ(l.CeldasSGTipGrup[1], (V{"Total", "5", "8"}));  // 3+2+0+4+2 = 11, connection 1: -7 +4
    EXPECT_EQ(l.CeldasSGTipGrup[2], (V{"A   .a", "5", "3"}));
    EXPECT_EQ(l.CeldasSGTipGrup[3], (V{"D   .", "2", "2"}));
    EXPECT_EQ(l.CeldasSGTipGrup[4], (V{"X   .", "2", "0"}));
    EXPECT_EQ(l.CeldasSGTipGrup[5], (V{"B   .b", "3", "4"}));
    EXPECT_EQ(l.CeldasSGTipGrup[6], (V{"C   .", "3", "2"}));
    EXPECT_EQ(l.CeldasSGTipGrup[7], (V{"", "", ""}));
    // Nothing selected: rows 1 on emptied, the titles stay.
    EXPECT_FALSE(l.RellenarSGTipGrup(std::nullopt));
    EXPECT_EQ(l.CeldasSGTipGrup[0], (V{"Asig", "Alum", "Horas"}));
    EXPECT_EQ(l.CeldasSGTipGrup[2], (V{"", "", ""}));
}

TEST_F(Resumen, HorasDelGrupoTrasRecargarTrasElOrganizador) {
    // The reload after a run empties CONEX: the group's hours must still be
    // corrected by the connections the rows hold (A 3 h and B 4 h share
    // connection 1: 4 hours, not 7).
    anade("alum", {alum("a", {"A", "B"}), alum("b", {"Z"})});
    anade("asigcur", {asigcur("A", true, 1, 3), asigcur("B", true, 1, 4)});
    for (const char* tabla : {"tipgrup", "tipgrup2"})
        anade(tabla, {tipgrup(1, 2, "G", {"A", "B"}, {"a", "b"}, {"1", "1"})});
    LogicaTipos l(dir, estado, dialogos);
    l.TrasOrganizar(true, std::string("G"));
    ASSERT_EQ(filas("conex", {"ASIGDIV"}), (V{"A   .a", "B   .b"}));
    EXPECT_EQ(l.CeldasSGTipGrup[1], (V{"Total", "2", "4"}));
}

TEST_F(Resumen, MasDeNoventaYOchoFilasSeMuestranTodas) {
    std::vector<Fila> alumnos;
    V todas;
    for (int i = 0; i < 120; ++i) todas.push_back("S" + std::to_string(100 + i));
    for (int k = 0; k < 6; ++k) alumnos.push_back(alum("p" + std::to_string(k), V(todas.begin() + k * 20, todas.begin() + (k + 1) * 20)));
    anade("alum", alumnos);
    std::vector<Fila> subtipos;
    for (int k = 0; k < 6; ++k) subtipos.push_back(subtipo(k + 1, 1, V(todas.begin() + k * 20, todas.begin() + (k + 1) * 20)));
    anade("tipos2", subtipos);
    LogicaTipos l(dir, estado, dialogos);
    l.CalcularCadenasTipos();
    l.RellenarSGTipos();
    ASSERT_EQ(l.CeldasSGTipos.size(), 122u);
    EXPECT_EQ(l.CeldasSGTipos[121], (V{"S219", "1"}));
}
