// The large course of the demo school, once classified, has something to show.
#include "escuela_demo_tipos.h"

#include <cstdio>
#include <set>

using namespace prueba_tipos;

// The demo school is built and opened, its types are classified over the whole course, and the
// results are checked against the numbers the demo data gives for MESO4.
TEST(DemoTipos, ElCursoGrandeDaVariosTiposConOpcionesBloquesYExcluidos) {
    EscuelaDemo escuela("vorazo-demo-tipos");
    // The data step opens it as it is.
    ASSERT_TRUE(escuela.abierta);
    ASSERT_TRUE(escuela.dialogosDatos.avisos.empty());
    const auto& dir = escuela.dir;
    auto& estado = escuela.estado;
    DialogosTipos dialogos;
    LogicaTipos l(dir, estado, dialogos);
    l.Abrir();
    // The classification should finish without recording anything in preguntasTres, which the next
    // assertion checks.
    l.CalcularTipos(std::nullopt);
    ASSERT_TRUE(dialogos.preguntasTres.empty());

    dbase::Cursor cursos(dir, "cursos", dbase::OpenMode::ReadOnly);
    cursos.setTag("TNC");
    // The TNC tag lets the course be found by its key, and MESO4 is the demo's large course, with
    // 4 groups.
    ASSERT_TRUE(cursos.findKey("MESO4"));
    EXPECT_EQ(cursos.getInt("NGRUP"), 4);

    int alumnos = 0, repiten = 0;
    std::set<std::string> tipos, opciones;
    dbase::Cursor t2(dir, "tipos2", dbase::OpenMode::ReadOnly);
    // isEmpty is tested before eof in each loop, so an empty table skips the body.
    for (t2.first(); !t2.isEmpty() && !t2.eof(); t2.next()) {
        alumnos += static_cast<int>(t2.getInt("NALUM"));
        // Repeaters are summed by each row's NALUM, not by rows: 9 students in all.
        if (t2.getBool("REPITE")) repiten += static_cast<int>(t2.getInt("NALUM"));
        tipos.insert(t2.getString("ASIGSCU"));
        opciones.insert(t2.getString("OPCION"));
    }
    EXPECT_EQ(alumnos, 97);  // 100 less the 3 excluded
    EXPECT_EQ(repiten, 9);
    EXPECT_EQ(t2.recordCount(), 23u);
    EXPECT_EQ(opciones, (std::set<std::string>{"A", "P"}));
    EXPECT_EQ(tipos.size(), 16u);
    // The 12 optional counted subjects match the 12 not-common subjects checked below.
    EXPECT_EQ(l.ListaAsigOptCuenta.count(), 12);

    // The organiser's condition: every not-common subject has its settings.
    dbase::Cursor ac(dir, "asigcur", dbase::OpenMode::ReadOnly);
    ac.setFilter({{"TNC", std::string("MESO4")}});
    int revisadas = 0;
    for (ac.first(); !ac.isEmpty() && !ac.eof(); ac.next()) {
        // Common subjects are skipped; only the not-common ones must carry their five settings.
        if (!l.ListaAsigNoComunes.contiene(ac.getString("ASIG"))) continue;
        ++revisadas;
        for (const char* campo : {"NDIV", "MAXALUM", "NPROF", "BLOPT", "NASALUM"})
            EXPECT_NE(ac.getInt(campo), 0) << ac.getString("ASIG") << " " << campo;
    }
    EXPECT_EQ(revisadas, 12);
}
