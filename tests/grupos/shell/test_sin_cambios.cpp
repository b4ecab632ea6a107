// The demo school's folder, walked through without an edit, keeps every file
// but those the openings of the steps rewrite; a folder saved under a new
// name and reopened stays a byte copy of its source.
#include "grupos/editors/cursos.h"
#include "grupos/shell/controla.h"
#include "grupos/shell/datos_logica.h"
#include "test_shell_comun.h"
#include "tools/demo_escuela.h"

#include <set>

using namespace prueba_shell;
using vorazo::TControlaForm;

namespace {

// The demo school's folder, brought as a copy into a program folder, and
// the main window over it.
class Demo : public ::testing::Test {
protected:
    Carpeta prog;
    fs::path antes, dir;
    std::unique_ptr<TControlaForm> form;
    DialogosGuion* dialogos = nullptr;

    void SetUp() override {
        AseguraAplicacion();
        antes = fs::current_path();
        fs::current_path(prog.ruta());
        prueba::CarpetaTemporal hecha("vorazo-demo");
        demo::escribeIntercambio(demo::escuelaDemo(), prog.ruta() / "VTEMP");
        demo::preparaDatosDemo(prog.ruta() / "VTEMP", hecha / "escuela_demo");
        dir = prog.ruta() / "escuela_demo";
        prueba::copiaFicheros(hecha / "escuela_demo", dir);
    }
    void TearDown() override {
        form.reset();
        vorazo::PonEjecutorModal({});
        fs::current_path(antes);
    }
    vorazo::EstadoAsistente& estado() { return form->estado(); }

    // The program started and the folder chosen in step 1.
    void arranca() {
        form = std::make_unique<TControlaForm>();
        dialogos = new DialogosGuion;
        form->ponDialogos(std::unique_ptr<vorazo::Dialogos>(dialogos));
        DialogosGuion d;
        ASSERT_TRUE(vorazo::SeleccionaDatos(estado(), d, "escuela_demo"));
        vorazo::TrasDialogoDatos(estado());
    }
    // Step 2, the course MESO4 chosen in its list, then "&Siguiente" up to step 6.
    void recorre() {
        form->MISelecCursoClick();
        auto* cursos = qobject_cast<vorazo::TCursosForm*>(form->ventanaPaso());
        ASSERT_NE(cursos, nullptr);
        dbase::Cursor& t = cursos->TCursos();
        for (t.first(); !t.eof() && t.getString("TNC") != "MESO4"; t.next()) {
        }
        ASSERT_FALSE(t.eof());
        for (int paso = 3; paso <= 6; ++paso) {
            form->BSiguienteClick();
            ASSERT_EQ(estado().Paso, paso);
        }
        EXPECT_EQ(estado().TNCSel, "MESO4");
        EXPECT_TRUE(dialogos->avisos.empty());
    }
    // Closes the main window, and with it the step's window and its tables.
    void sale() {
        form->show();
        form->close();
        form.reset();
    }
};

}  // namespace

// Steps 2 to 6 on the course MESO4, twice. Step 5's opening writes:
// it renumbers the subtypes and group subtypes, copies the course's into their
// working tables and empties the connections. Steps 2 and 3 renumber the
// courses and the course's students in their lists' order: the first walk
// changes the numbers the import gave, the second finds them as they are.
TEST_F(Demo, LosPasosDel2Al6SinCambiosSoloEscribenLoQueAbrirlosEscribe) {
    const std::set<std::string> delPaso5 = {"TIPOS", "TIPGRUP", "TIPOS2", "TIPGRUP2", "CONEX"};
    std::set<std::string> renumeradas = delPaso5;
    renumeradas.insert({"CURSOS", "ALUM"});
    for (const auto& [vuelta, permitidas] : {std::pair{"primera", renumeradas}, std::pair{"segunda", delPaso5}}) {
        SCOPED_TRACE(vuelta);
        arranca();
        const auto elegida = prueba::ficherosDe(dir);
        recorre();
        sale();
        for (const std::string& tabla : TablasDistintas(elegida, prueba::ficherosDe(dir)))
            EXPECT_TRUE(permitidas.count(tabla)) << tabla << " ha cambiado";
    }
}

// Saved under a new name from step 3, whose list comes back on the copy.
TEST_F(Demo, LaCopiaSalvadaYReabiertaSigueSiendoCopiaDelOrigen) {
    arranca();
    recorre();  // the lists take their numbers
    sale();
    arranca();
    estado().TurnoSel = "M";
    estado().NivelSel = "ESO";
    estado().CursoSel = "4";
    estado().TNCSel = "MESO4";
    form->MIAlumnosClick();
    ASSERT_EQ(estado().Paso, 3);
    const auto origen = prueba::ficherosDe(dir);
    dialogos->textos = {std::string("copia")};
    form->Salvardatoscomo1Click();
    ASSERT_EQ(estado().DirDatos, prog.ruta() / "copia");
    ASSERT_EQ(estado().Paso, 3);
    ASSERT_NE(form->ventanaPaso(), nullptr);
    sale();
    EXPECT_EQ(TablasDistintas(origen, prueba::ficherosDe(dir)), std::set<std::string>{});
    EXPECT_EQ(TablasDistintas(origen, prueba::ficherosDe(prog.ruta() / "copia")), std::set<std::string>{});
}
