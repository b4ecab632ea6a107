// Every text of the shell's windows shows whole in the font in use, rendered
// offscreen at the window's default size.
#include "comun/textos_caben.h"
#include "test_shell_comun.h"

#include "grupos/editors/selec_listado.h"
#include "grupos/shell/controla.h"
#include "grupos/shell/datos.h"
#include "grupos/servicios/espera.h"
#include "grupos/shell/exportar.h"
#include "widgets/cajas.h"

#include <QListWidget>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextEdit>

namespace {

using prueba::TextosCortados;
using prueba_shell::AseguraAplicacion;
using Lista = std::vector<std::string>;
namespace fs = std::filesystem;

TEST(TextosCaben, VentanaPrincipalYDialogosDelShell) {
    AseguraAplicacion();
    prueba_shell::Carpeta prog;
    const fs::path antes = fs::current_path();
    // The program folder becomes the working directory, and the one folder created in it gives the
    // folder list exactly one line to measure.
    fs::current_path(prog.ruta());
    fs::create_directories(prog.ruta() / "Curso 2025-2026 bachillerato");
    {
        vorazo::TControlaForm form;
        form.ponDialogos(std::make_unique<prueba_shell::DialogosGuion>());
        EXPECT_EQ(TextosCortados(&form), Lista{}) << "welcome";
        // Each data dialog is refused at once, so "Siguiente" reaches step 1 with the toolbar
        // showing and no modal loop left open.
        vorazo::PonEjecutorModal([](QDialog&) { return int(QDialog::Rejected); });
        form.BSiguienteClick();
        ASSERT_FALSE(form.bienvenida());
        EXPECT_EQ(TextosCortados(&form), Lista{}) << "toolbar";
        // The default modal runner comes back before the dialogs below are built, so later code
        // runs them for real.
        vorazo::PonEjecutorModal({});

        vorazo::EstadoAsistente& estado = form.estado();
        prueba_shell::DialogosGuion d;
        vorazo::TDatosForm datos(&form, estado, d);
        EXPECT_EQ(TextosCortados(&datos), Lista{});
        // The single line is the folder created above, whose long name is the text that must fit.
        vorazo::TSelecDatosForm selec(&datos, prog.ruta());
        ASSERT_EQ(selec.ListBox1->count(), 1);
        EXPECT_EQ(TextosCortados(&selec), Lista{});
        vorazo::TExportarForm exportar(&form, estado, d);
        EXPECT_EQ(TextosCortados(&exportar), Lista{});
        vorazo::TSelecListadosForm listados(&form);
        EXPECT_EQ(TextosCortados(&listados), Lista{});
        vorazo::TEsperaForm espera(&form);
        // A sample text gives the wait window something to measure.
        espera.Texto->setText(QStringLiteral("Clasificando los tipos"));
        EXPECT_EQ(TextosCortados(&espera), Lista{});
    }
    fs::current_path(antes);
}

// A box is at least as wide as its caption needs beside the title bar's buttons.
TEST(TextosCaben, CajaTanAnchaComoSuTitulo) {
    AseguraAplicacion();
    QMessageBox caja(QMessageBox::NoIcon, QStringLiteral("Organizador de grupos"), QStringLiteral("Proceso terminado"),
                     QMessageBox::Ok);
    // The hint is taken before widening so that the first check can show that the unwidened box
    // would have cut its title.
    const int antes = caja.sizeHint().width();
    widgets::AnchoParaTitulo(caja);
    caja.show();
    QFont negrita = caja.font();
    negrita.setBold(true);
    const int titulo = QFontMetrics(negrita).horizontalAdvance(caja.windowTitle());
    // The 100 pixels leave room for the title bar's buttons, and the title is measured in a bold
    // copy of the box's font.
    EXPECT_LT(antes, titulo + 100);  // the case that was cut
    EXPECT_GE(caja.width(), titulo + 100);
}

}  // namespace
