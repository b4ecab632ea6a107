// Every text of the course data windows shows whole in the font in use,
// rendered offscreen at the window's default size.
#include "comun/aplicacion_prueba.h"
#include "carpeta_prueba.h"
#include "comun/textos_caben.h"

#include "grupos/editors/alumnos.h"
#include "grupos/editors/asigcur.h"
#include "grupos/editors/cursos.h"
#include "grupos/editors/listas.h"

#include <QApplication>
#include <QScrollBar>

namespace {

using Lista = std::vector<std::string>;

using prueba::aplicacion;

// Every column of a list in view at the window's default size.
void enteraALoAncho(widgets::RejillaDatos* r) {
    // A fatal assertion in a void helper leaves only this helper, so the caller's remaining checks
    // still run.
    ASSERT_NE(r, nullptr);
    // A visible horizontal scrollbar means some column lies beyond the right edge. The object name
    // tells which grid it was.
    EXPECT_FALSE(r->horizontalScrollBar()->isVisible()) << r->objectName().toStdString();
}

class TextosCabenEditores : public prueba::CarpetaDatos {
protected:
    void SetUp() override {
        aplicacion();
        CarpetaDatos::SetUp();
        anade("cursos", {{{"ABREV", "1E"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "1"}, {"TNC", "MESO1"}, {"NGRUP", 3}}});
        anade("alum", {alumno("Pérez", "MESO1", {"MAT", "FRA"})});
        estado.TNCSel = "MESO1";
    }
};

TEST_F(TextosCabenEditores, CadaVentanaDeLasListas) {
    {
        vorazo::TCursosForm w(nullptr, estado);
        EXPECT_EQ(prueba::TextosCortados(&w), Lista{});
    }
    {
        vorazo::TAlumForm w(nullptr, estado);
        EXPECT_EQ(prueba::TextosCortados(&w), Lista{});
    }
    {
        vorazo::TAsigCurForm w(nullptr, estado);
        EXPECT_EQ(prueba::TextosCortados(&w), Lista{});
    }
    {
        vorazo::TNomAsgForm w(nullptr, estado);
        EXPECT_EQ(prueba::TextosCortados(&w), Lista{});
        enteraALoAncho(w.rejilla());
    }
    {
        vorazo::TProfesForm w(nullptr, estado);
        EXPECT_EQ(prueba::TextosCortados(&w), Lista{});
        enteraALoAncho(w.rejilla());
    }
    {
        vorazo::TAulasForm w(nullptr, estado);
        EXPECT_EQ(prueba::TextosCortados(&w), Lista{});
        enteraALoAncho(w.rejilla());
    }
    {
        vorazo::TGrupForm w(nullptr, estado);
        EXPECT_EQ(prueba::TextosCortados(&w), Lista{});
        enteraALoAncho(w.rejilla());
    }
}

}  // namespace
