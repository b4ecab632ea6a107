// Subject lists, display keys of the subtypes and display memos of the group subtypes.
#include "carpeta_tipos.h"

using namespace prueba_tipos;

namespace {
std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
}  // namespace

class Cadenas : public CarpetaTipos {};

// The worked example: FR and MUS counted, at positions 2 and 5 of the
// not-common subjects; connections 1 and 2; only "OPCION" ticked.
TEST_F(Cadenas, EjemploDeLasCuatroCadenasYLosCuatroMemos) {
    anade("alum", {alum("s1", {"LEN", "A0", "A1", "FR", "A3", "A4", "MUS"}, "A"), alum("s2", {"LEN"})});
    anade("asigcur", {asigcur("LEN", true, 2), asigcur("A0"), asigcur("A1"), asigcur("FR"), asigcur("A3"),
                      asigcur("A4"), asigcur("MUS")});
    anade("tipos2", {subtipo(1, 1, {"FR", "MUS"}, "A", false)});
    anade("tipgrup2", {tipgrup(2, 1, "A", {"FR", "MUS"}, {"B", "A"}, {"1", ""}, "", true),
                       tipgrup(3, 1, "B", {"A0"}, {"A"}, {"2"})});
    LogicaTipos l(dir, estado, dialogos);
    l.casillas.CBOpcion = true;
    l.CalcularCadenasTipos();

    ASSERT_EQ(l.ListaAsigNoComunesTodas.textos(), (V{"A0", "A1", "FR", "A3", "A4", "MUS"}));
    ASSERT_EQ(l.ListaConexiones.textos(), (V{"1", "2"}));
    ASSERT_TRUE(l.ListaAsigCuenta.contiene("FR") && l.ListaAsigCuenta.contiene("MUS"));

    EXPECT_EQ(filas("tipos2", {"ASIGS"}), (V{"SubTp: Op:A Rep:NO--FR   MUS"}));
    EXPECT_EQ(filas("tipos2", {"ASIGSCOL"}), (V{"SubTp: Op:A Rep:NO--" + B(10) + "FR" + B(13) + "MUS"}));
    EXPECT_EQ(filas("tipos2", {"ASIGSCU"}), (V{"Op:A " + B(6) + "--FR   MUS"}));
    EXPECT_EQ(filas("tipos2", {"ASIGSCUCOL"}), (V{"Op:A " + B(6) + "--" + B(10) + "FR" + B(13) + "MUS"}));
    const std::string asigs = filas("tipos2", {"ASIGS"})[0], col = filas("tipos2", {"ASIGSCOL"})[0];
    const std::string cu = filas("tipos2", {"ASIGSCU"})[0], cucol = filas("tipos2", {"ASIGSCUCOL"})[0];
    EXPECT_EQ(asigs.size(), 28u);
    EXPECT_EQ(col.size(), 48u);
    EXPECT_EQ(col.substr(30, 2), "FR");
    EXPECT_EQ(col.substr(45, 3), "MUS");
    EXPECT_EQ(cu.size(), 21u);
    EXPECT_EQ(cucol.size(), 41u);
    EXPECT_EQ(cucol.substr(23, 2), "FR");
    EXPECT_EQ(cucol.substr(38, 3), "MUS");

    const V m = filas("tipgrup2", {"ASIGSDCM"}), m1 = filas("tipgrup2", {"ASIGSDCM1"});
    const V m2 = filas("tipgrup2", {"ASIGSDCM2"}), m3 = filas("tipgrup2", {"ASIGSDCM3"});
    ASSERT_EQ(m.size(), 2u);
    const std::string linea = "Op:  Rep:SI--FR  .B:1" + B(9);  // cut at 21, filled to 30
    EXPECT_EQ(m[0], "Op:  Rep:SI--FR  .B:1 MUS .A:");
    EXPECT_EQ(m[0].size(), 29u);
    EXPECT_EQ(m1[0], "Op:  Rep:SI--" + B(18) + "FR  .B:1 " + B(18) + "MUS .A:");
    EXPECT_EQ(m1[0].size(), 65u);
    EXPECT_EQ(m2[0], linea + " " + B(45) + "MUS .A:");
    EXPECT_EQ(m2[0].size(), 83u);
    EXPECT_EQ(m3[0], linea + " MUS .A:");
    EXPECT_EQ(m3[0].size(), 38u);

    // The calculated fields of the group views copy the memos.
    dbase::Cursor tg(dir, "tipgrup2", dbase::OpenMode::ReadOnly);
    const auto campos = vorazo::tipos::TTipGrupCalcFields(tg);
    EXPECT_EQ(campos.ASIGSDC, m[0]);
    EXPECT_EQ(campos.ASIGSDC1, m1[0]);
    EXPECT_EQ(campos.ASIGSDC2, m2[0]);
    EXPECT_EQ(campos.ASIGSDC3, m3[0]);
}

TEST_F(Cadenas, ListasContadorYClaveDeTipoSegunLasCasillas) {
    // LEN common to all; X only of the excluded student; REL and AEV an option block.
    anade("alum", {alum("a", {"LEN", "REL", "FRA"}, "A"), alum("b", {"AEV", "LEN"}, "B", true),
                   alum("c", {"LEN", "X"}, "", false, true), alum("otro", {"ZZZ"}, "", false, false, "MESO2")});
    anade("asigcur", {asigcur("AEV"), asigcur("FRA", false), asigcur("LEN", true, 2), asigcur("REL"),
                      asigcur("NAD"), asigcur("ZZZ", true, 1, 3, "MESO2")});
    // FRA in two slots of one subtype counts twice; QQQ is no course subject.
    anade("tipos2", {subtipo(10000, 1, {"LEN", "REL", "FRA", "FRA"}, "A"), subtipo(10001, 1, {"AEV", "LEN", "QQQ"}, "B", true),
                     subtipo(10002, 0, {"LEN"}, "B", true)});
    LogicaTipos l(dir, estado, dialogos);
    l.CalcularCadenasTipos();

    EXPECT_EQ(l.ListaAsigTodas.textos(), (V{"LEN", "REL", "FRA", "AEV", "X"}));
    EXPECT_EQ(l.ListaAsigAlumnos.textos(), (V{"LEN", "REL", "FRA", "AEV"}));
    EXPECT_EQ(l.ListaAsigComunes.textos(), (V{"LEN"}));
    EXPECT_EQ(l.ListaAsigNoComunes.textos(), (V{"REL", "FRA", "AEV"}));
    EXPECT_EQ(l.ListaAsigComunesTodas.textos(), (V{"LEN"}));
    EXPECT_EQ(l.ListaAsigNoComunesTodas.textos(), (V{"REL", "FRA", "AEV", "X"}));
    // LEN 3, REL 1, AEV 1 counted; FRA not counted (CUENTA false); NAD in no subtype.
    EXPECT_EQ(l.ListaAsigCuenta.textos(), (V{"LEN", "AEV", "REL"}));
    EXPECT_EQ(l.ListaAsigOptCuenta.textos(), (V{"AEV", "REL"}));
    EXPECT_EQ(filas("asigcur", {"ASIG", "CONTADOR"}),
              (V{"AEV|1", "FRA|2", "LEN|3", "REL|1", "NAD|0", "ZZZ|0"}));

    // Without the boxes: option and repeating flag do not separate the types.
    EXPECT_EQ(filas("tipos2", {"ASIGSCU"}), (V{B(11) + "--REL", B(11) + "--AEV", B(11) + "--"}));
    EXPECT_EQ(filas("tipos2", {"ASIGS"}),
              (V{"SubTp: Op:A Rep:NO--REL  FRA", "SubTp: Op:B Rep:SI--AEV", "SubTp: Op:B Rep:SI--"}));

    l.CambiarCasillas({true, true, true}, std::nullopt);
    EXPECT_EQ(filas("tipos2", {"ASIGSCU"}),
              (V{"Op:A Rep:NO--LEN  REL", "Op:B Rep:SI--LEN  AEV", "Op:B Rep:SI--LEN"}));
    EXPECT_EQ(filas("tipos2", {"ASIGSCOL"})[0], "SubTp: Op:A Rep:NO--LEN  REL  FRA");
}

TEST_F(Cadenas, CursoSinAlumnosTomaLasAsignaturasDelCurso) {
    anade("asigcur", {asigcur("MUS", true, 1), asigcur("ART", false), asigcur("BIO", true, 2)});
    anade("tipos2", {subtipo(1, 2, {"ART", "MUS"}), subtipo(2, 3, {"ART", "BIO"})});
    LogicaTipos l(dir, estado, dialogos);
    l.CalcularCadenasTipos();
    EXPECT_EQ(l.ListaAsigTodas.textos(), (V{"ART", "BIO", "MUS"}));
    EXPECT_EQ(l.ListaAsigAlumnos.textos(), (V{"ART", "BIO", "MUS"}));
    EXPECT_EQ(l.ListaAsigCuenta.textos(), (V{"BIO", "MUS"}));
    EXPECT_EQ(l.ListaAsigOptCuenta.textos(), (V{"BIO", "MUS"}));
    EXPECT_EQ(l.ListaAsigComunes.textos(), (V{"ART"}));  // judged on the subtypes
    EXPECT_EQ(l.ListaAsigNoComunes.textos(), (V{"BIO", "MUS"}));

    // With no subtype either every subject is common.
    dbase::emptyTable(dir, "tipos2");
    l.CalcularCadenasTipos();
    EXPECT_EQ(l.ListaAsigComunes.textos(), (V{"ART", "BIO", "MUS"}));
    EXPECT_TRUE(l.ListaAsigNoComunes.empty());
}

TEST_F(Cadenas, MasPiezasQueCapacidadSeCortanEnUnaPieza) {
    // 60 distinct subjects: one student holds them all, another none, so none is common.
    V muchas;
    for (int i = 0; i < 60; ++i) muchas.push_back("S" + std::to_string(100 + i));
    Fila b = alum("ninguna", {});
    std::vector<Fila> alumnos;
    for (int k = 0; k < 3; ++k) {  // 20 slots per student: three students share the sixty
        V parte(muchas.begin() + k * 20, muchas.begin() + (k + 1) * 20);
        alumnos.push_back(alum("p" + std::to_string(k), parte));
    }
    alumnos.push_back(b);
    anade("alum", alumnos);
    // The subtype holds the last 20 (columns 40..59): only columns up to 44 fit in ASIGSCOL.
    V ultimas(muchas.begin() + 40, muchas.end());
    anade("tipos2", {subtipo(1, 1, ultimas)});
    anade("tipgrup2", {tipgrup(2, 1, "A", ultimas)});
    LogicaTipos l(dir, estado, dialogos);
    l.CalcularCadenasTipos();
    const std::string col = filas("tipos2", {"ASIGSCOL"})[0];
    // Columns 40 to 44 at 220, 225, ... 240; column 45 would need 245..249.
    EXPECT_EQ(col.size(), 244u);
    EXPECT_EQ(col.substr(240), "S144");
    // The group columns line: columns 40..53 fit (13 + 9 × 53 + 9 = 499).
    const std::string m1 = filas("tipgrup2", {"ASIGSDCM1"})[0];
    EXPECT_EQ(m1.size(), 497u);
    EXPECT_EQ(m1.substr(490), "S153. :");
    // ASIGS holds all 20 subject texts (20 + 100 - 1 characters).
    EXPECT_EQ(filas("tipos2", {"ASIGS"})[0].size(), 119u);
}

TEST_F(Cadenas, MemosConConexionesComunesMayusculasYCodigosLargos) {
    // LEN common (not shown); FR and MUS at columns 0 and 1.
    anade("alum", {alum("s1", {"LEN", "FR", "MUS"}), alum("s2", {"LEN"})});
    anade("tipgrup2", {
        tipgrup(1, 1, "A", {"LEN", "FR"}, {"a", "b"}, {"10", "1"}),  // a connected common subject
        tipgrup(2, 1, "A", {"MUS"}, {""}, {"a"}),
        tipgrup(3, 1, "B", {"FR", "MUS"}, {"d", "e"}, {"100", ""}),  // a three-character code
        tipgrup(4, 1, "B", {"FR"}, {""}, {"A"}),                     // "A" and "a" are one connection
    });
    LogicaTipos l(dir, estado, dialogos);
    l.CalcularCadenasTipos();
    ASSERT_EQ(l.ListaConexiones.textos(), (V{"1", "10", "100", "a"}));

    const std::string p = "Op:  Rep:NO--";
    const std::string lineaA = p + "FR  .b:1 LEN .a:10" + B(17);  // filled to 12 + 9 × 4 = 48
    const std::string lineaB = p + B(27) + "MUS . :a";
    const std::string lineaE = p + B(18) + "FR  .d:10" + B(8);
    const std::string lineaF = p + B(27) + "FR  . :A";
    struct Caso {
        std::string m, m1, m2, m3;
    };
    const std::vector<Caso> esperados = {
        {p + "FR  .b:1", p + "FR  .b:1", lineaA + " ", lineaA + " "},
        {p + "MUS . :a", p + B(9) + "MUS . :a", lineaB + " ", lineaB + " "},
        {p + "FR  .d:100 MUS .e:", p + "FR  .d:10MUS .e:", lineaE + " " + B(9) + "MUS .e:", lineaE + " MUS .e:"},
        {p + "FR  . :A", p + "FR  . :A", lineaF + " ", lineaF + " "},
    };
    const V m = filas("tipgrup2", {"ASIGSDCM"}), m1 = filas("tipgrup2", {"ASIGSDCM1"});
    const V m2 = filas("tipgrup2", {"ASIGSDCM2"}), m3 = filas("tipgrup2", {"ASIGSDCM3"});
    ASSERT_EQ(m.size(), esperados.size());
    for (std::size_t i = 0; i < esperados.size(); ++i) {
        EXPECT_EQ(m[i], esperados[i].m) << i;
        EXPECT_EQ(m1[i], esperados[i].m1) << i;
        EXPECT_EQ(m2[i], esperados[i].m2) << i;
        EXPECT_EQ(m3[i], esperados[i].m3) << i;
    }
}

TEST_F(Cadenas, LasSecuenciasSeCortanEnUnaPiezaSinPasarSuCapacidad) {
    // A course without students whose subject list repeats one code 120 times:
    // each entry gives the row a subject text, more than the strings can hold.
    std::vector<Fila> asigs(120, asigcur("MAT"));
    anade("asigcur", asigs);
    anade("tipos2", {subtipo(1, 1, {"MAT"})});
    anade("tipgrup2", {tipgrup(2, 1, "A", {"MAT"}, {"A"})});
    LogicaTipos l(dir, estado, dialogos);
    l.casillas.CBMostrarComunes = true;
    l.CalcularCadenasTipos();
    ASSERT_EQ(l.ListaAsigTodas.count(), 120);
    const std::string asigsTexto = filas("tipos2", {"ASIGS"})[0], cu = filas("tipos2", {"ASIGSCU"})[0];
    EXPECT_EQ(asigsTexto.size(), 243u);  // 45 subject texts of 5, the last without its two blanks
    EXPECT_EQ(asigsTexto.substr(235), "MAT  MAT");
    EXPECT_EQ(cu.size(), 246u);  // 47 subject texts
    EXPECT_EQ(filas("tipos2", {"ASIGSCOL"})[0], "SubTp: Op:  Rep:NO--MAT");
    const std::string m = filas("tipgrup2", {"ASIGSDCM"})[0];
    EXPECT_EQ(m.size(), 992u);  // 109 texts of 9 characters after the 13 of the prefix
    EXPECT_EQ(m.substr(976), "MAT .A:  MAT .A:");
}

TEST_F(Cadenas, CursoConTodosLosAlumnosExcluidos) {
    anade("alum", {alum("a", {"MAT", "FRA"}, "", false, true), alum("b", {"MAT"}, "", false, true)});
    anade("asigcur", {asigcur("MAT"), asigcur("FRA")});
    anade("tipos2", {subtipo(1, 1, {"MAT", "FRA"})});
    LogicaTipos l(dir, estado, dialogos);
    l.CalcularCadenasTipos();
    EXPECT_TRUE(l.ListaAsigAlumnos.empty());
    EXPECT_TRUE(l.ListaAsigComunes.empty());
    EXPECT_TRUE(l.ListaAsigNoComunes.empty());
    // The strings still come from every student's subjects.
    EXPECT_EQ(l.ListaAsigNoComunesTodas.textos(), (V{"FRA"}));
    EXPECT_EQ(l.ListaAsigOptCuenta.textos(), (V{"FRA", "MAT"}));  // equal counts: code order
    EXPECT_EQ(filas("tipos2", {"ASIGS", "ASIGSCU"}), (V{"SubTp: Op:  Rep:NO--FRA|" + B(11) + "--FRA"}));
}
