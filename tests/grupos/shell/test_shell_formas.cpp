// The main window and the data dialog driven headless: the welcome layout,
// moves through the steps with their guards, and step 1's dialog.
#include "grupos/shell/ayuda.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/controla.h"
#include "grupos/shell/datos.h"
#include "grupos/shell/datos_logica.h"
#include "grupos/servicios/espera.h"
#include "grupos/editors/alumnos.h"
#include "grupos/types/tipos.h"
#include "test_shell_comun.h"
#include "tools/demo_escuela.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <deque>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace prueba_shell;
using vorazo::TControlaForm;

namespace {

// A program folder as current directory, and the main window started in it.
class Ventana : public ::testing::Test {
protected:
    // `antes` keeps the working directory that TearDown puts back. `dialogos` points into an
    // object the form owns once SetUp hands it over, so it is valid only while `form` lives.
    // `dialogosDatos` counts showings of the data dialog.
    Carpeta prog;
    fs::path antes;
    std::unique_ptr<TControlaForm> form;
    DialogosGuion* dialogos = nullptr;
    int dialogosDatos = 0;

    void SetUp() override {
        // The application object has to exist before any widget is built. The working directory is
        // changed before the form is made, since the welcome test expects DirPrograma to equal the
        // program folder.
        AseguraAplicacion();
        antes = fs::current_path();
        fs::current_path(prog.ruta());
        form = std::make_unique<TControlaForm>();
        dialogos = new DialogosGuion;
        form->ponDialogos(std::unique_ptr<vorazo::Dialogos>(dialogos));
    }
    void TearDown() override {
        // The form goes first, and then the modal runner is cleared: a runner left behind would
        // call a lambda that captures this finished fixture.
        form.reset();
        vorazo::PonEjecutorModal({});
        fs::current_path(antes);
    }
    vorazo::EstadoAsistente& estado() { return form->estado(); }

    // Creates a sub-folder of the program folder holding empty tables, which is enough for it to
    // be accepted as a data folder.
    fs::path carpetaDatos(const std::string& nombre) {
        fs::create_directories(prog.ruta() / nombre);
        vorazo::CreaTablas(prog.ruta() / nombre);
        return prog.ruta() / nombre;
    }
    // The data dialog: `respuesta` plays the user's part on each showing.
    void alDialogoDatos(std::function<int(vorazo::TDatosForm&)> respuesta) {
        // Any dialog other than the data dialog fails the test and is rejected. While the data
        // dialog runs, the global DatosForm must point at it.
        vorazo::PonEjecutorModal([this, respuesta](QDialog& d) {
            auto* datos = dynamic_cast<vorazo::TDatosForm*>(&d);
            if (!datos) {
                ADD_FAILURE() << "diálogo inesperado: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            ++dialogosDatos;
            EXPECT_EQ(vorazo::DatosForm, datos);
            return respuesta(*datos);
        });
    }
    // Selects the folder directly with a throwaway script, without the data dialog, so the
    // window's own notice list starts empty.
    void abreDatos(const std::string& nombre) {
        carpetaDatos(nombre);
        DialogosGuion d;
        ASSERT_TRUE(vorazo::SeleccionaDatos(estado(), d, nombre));
    }
};

}  // namespace

TEST_F(Ventana, BienvenidaConSusCincoBotones) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Organizador de grupos");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->bienvenida());
    EXPECT_EQ(estado().Paso, 0);
    EXPECT_EQ(estado().DirPrograma, prog.ruta());
    EXPECT_EQ(form->ficheroAyuda(), prog.ruta() / "vevivivor8.chm");
    EXPECT_EQ(form->Titulo->text().toStdString(), "Veltrana M9");
    EXPECT_EQ(form->LabVersion->text().toStdString(), "Organizador de Vorazo Versión 9.01 ");
    EXPECT_NE(form->RichEdit1->toPlainText().indexOf("Para empezar a trabajar, pulse \"Siguiente\""), -1);
    const std::pair<QPushButton*, const char*> botones[] = {{form->BAnterior, "&Anterior"},
                                                            {form->BSiguiente, "&Siguiente"},
                                                            {form->BIrA, "&Ir a ..."},
                                                            {form->BAyuda, "&Ayuda"},
                                                            {form->BSalir, "&Salir"}};
    // The buttons are 85 wide with their left edges 93 apart (9, 102, 195, 288), except the last
    // gap of 94 (288 to 382).
    const int izquierdas[] = {9, 102, 195, 288, 382};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(botones[i].first->text().toStdString(), botones[i].second);
        EXPECT_EQ(botones[i].first->geometry(), QRect(izquierdas[i], 170, 85, 24)) << botones[i].second;
    }
    EXPECT_EQ(form->height(), 230);
    EXPECT_EQ(form->PopupMenuControla->actions().size(), 14);  // 13 items and the separator
    EXPECT_EQ(form->Grupos1->text().toStdString(), "&Vorazo");
    EXPECT_NE(form->PopupMenu1, nullptr);
}

// Siguiente from the welcome opens the data dialog, and the selector dialog opens from inside it.
// One runner answers both and tells them apart by type.
TEST_F(Ventana, SiguienteAbreDatosEligeCarpetaYPasaAlPaso2) {
    carpetaDatos("Curso2009");
    // A hidden folder must not be offered, so the selector lists one line only.
    fs::create_directories(prog.ruta() / ".oculta");
    vorazo::PonEjecutorModal([this](QDialog& d) -> int {
        if (auto* datos = dynamic_cast<vorazo::TDatosForm*>(&d)) {
            ++dialogosDatos;
            datos->show();
            EXPECT_EQ(datos->windowTitle().toStdString(), "Datos [] ");
            EXPECT_EQ(datos->BSelec->text().toStdString(), "&Seleccionar datos");
            EXPECT_EQ(datos->BImportar->text().toStdString(), "&Importar datos");
            EXPECT_EQ(datos->BSalir->text().toStdString(), "&Cancelar");
            // The click runs the nested selector through the same runner. The data dialog's title
            // then names the chosen folder, and the result the click left is returned as the
            // dialog's answer.
            datos->BSelecClick();
            EXPECT_EQ(datos->windowTitle().toStdString(), "Datos [" + (prog.ruta() / "Curso2009").string() + "/] ");
            return datos->result();
        }
        auto* selec = dynamic_cast<vorazo::TSelecDatosForm*>(&d);
        EXPECT_NE(selec, nullptr);
        if (!selec) return int(QDialog::Rejected);
        EXPECT_EQ(selec->windowTitle().toStdString(), "Seleccionar datos");
        EXPECT_EQ(selec->ListBox1->count(), 1);
        selec->ListBox1->setCurrentRow(0);
        selec->BOKClick();
        return selec->result();
    });
    form->BSiguienteClick();
    EXPECT_EQ(dialogosDatos, 1);
    EXPECT_TRUE(dialogos->avisos.empty());
    EXPECT_EQ(estado().Paso, 2);
    EXPECT_EQ(estado().DirDatos, prog.ruta() / "Curso2009");
    // Once the dialog is done, the global pointer is cleared.
    EXPECT_EQ(vorazo::DatosForm, nullptr);
    ASSERT_NE(form->ventanaPaso(), nullptr);
    // The toolbar layout.
    EXPECT_FALSE(form->bienvenida());
    EXPECT_FALSE(form->RichEdit1->isVisibleTo(form.get()));
    EXPECT_EQ(form->BSiguiente->y(), 2);
    EXPECT_EQ(form->height(), 61);
    // The data step ended with ALUM's two extra tags.
    dbase::Cursor alum(estado().DirDatos, "alum", dbase::OpenMode::ReadOnly);
    EXPECT_EQ(alum.tagNames().size(), 6u);
}

// A rejected data dialog with no folder open gives the data notice, leaves step 1 current and
// opens no step window.
TEST_F(Ventana, DatosCanceladoSinCarpetaAvisaYDejaLibreLaVentana) {
    alDialogoDatos([](vorazo::TDatosForm&) { return int(QDialog::Rejected); });
    form->BSiguienteClick();
    EXPECT_EQ(dialogosDatos, 1);
    EXPECT_EQ(dialogos->avisos, std::vector<std::string>{vorazo::kAvisoSinDatos});
    EXPECT_EQ(estado().Paso, 1);
    EXPECT_EQ(form->ventanaPaso(), nullptr);
    // Any move from here leads to the data dialog again.
    form->BAnteriorClick();
    EXPECT_EQ(dialogosDatos, 2);
    EXPECT_EQ(estado().Paso, 1);
}

// The first showing is accepted without a folder and the dialog opens again. On the second showing
// the folder is selected before accepting. Only one notice results, and step 2 follows.
TEST_F(Ventana, DatosRechazadosVuelvenAAbrirseHastaQueHayCarpeta) {
    alDialogoDatos([this](vorazo::TDatosForm& d) {
        // First "Formato de datos desconocido" (no folder), then a good one.
        if (dialogosDatos == 2) {
            carpetaDatos("bueno");
            DialogosGuion g;
            vorazo::SeleccionaDatos(estado(), g, "bueno");
        }
        d.accept();
        return int(QDialog::Accepted);
    });
    form->MIDatosClick();
    EXPECT_EQ(dialogosDatos, 2);
    EXPECT_EQ(dialogos->avisos, std::vector<std::string>{vorazo::kAvisoSinDatos});
    EXPECT_EQ(estado().Paso, 2);
}

TEST_F(Ventana, GuardasDeCursoYVentanasDePaso) {
    abreDatos("datos");
    // The course list opens on step 2. Its list is empty, so no course is selected.
    form->MISelecCursoClick();
    EXPECT_EQ(estado().Paso, 2);
    // The empty course list selects nothing: the course guard keeps step 2.
    form->BSiguienteClick();
    EXPECT_EQ(dialogos->avisos, std::vector<std::string>{vorazo::kAvisoSinCurso});
    EXPECT_EQ(estado().Paso, 2);
    ASSERT_NE(form->ventanaPaso(), nullptr);

    // Leaving the course list sets the selected course (none here); the
    // subject names need only the folder.
    form->MINomAsgClick();
    EXPECT_EQ(estado().Paso, 20);
    estado().TNCSel = "D1ESO 1";
    form->MITiposClick();
    EXPECT_EQ(estado().Paso, 5);
    QPointer<QWidget> tipos = form->ventanaPaso();
    ASSERT_FALSE(tipos.isNull());
    EXPECT_NE(qobject_cast<vorazo::TTiposForm*>(tipos.data()), nullptr);  // the types window
    EXPECT_TRUE(tipos->isVisible());

    // The listing options, cancelled: step 24 stays current with nothing shown.
    int modales = 0;
    // Every modal is rejected from here on; the listing options dialog is the only one expected.
    vorazo::PonEjecutorModal([&](QDialog&) {
        ++modales;
        return int(QDialog::Rejected);
    });
    form->MIListadosClick();
    EXPECT_TRUE(tipos.isNull());  // leaving a step frees its window
    EXPECT_EQ(modales, 1);
    EXPECT_EQ(estado().Paso, 24);
    EXPECT_EQ(form->ventanaPaso(), nullptr);
    // Siguiente from a side step returns to step 5.
    form->BSiguienteClick();
    EXPECT_EQ(estado().Paso, 5);

    // The data step from the menu, cancelled with a folder open, goes on to
    // step 2 on the same folder.
    alDialogoDatos([](vorazo::TDatosForm&) { return int(QDialog::Rejected); });
    form->MIDatosClick();
    EXPECT_EQ(dialogosDatos, 1);
    EXPECT_EQ(estado().Paso, 2);
    EXPECT_TRUE(estado().hayDatos());
}

TEST_F(Ventana, AlumnosDeUnaTablaCortadaSeMuestranSinPoderCambiarlos) {
    // ALUM's header counts three rows and the file holds two whole ones:
    // step 3 used to be left with the engine's message and no window.
    abreDatos("datos");
    const fs::path dir = prog.ruta() / "datos";
    {
        dbase::Cursor c(dir, "ALUM");
        for (const char* nombre : {"Zoe", "Ana", "Luis"}) {
            c.append();
            c.setString("NOMBRE", nombre);
            c.setString("TNC", "MESO1");
            c.post();
        }
    }
    const auto dbf = dbase::findFile(dir, "ALUM.DBF");
    ASSERT_TRUE(dbf);
    // 40 bytes are cut from the end of the file, so the header still counts three rows while the
    // file holds two whole ones.
    fs::resize_file(*dbf, fs::file_size(*dbf) - 40);  // Luis cut short
    const std::string antes = prueba::leeFichero(*dbf);

    estado().TNCSel = "MESO1";
    form->MIAlumnosClick();
    EXPECT_EQ(estado().Paso, 3);
    auto* alum = qobject_cast<vorazo::TAlumForm*>(form->ventanaPaso());
    ASSERT_NE(alum, nullptr);
    EXPECT_TRUE(alum->isVisible());
    ASSERT_EQ(dialogos->avisos.size(), 1u);
    EXPECT_NE(dialogos->avisos[0].find("declara 3 filas y solo tiene 2 completas"), std::string::npos);
    EXPECT_NE(dialogos->avisos[0].find("Los alumnos se muestran sin poder modificarlos"), std::string::npos);
    EXPECT_TRUE(dialogos->errores.empty());
    // Only the two whole rows are loaded, and the buttons that change rows are disabled.
    EXPECT_EQ(alum->TAlum().recordCount(), 2u);
    EXPECT_FALSE(alum->BLimpiarGyD->isEnabled());
    EXPECT_FALSE(alum->BAnular->isEnabled());

    // Steps go on from there, and the file is as it was.
    form->BAnteriorClick();
    EXPECT_EQ(estado().Paso, 2);
    EXPECT_EQ(prueba::leeFichero(*dbf), antes);
}

// Each list window over a table whose file ends inside its last row (the
// header counts three, two are whole): the window opens all the same,
// the user is told why they cannot be changed, and the file stays as it was.
TEST_F(Ventana, ListasDeUnaTablaCortadaSeMuestranSinPoderCambiarlas) {
    // `abre` points to the menu handler that opens the list window for the step `paso`. `campo` is
    // the column filled in for each row, and `frase` is the sentence the notice must contain.
    struct Caso {
        void (TControlaForm::*abre)();
        int paso;
        const char* tabla;
        const char* campo;
        const char* frase;
    };
    const Caso casos[] = {
        // First: closing the course list afterwards changes the selected course.
        {&TControlaForm::MIAsiCurClick, 4, "ASIGCUR", "ASIG",
         "Las asignaturas del curso se muestran sin poder modificarlas."},
        {&TControlaForm::MISelecCursoClick, 2, "CURSOS", "ABREV",
         "Los cursos se muestran sin poder modificarlos."},
        {&TControlaForm::MINomAsgClick, 20, "NOMASG", "ABREV",
         "Los nombres de asignaturas se muestran sin poder modificarlos."},
        {&TControlaForm::MIProfesClick, 21, "PROF", "ABREV",
         "Los profesores se muestran sin poder modificarlos."},
        {&TControlaForm::MIGruposClick, 22, "GRUPOS", "ABREV",
         "Los grupos se muestran sin poder modificarlos."},
        {&TControlaForm::MIAulasClick, 23, "AULAS", "ABREV",
         "Las aulas se muestran sin poder modificarlas."},
    };
    // Going back from the course list shows the data dialog: cancelled.
    vorazo::PonEjecutorModal([](QDialog&) { return int(QDialog::Rejected); });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabla);
        // A separate folder per table, so an earlier cut does not carry over.
        const std::string carpeta = std::string("datos_") + c.tabla;
        abreDatos(carpeta);
        const fs::path dir = prog.ruta() / carpeta;
        {
            dbase::Cursor t(dir, c.tabla);
            for (const char* v : {"C", "A", "B"}) {
                t.append();
                t.setString(c.campo, v);
                // Only the ASIGCUR and GRUPOS rows get a TNC, equal to the TNCSel set below.
                if (c.paso == 4 || c.paso == 22) t.setString("TNC", "MESO1");
                t.post();
            }
        }
        const auto dbf = dbase::findFile(dir, std::string(c.tabla) + ".DBF");
        ASSERT_TRUE(dbf);
        prueba::cortaUltimaFila(*dbf);
        const std::string antes = prueba::leeFichero(*dbf);
        // The previous round's move back may have left notices; each round counts only its own.
        dialogos->avisos.clear();
        dialogos->errores.clear();

        estado().TNCSel = "MESO1";
        (form.get()->*c.abre)();
        EXPECT_EQ(estado().Paso, c.paso);
        QWidget* w = form->ventanaPaso();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(dialogos->errores.empty());
        ASSERT_EQ(dialogos->avisos.size(), 1u);
        EXPECT_NE(dialogos->avisos[0].find("declara 3 filas y solo tiene 2 completas"), std::string::npos)
            << dialogos->avisos[0];
        EXPECT_NE(dialogos->avisos[0].find(c.frase), std::string::npos) << dialogos->avisos[0];

        // The move back may raise the data dialog, which the runner rejects. The file must be
        // unchanged afterwards.
        form->BAnteriorClick();
        EXPECT_EQ(prueba::leeFichero(*dbf), antes);
    }
}

TEST_F(Ventana, SalirDejaAntesElPasoActual) {
    abreDatos("datos");
    estado().TNCSel = "D1ESO 1";
    form->MITiposClick();
    QPointer<QWidget> w = form->ventanaPaso();
    ASSERT_FALSE(w.isNull());
    form->show();
    // Salir closes the step window first, so the QPointer is null when the main window is hidden.
    form->Salir1Click();
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(form->isVisible());
}

// The types window whose merge fails (another program holds TIPOS) stays
// open with step 5: neither a move, nor "&Salir" answered Cancel, nor "Salvar
// datos como" frees it, and the next load cannot overwrite its work. Once
// TIPOS is free the same move merges that work.
TEST_F(Ventana, UnaFusionFallidaDeLosTiposNoDejaElPaso5) {
    abreDatos("datos");
    estado().TNCSel = "D1ESO 1";
    form->MITiposClick();
    QPointer<QWidget> tipos = form->ventanaPaso();
    ASSERT_NE(qobject_cast<vorazo::TTiposForm*>(tipos.data()), nullptr);
    form->show();
    const auto asignaturas = [&](const char* tabla) {
        dbase::Cursor c(estado().DirDatos, tabla, dbase::OpenMode::ReadOnly);
        std::vector<std::string> r;
        // Reads ASIG1 from every row of a table. The isEmpty check keeps an empty table from being
        // walked.
        for (c.first(); !c.isEmpty() && !c.eof(); c.next()) r.push_back(c.getString("ASIG1"));
        return r;
    };
    {
        dbase::Cursor t(estado().DirDatos, "tipos2");
        t.append();
        t.setInt("N", 1);
        t.setInt("NALUM", 3);
        t.setString("TNC", "D1ESO 1");
        t.setString("ASIG1", "MUS");
        t.post();
    }
    // An exclusive, non-blocking flock on TIPOS taken through a separate descriptor stands for
    // another program holding the table. The assertion makes sure the lock was really taken.
    const int fd = ::open(dbase::findFile(estado().DirDatos, "tipos.dbf")->c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // The move back tries the merge and fails: step 5 and the same window stay, with one error
    // shown.
    form->BAnteriorClick();
    EXPECT_EQ(estado().Paso, 5);
    EXPECT_EQ(form->ventanaPaso(), tipos.data());
    ASSERT_FALSE(tipos.isNull());
    EXPECT_TRUE(tipos->isVisible());
    ASSERT_EQ(dialogos->errores.size(), 1u);
    EXPECT_NE(dialogos->errores[0].find("TIPOS y TIPGRUP se han quedado como estaban"), std::string::npos);

    // No yes/no answer is scripted, so the question counts as Cancel and the window stays open.
    form->Salir1Click();  // the question answered Cancel
    EXPECT_EQ(dialogos->preguntas, std::vector<std::string>{vorazo::kSalirSinGuardarTipos});
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(tipos.isNull());

    dialogos->textos = {std::string("copia")};
    // The save lets dbase::Error escape its handler. Before that, the error count reaches three,
    // and the folder and the window stay as they were.
    EXPECT_THROW(form->Salvardatoscomo1Click(), dbase::Error);
    EXPECT_EQ(estado().DirDatos, prog.ruta() / "datos");
    EXPECT_EQ(form->ventanaPaso(), tipos.data());
    EXPECT_EQ(dialogos->errores.size(), 3u);
    ::close(fd);
    EXPECT_EQ(asignaturas("tipos2"), std::vector<std::string>{"MUS"});
    EXPECT_TRUE(asignaturas("tipos").empty());

    // The same move now merges. The window is freed, step 4 becomes current (back from 5), no new
    // error appears, and MUS reaches TIPOS.
    form->BAnteriorClick();
    EXPECT_TRUE(tipos.isNull());
    EXPECT_EQ(estado().Paso, 4);
    EXPECT_EQ(dialogos->errores.size(), 3u);
    EXPECT_EQ(asignaturas("tipos"), std::vector<std::string>{"MUS"});
}

// "&Salir" with the merge failing, answered OK: the program ends without
// the merge; TIPOS keeps its rows and TIPOS2 the session's, until the next load.
TEST_F(Ventana, SalirAceptandoPerderLosTiposNoGuardados) {
    abreDatos("datos");
    estado().TNCSel = "D1ESO 1";
    form->MITiposClick();
    QPointer<QWidget> tipos = form->ventanaPaso();
    ASSERT_FALSE(tipos.isNull());
    form->show();
    {
        dbase::Cursor t(estado().DirDatos, "tipos2");
        t.append();
        t.setInt("N", 1);
        t.setString("TNC", "D1ESO 1");
        t.post();
    }
    const int fd = ::open(dbase::findFile(estado().DirDatos, "tipos.dbf")->c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // Answering yes to the exit question ends the program with the merge failed. The two record
    // counts show that neither table was touched.
    dialogos->respuestas = {true};
    form->Salir1Click();
    ::close(fd);
    EXPECT_EQ(dialogos->errores.size(), 1u);
    EXPECT_EQ(dialogos->preguntas, std::vector<std::string>{vorazo::kSalirSinGuardarTipos});
    EXPECT_TRUE(tipos.isNull());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dbase::Cursor(estado().DirDatos, "tipos2", dbase::OpenMode::ReadOnly).recordCount(), 1u);
    EXPECT_EQ(dbase::Cursor(estado().DirDatos, "tipos", dbase::OpenMode::ReadOnly).recordCount(), 0u);
}

TEST_F(Ventana, SalvarComoVuelveAEntrarEnElPasoSobreLaCarpetaNueva) {
    abreDatos("datos");
    estado().TNCSel = "D1ESO 1";
    estado().CursoSel = "1";
    form->MITiposClick();
    // The old step window must be freed by the save. A new one is opened on the copy, still at
    // step 5, and the title then names the copy with course 1.
    QPointer<QWidget> antes = form->ventanaPaso();
    dialogos->textos = {std::string("copia")};
    form->Salvardatoscomo1Click();
    EXPECT_TRUE(antes.isNull());
    ASSERT_NE(form->ventanaPaso(), nullptr);
    EXPECT_EQ(estado().Paso, 5);
    EXPECT_EQ(estado().DirDatos, prog.ruta() / "copia");
    EXPECT_EQ(form->windowTitle().toStdString(), "Datos [" + (prog.ruta() / "copia").string() + "/] 1");
    EXPECT_TRUE(dbase::tableExists(prog.ruta() / "copia", "tipgrup2"));
}

// The main window names the folder that is open, however it came to be open,
// and no folder once none is.
TEST_F(Ventana, ElTituloNombraLaCarpetaAbierta) {
    carpetaDatos("uno");
    carpetaDatos("dos");
    fs::create_directories(prog.ruta() / "mala");  // no course table: refused
    demo::EscuelaDemo escuela;
    escuela.cursos = {{"1EM", "M", "ESO", "1", "1º ESO mañana"}};
    demo::escribeIntercambio(escuela, prog.ruta() / "VTEMP");
    // Each showing of the data dialog runs the next scripted action, and an empty script rejects
    // it.
    std::deque<std::function<int(vorazo::TDatosForm&)>> guion;
    alDialogoDatos([&](vorazo::TDatosForm& d) {
        if (guion.empty()) return int(QDialog::Rejected);
        auto paso = guion.front();
        guion.pop_front();
        return paso(d);
    });
    // `elige` selects a folder with every question answered yes and accepts the dialog. `importa`
    // presses the import button, which reads the exchange folder VTEMP written above and asks for
    // a new folder's name.
    const auto elige = [this](const std::string& carpeta) {
        return [this, carpeta](vorazo::TDatosForm&) {
            DialogosGuion d;
            d.respuestaPorDefecto = true;
            vorazo::SeleccionaDatos(estado(), d, carpeta);
            return int(QDialog::Accepted);
        };
    };
    const auto importa = [](vorazo::TDatosForm& d) {
        d.BImportarClick();
        return d.result();
    };
    const auto titulo = [this](const std::string& carpeta) {
        return "Datos [" + (prog.ruta() / carpeta).string() + "/] " + estado().CursoSel;
    };
    EXPECT_EQ(form->windowTitle().toStdString(), "Organizador de grupos");

    guion = {elige("uno")};
    form->MIDatosClick();
    EXPECT_EQ(form->windowTitle().toStdString(), titulo("uno"));

    dialogos->textos = {std::string("copia")};
    form->Salvardatoscomo1Click();
    EXPECT_EQ(form->windowTitle().toStdString(), titulo("copia"));

    guion = {elige("dos")};
    form->MIDatosClick();
    EXPECT_EQ(form->windowTitle().toStdString(), titulo("dos"));

    guion = {importa};
    dialogos->textos = {std::string("importada")};
    dialogos->respuestaPorDefecto = true;
    form->MIDatosClick();
    ASSERT_EQ(estado().DirDatos, prog.ruta() / "importada");
    EXPECT_EQ(form->windowTitle().toStdString(), titulo("importada"));

    // Refused, then the data dialog again, cancelled: no folder is open.
    guion = {elige("mala")};
    form->MIDatosClick();
    ASSERT_FALSE(estado().hayDatos());
    EXPECT_EQ(form->windowTitle().toStdString(), "Organizador de grupos");
}

TEST_F(Ventana, AyudaYMemoriaInsuficiente) {
    std::vector<fs::path> abiertos;
    auto abre = [&](const fs::path& p) {
        abiertos.push_back(p);
        return true;
    };
    // With the help file missing, the opener is not called and the notice names the file.
    vorazo::MuestraAyuda(prog.ruta(), *dialogos, abre);
    EXPECT_TRUE(abiertos.empty());
    ASSERT_EQ(dialogos->avisos.size(), 1u);
    EXPECT_NE(dialogos->avisos[0].find("vevivivor8.chm"), std::string::npos);

    // The file is found in upper case. An opener that returns false adds a second notice.
    EscribeFichero(prog.ruta() / "VEVIVIVOR8.CHM", "ayuda");
    vorazo::MuestraAyuda(prog.ruta(), *dialogos, abre);
    EXPECT_EQ(abiertos, std::vector<fs::path>{prog.ruta() / "VEVIVIVOR8.CHM"});
    vorazo::MuestraAyuda(prog.ruta(), *dialogos, [](const fs::path&) { return false; });
    EXPECT_EQ(dialogos->avisos.size(), 2u);

    EXPECT_EQ(vorazo::TextoMemInsuf("EN MEMOFIJA 1"), "MEMORIA INSUFICIENTE EN MEMOFIJA 1");
    // A 200-character text is kept whole behind the prefix.
    const std::string largo(200, 'x');
    EXPECT_EQ(vorazo::TextoMemInsuf(largo.c_str()), "MEMORIA INSUFICIENTE " + largo);

    vorazo::TEsperaForm espera(form.get());
    EXPECT_EQ(espera.windowTitle().toStdString(), "Un momento, por favor");
    EXPECT_EQ(espera.Texto->text().toStdString(), "Texto");
    EXPECT_EQ(espera.size(), QSize(237, 51));
}

namespace {

// Throws dbase::Error from inside event handling for QEvent::User, to check that an exception
// escaping a handler reaches the error display.
class Lanza : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw dbase::Error("No se puede abrir la tabla ALUM");
        return QObject::event(e);
    }
};

}  // namespace

TEST(ManejadorErrores, ErrorDeUnManejadorSeMuestraYElProgramaSigue) {
    AseguraAplicacion();
    ASSERT_NE(dynamic_cast<vorazo::AplicacionVorazo*>(QCoreApplication::instance()), nullptr);
    std::vector<std::string> mostrados;
    vorazo::PonPresentadorErrores([&](const std::string& t) { mostrados.push_back(t); });
    {
        vorazo::CursorEspera espera;
        vorazo::Protege([] { throw dbase::Error("Disco lleno"); });
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    vorazo::Protege([] { throw std::runtime_error("otro"); });
    vorazo::Protege([] { throw 3; });
    EXPECT_EQ(mostrados, (std::vector<std::string>{"Disco lleno", "otro", "Error inesperado"}));
    // An error escaping an event handler reaches the same display.
    Lanza objeto;
    QEvent evento(QEvent::User);
    QCoreApplication::sendEvent(&objeto, &evento);
    EXPECT_EQ(mostrados.back(), "No se puede abrir la tabla ALUM");
    // The display is reset so that later tests do not write into this test's vector after it is
    // destroyed.
    vorazo::PonPresentadorErrores({});
}

TEST_F(Ventana, ExportarSinCursoVuelveConElAvisoDelCurso) {
    abreDatos("datos");
    std::string titulo;
    // Closes the export dialog as soon as its modal loop runs.
    QTimer cierra;
    QObject::connect(&cierra, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            titulo = w->windowTitle().toStdString();
            w->close();
        }
    });
    cierra.start(10);
    form->MIExportarClick();
    cierra.stop();
    EXPECT_EQ(titulo, "Exportar");
    // With no course selected, closing the export falls back to step 2 with the course notice and
    // a step window open.
    EXPECT_EQ(dialogos->avisos, std::vector<std::string>{vorazo::kAvisoSinCurso});
    EXPECT_EQ(estado().Paso, 2);
    EXPECT_NE(form->ventanaPaso(), nullptr);
}

TEST_F(Ventana, AlSalirCorreElCierreDeLaVentanaDelPaso) {
    abreDatos("datos");
    {
        dbase::Cursor cursos(estado().DirDatos, "cursos");
        cursos.append();
        cursos.setInt("N", 1);
        cursos.setString("TURNO", "D");
        cursos.setString("NIVEL", "1ESO");
        cursos.setString("CURSO", "1");
        cursos.setString("TNC", "D1ESO1");
        cursos.post();
    }
    form->MISelecCursoClick();
    ASSERT_EQ(estado().Paso, 2);
    form->show();
    // Closing the main window runs the course list's closing handler, which selects the course
    // under its cursor, here the only row, and frees the step window.
    form->close();
    // The course list's closing handler selected the course under its cursor.
    EXPECT_EQ(estado().TNCSel, "D1ESO1");
    EXPECT_EQ(form->ventanaPaso(), nullptr);
}

TEST_F(Ventana, SelectorCanceladoOSinLineaNoCambiaNadaPeroCierraDatos) {
    abreDatos("anterior");
    carpetaDatos("otra");
    const fs::path antes = estado().DirDatos;
    // The selector is tried once rejected and once accepted, each time after its highlight has
    // been cleared. Neither changes the folder, both end the data dialog as Accepted, and the
    // global selector pointer is cleared again.
    for (int resultado : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        vorazo::TDatosForm datos(form.get(), estado(), *dialogos);
        vorazo::PonEjecutorModal([&](QDialog& d) {
            auto* selec = dynamic_cast<vorazo::TSelecDatosForm*>(&d);
            EXPECT_NE(selec, nullptr);
            if (selec) {
                EXPECT_EQ(selec->ListBox1->count(), 2);
                // It opens on the open folder; the user takes the highlight away.
                const auto marcadas = selec->ListBox1->selectedItems();
                EXPECT_EQ(marcadas.size(), 1);
                if (!marcadas.isEmpty()) {
                    EXPECT_EQ(marcadas.front()->text(), QStringLiteral("anterior"));
                }
                selec->ListBox1->clearSelection();
            }
            return resultado;  // no line highlighted
        });
        datos.BSelecClick();
        EXPECT_EQ(datos.result(), int(QDialog::Accepted)) << resultado;
        EXPECT_EQ(estado().DirDatos, antes) << resultado;
        EXPECT_EQ(vorazo::SelecDatosForm, nullptr);
    }
    EXPECT_TRUE(dialogos->avisos.empty());
}
