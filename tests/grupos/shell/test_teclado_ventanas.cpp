// What a user meets first in Vorazo's own windows: which control each
// Alt+letter presses in every layout, Enter on the focused button, the
// questions' buttons, and the data dialog's caption when the import ends.
#include "escuela_prueba.h"
#include "test_shell_comun.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/controla.h"
#include "grupos/shell/datos.h"
#include "grupos/shell/dialogos_qt.h"
#include "grupos/shell/exportar.h"
#include "widgets/teclado.h"

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using prueba_shell::AseguraAplicacion;
using prueba_shell::Carpeta;
namespace fs = std::filesystem;

struct Caso {
    QChar letra;
    QPushButton* esperado;  // nullptr: no control carries it
    const char* que;
};

void compruebaCasos(QWidget* ventana, const std::vector<Caso>& casos, const char* capa) {
    ASSERT_TRUE(widgets::UsaTecladoWindows(ventana)) << capa;
    for (const auto& c : casos)
        EXPECT_EQ(widgets::DestinoAcelerador(ventana, c.letra), c.esperado) << capa << ": " << c.que;
}

class TecladoControla : public ::testing::Test {
protected:
    void SetUp() override {
        AseguraAplicacion();
        antes = fs::current_path();
        fs::current_path(prog.ruta());
        form = std::make_unique<vorazo::TControlaForm>();
        form->ponDialogos(std::make_unique<prueba_shell::DialogosGuion>());
    }
    void TearDown() override {
        form.reset();
        vorazo::PonEjecutorModal({});
        fs::current_path(antes);
    }
    // Each showing of the data dialog is cancelled and counted.
    void cuentaDatos() {
        vorazo::PonEjecutorModal([this](QDialog&) {
            ++dialogosDatos;
            return int(QDialog::Rejected);
        });
    }
    void activa(QWidget* w) {
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    Carpeta prog;
    fs::path antes;
    std::unique_ptr<vorazo::TControlaForm> form;
    int dialogosDatos = 0;
};

TEST_F(TecladoControla, CadaLetraDeLaVentanaPrincipalEnCadaCapa) {
    auto* f = form.get();
    const std::vector<Caso> casos = {
        {'s', f->BSiguiente, "Siguiente before Salir"}, {'a', f->BAnterior, "Anterior before Ayuda"},
        {'i', f->BIrA, "Ir a"},                          {'x', nullptr, "nobody"},
    };
    compruebaCasos(f, casos, "welcome");
    cuentaDatos();
    f->BSiguienteClick();  // step 1, cancelled: the toolbar stays
    ASSERT_FALSE(f->bienvenida());
    ASSERT_EQ(f->estado().Paso, 1);
    compruebaCasos(f, casos, "toolbar");
    // Passed over while disabled or hidden.
    f->BSiguiente->setEnabled(false);
    f->BAnterior->hide();
    compruebaCasos(f, {{'s', f->BSalir, "Siguiente disabled: Salir"}, {'a', f->BAyuda, "Anterior hidden: Ayuda"}},
                   "toolbar");
}

TEST_F(TecladoControla, AltSPulsaSiguienteCadaVezYEnterElBotonConElFoco) {
    cuentaDatos();
    activa(form.get());
    for (int vez = 1; vez <= 2; ++vez) {
        QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogosDatos, vez);  // "&Siguiente" pressed, not the focus moved to "&Salir"
        EXPECT_TRUE(form->isVisible());
    }
    form->BAnterior->setFocus();
    QTest::keyClick(form->BAnterior, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogosDatos, 3);
}

TEST_F(TecladoControla, DialogosDeDatosYExportar) {
    vorazo::EstadoAsistente estado;
    prueba_shell::DialogosGuion d;
    vorazo::TDatosForm datos(form.get(), estado, d);
    compruebaCasos(&datos,
                   {{'s', datos.BSelec, "Seleccionar datos"},
                    {'i', datos.BImportar, "Importar datos"},
                    {'c', datos.BSalir, "Cancelar"}},
                   "Datos");
    vorazo::TSelecDatosForm selec(&datos, prog.ruta());
    compruebaCasos(&selec, {{'o', nullptr, "OK carries no letter"}}, "Seleccionar datos");
    vorazo::TExportarForm exportar(form.get(), estado, d);
    compruebaCasos(&exportar, {{'e', exportar.BOK, "Exportar"}, {'c', exportar.BCancelar, "Cancelar"}}, "Exportar");
}

// The folder list opens with the line under its focus frame highlighted: the
// open data folder when it is listed, else the first; the arrows move from
// there. With everything unhighlighted (Ctrl+Space), the first arrow key
// highlights the line under the frame instead of moving past it.
TEST_F(TecladoControla, ListaDeCarpetasSeEligeConLasFlechas) {
    for (const char* n : {"curso1", "curso2", "curso3"}) fs::create_directories(prog.ruta() / n);
    vorazo::EstadoAsistente estado;
    prueba_shell::DialogosGuion d;
    vorazo::TDatosForm datos(form.get(), estado, d);
    struct Caso {
        fs::path abierta;
        const char* alAbrir;
        const char* trasBajar;
    };
    for (const Caso& c : {Caso{{}, "curso1", "curso2"}, Caso{prog.ruta() / "curso2", "curso2", "curso3"},
                          Caso{prog.ruta() / "curso3" / "", "curso3", "curso3"},
                          Caso{prog.ruta() / "otra", "curso1", "curso2"}}) {
        SCOPED_TRACE(c.abierta.string());
        vorazo::TSelecDatosForm selec(&datos, prog.ruta(), c.abierta);
        selec.show();
        QApplication::setActiveWindow(&selec);
        selec.ListBox1->setFocus();
        ASSERT_EQ(selec.ListBox1->count(), 3);
        auto marcada = [&] {
            const auto m = selec.ListBox1->selectedItems();
            return m.size() == 1 ? m.front()->text().toStdString() : std::string("(ninguna)");
        };
        EXPECT_EQ(marcada(), c.alAbrir);
        EXPECT_EQ(selec.ListBox1->currentItem()->text().toStdString(), c.alAbrir);
        QTest::keyClick(selec.ListBox1, Qt::Key_Down);
        EXPECT_EQ(marcada(), c.trasBajar);
        QTest::keyClick(selec.ListBox1, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_EQ(marcada(), "(ninguna)");
        QTest::keyClick(selec.ListBox1, Qt::Key_Up);
        EXPECT_EQ(marcada(), c.trasBajar);
    }
}

// The questions that offer OK and Cancel and show no icon.
TEST(DialogosQt, PreguntaConAceptarYCancelarSinIcono) {
    AseguraAplicacion();
    vorazo::DialogosQt dialogos;
    for (const bool aceptar : {true, false}) {
        QMessageBox::StandardButtons botones;
        QMessageBox::Icon icono = QMessageBox::Critical;
        QString titulo;
        QTimer::singleShot(0, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(caja, nullptr);
            botones = caja->standardButtons();
            icono = caja->icon();
            titulo = caja->windowTitle();
            caja->button(aceptar ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        EXPECT_EQ(dialogos.confirma("Esta carpeta ya existe ¿Continuar?"), aceptar);
        EXPECT_EQ(botones, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(icono, QMessageBox::NoIcon);
        EXPECT_EQ(titulo, QString::fromUtf8("Atención"));
    }
}

// "Proceso terminado" comes with the new folder already in the caption.
TEST(ImportarDesdeElDialogo, ElTituloNombraLaCarpetaAntesDelAviso) {
    AseguraAplicacion();
    prueba_intercambio::CarpetaTemporal raiz;
    const fs::path vtemp = raiz.ruta() / "VTEMP", programa = raiz.ruta() / "programa";
    fs::create_directories(programa);
    demo::escribeIntercambio(prueba_intercambio::escuelaPequena(), vtemp);
    prueba_intercambio::IntercambioEn entorno(vtemp);

    struct Dialogos : prueba_intercambio::DialogosGuion {
        std::function<void()> alMensaje;
        void mensaje(const std::string& t) override {
            DialogosGuion::mensaje(t);
            if (alMensaje) alMensaje();
        }
    } d;
    vorazo::EstadoAsistente estado;
    estado.DirPrograma = programa;
    estado.CursoSel = "1";
    vorazo::TDatosForm datos(nullptr, estado, d);
    std::string tituloAlAviso;
    d.alMensaje = [&] { tituloAlAviso = datos.windowTitle().toStdString(); };
    datos.BImportarClick();
    ASSERT_EQ(d.mensajes, std::vector<std::string>{"Proceso terminado"});
    EXPECT_EQ(tituloAlAviso, "Datos [" + (programa / "Curso 2026" / "").string() + "] 1");
}

TEST(DialogoModal, AlCerrarseDevuelveElTecladoALaVentanaDeDebajo) {
    // While the dialog was open another window (the toolbar) was activated,
    // as the window manager does when a message box over the dialog closes.
    AseguraAplicacion();
    QWidget debajo, barra;
    debajo.resize(300, 200);
    barra.resize(300, 60);
    barra.show();
    debajo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&barra));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&debajo));
    debajo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&debajo));
    QDialog dialogo(&debajo);
    bool barraActiva = false;
    QTimer::singleShot(0, &dialogo, [&] {
        barra.activateWindow();
        barraActiva = QTest::qWaitFor([&] { return QApplication::activeWindow() == &barra; }, 2000);
        dialogo.hide();
        dialogo.done(QDialog::Rejected);
    });
    vorazo::PonEjecutorModal({});
    EXPECT_EQ(vorazo::EjecutaModal(dialogo), QDialog::Rejected);
    ASSERT_TRUE(barraActiva);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &debajo; }, 2000));
}

TEST(DialogoModal, AlCerrarseDevuelveElTecladoALaVentanaQueLoTenia) {
    // The organiser window belongs to the main window (the toolbar) but is
    // opened from the types window, which has the keyboard again afterwards.
    AseguraAplicacion();
    QWidget barra, tipos;
    barra.resize(300, 60);
    tipos.resize(300, 200);
    barra.show();
    tipos.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&barra));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tipos));
    tipos.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tipos));
    QDialog dialogo(&barra);
    bool abierto = false;
    QTimer::singleShot(0, &dialogo, [&] {
        abierto = QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialogo; }, 2000);
        dialogo.done(QDialog::Rejected);
    });
    vorazo::PonEjecutorModal({});
    EXPECT_EQ(vorazo::EjecutaModal(dialogo), QDialog::Rejected);
    ASSERT_TRUE(abierto);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &tipos; }, 2000));
    EXPECT_NE(QApplication::activeWindow(), &barra);
}

TEST(ElegirCarpeta, LaCarpetaQueSeVeEsLaQueAbreEnter) {
    // A school with one data folder: the keyboard user reaches the list and
    // presses Enter at once, or Down first, as in any list of the system.
    AseguraAplicacion();
    Carpeta prog;
    fs::create_directories(prog.ruta() / "escuela_demo");
    for (const bool bajaAntes : {false, true}) {
        vorazo::TSelecDatosForm selec(nullptr, prog.ruta());
        ASSERT_EQ(selec.ListBox1->count(), 1);
        selec.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&selec));
        selec.ListBox1->setFocus();
        if (bajaAntes) QTest::keyClick(selec.ListBox1, Qt::Key_Down);
        const auto marcadas = selec.ListBox1->selectedItems();
        ASSERT_EQ(marcadas.size(), 1);
        EXPECT_EQ(marcadas.front()->text(), QStringLiteral("escuela_demo"));
        QTest::keyClick(selec.ListBox1, Qt::Key_Return);
        EXPECT_EQ(selec.result(), QDialog::Accepted);
    }
}

}  // namespace
