// Every grid of Vorazo that edits a table, driven by real key events as a new
// user drives it from the moment its window opens: the cell each key sequence
// reaches and the value then stored in the table on disk. The first column (the first four in the
// group-subtype editor) is fixed: only shown, never the current cell.
#include "comun/aplicacion_prueba.h"
#include "carpeta_prueba.h"

#include "grupos/editors/alumnos.h"
#include "grupos/editors/asigcur.h"
#include "grupos/editors/cursos.h"
#include "grupos/editors/listas.h"
#include "grupos/types/editipgrup2.h"
#include "grupos/types/editipos2.h"
#include "widgets/rejilla_datos.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using prueba::aplicacion;

struct Tecla {
    Qt::Key tecla;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};
const Tecla ctrlInicio{Qt::Key_Home, Qt::ControlModifier}, inicio{Qt::Key_Home}, izq{Qt::Key_Left}, der{Qt::Key_Right},
    fin{Qt::Key_End}, ctrlFin{Qt::Key_End, Qt::ControlModifier}, abajo{Qt::Key_Down}, tab{Qt::Key_Tab};

class RejillasAlTeclado : public prueba::CarpetaDatos {
protected:
    void SetUp() override {
        aplicacion();
        CarpetaDatos::SetUp();
        estado.TurnoSel = "M";
        estado.NivelSel = "ESO";
        estado.CursoSel = "1";
        estado.TNCSel = "MESO1";
        // The selected course is not the first row.
        anade("cursos", {{{"ABREV", std::string("1E")}, {"TURNO", std::string("M")}, {"NIVEL", std::string("ESO")},
                          {"CURSO", std::string("1")}, {"TNC", std::string("MESO1")}, {"NGRUP", 2}},
                         {{"ABREV", std::string("0B")}, {"TURNO", std::string("M")}, {"NIVEL", std::string("BACH")},
                          {"CURSO", std::string("1")}}});
        auto abad = alumno("Abad", "MESO1", {"MAT", "ING"});
        abad["GRUPO"] = std::string("B");
        anade("alum", {alumno("Pérez", "MESO1", {"MAT", "FRA"}), abad});
        anade("nomasg", {{{"ABREV", std::string("MAT")}, {"NOMBRE", std::string("Matemáticas")}}});
        anade("prof", {{{"ABREV", std::string("ANA")}, {"NOMBRE", std::string("Ana")}}});
        anade("aulas", {{{"ABREV", std::string("A1")}, {"NOMBRE", std::string("Aula 1")}}});
        anade("tipgrup2", {{{"N", 5}, {"NALUM", 1}, {"TNC", std::string("MESO1")}, {"TNCG", std::string("MESO1A")},
                            {"GRUPO", std::string("A")}, {"ASIG1", std::string("MAT")}}});
        anade("tipos2", {{{"N", 1}, {"NALUM", 2}, {"TNC", std::string("MESO1")}, {"ASIGS", std::string("X")},
                          {"ASIG1", std::string("MAT")}}});
    }

    // `campo` of the row of `tabla` whose `clave` is `valor`, read from disk.
    std::string guardado(const char* tabla, const char* clave, const char* valor, const char* campo) {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setFilter({{clave, std::string(valor)}});
        c.first();
        return c.isEmpty() ? "(sin fila)" : c.getString(campo);
    }
};

// A window open on the folder and the grid the keys go to.
struct Abierta {
    std::unique_ptr<QWidget> ventana;
    widgets::RejillaDatos* rejilla = nullptr;
};
template <class V, class R>
Abierta abierta(std::unique_ptr<V> v, R rejilla) {
    auto* r = rejilla(*v);
    return {std::move(v), r};
}

TEST_F(RejillasAlTeclado, CadaVentanaTeclasCeldaYValorGuardado) {
    using Abre = std::function<Abierta(vorazo::EstadoAsistente&, const std::filesystem::path&)>;
    const Abre cursos = [](auto& e, auto&) {
        return abierta(std::make_unique<vorazo::TCursosForm>(nullptr, e), [](auto& w) { return w.DBGridCursos; });
    };
    const Abre alumnos = [](auto& e, auto&) {
        return abierta(std::make_unique<vorazo::TAlumForm>(nullptr, e), [](auto& w) { return w.DBGridAlum; });
    };
    const Abre asigcur = [](auto& e, auto&) {
        return abierta(std::make_unique<vorazo::TAsigCurForm>(nullptr, e), [](auto& w) { return w.DBGridAsigCurOpt; });
    };
    const Abre nomasg = [](auto& e, auto&) {
        return abierta(std::make_unique<vorazo::TNomAsgForm>(nullptr, e), [](auto& w) { return w.rejilla(); });
    };
    const Abre profes = [](auto& e, auto&) {
        return abierta(std::make_unique<vorazo::TProfesForm>(nullptr, e), [](auto& w) { return w.rejilla(); });
    };
    const Abre aulas = [](auto& e, auto&) {
        return abierta(std::make_unique<vorazo::TAulasForm>(nullptr, e), [](auto& w) { return w.rejilla(); });
    };
    const Abre grupos = [](auto& e, auto&) {
        return abierta(std::make_unique<vorazo::TGrupForm>(nullptr, e), [](auto& w) { return w.rejilla(); });
    };
    const Abre tipgrup = [](auto&, auto& d) {
        return abierta(std::make_unique<vorazo::TEdiTipGrupForm2>(nullptr, d, "A"),
                       [](auto& w) { return w.wwDBGridTipGrup; });
    };
    const Abre tipos = [](auto&, auto& d) {
        return abierta(std::make_unique<vorazo::TEdiTiposForm2>(nullptr, d, "MESO1", "X"),
                       [](auto& w) { return w.wwDBGridTipGrup; });
    };
    const struct {
        const char* ventana;
        const Abre& abre;
        std::vector<Tecla> teclas;
        int fila;
        const char* celda;    // field of the cell reached
        const char* escrito;  // typed there, then Enter; " " is Space
        const char *tabla, *clave, *valor, *campo, *esperado;  // what the table holds after closing
    } casos[] = {
        // The list opens on the selected course.
        {"cursos, al entrar", cursos, {}, 1, "ABREV", "2E", "cursos", "TNC", "MESO1", "ABREV", "2E"},
        {"cursos", cursos, {ctrlInicio, der, der, der, der}, 0, "NGRUP", "7", "cursos", "ABREV", "0B", "NGRUP", "7"},
        {"cursos", cursos, {fin, inicio, izq, der}, 1, "TURNO", "T", "cursos", "ABREV", "1E", "TURNO", "T"},
        // Space ticks the first row's check box, it does not press the first
        // button of the tool bar, "&Limpiar grupos y divisiones".
        {"alumnos, al entrar", alumnos, {}, 0, "ANULAR", " ", "alum", "NOMBRE", "Abad", "GRUPO", "B"},
        {"alumnos", alumnos, {abajo}, 1, "ANULAR", " ", "alum", "NOMBRE", "Pérez", "ANULAR", "T"},
        {"alumnos", alumnos, {tab, tab}, 0, "NOMBRE", "Ayala", "alum", "NOMBRE", "Ayala", "TNC", "MESO1"},
        {"asignaturas del curso", asigcur, {ctrlInicio, der, der}, 0, "CUENTA", " ", "asigcur", "ASIG", "FRA", "CUENTA", "F"},
        {"asignaturas del curso", asigcur, {ctrlFin, ctrlInicio}, 0, "ASIG", "LAT", "asigcur", "ASIG", "LAT", "TNC", "MESO1"},
        {"nombres de asignaturas", nomasg, {ctrlInicio, izq}, 0, "ABREV", "MTM", "nomasg", "NOMBRE", "Matemáticas", "ABREV", "MTM"},
        {"profesores", profes, {fin}, 0, "DEPART", "Lengua", "prof", "ABREV", "ANA", "DEPART", "Lengua"},
        {"aulas", aulas, {ctrlInicio, der, der}, 0, "EDIFICIO", "B", "aulas", "ABREV", "A1", "EDIFICIO", "B"},
        // Read-only cells: the arrows move, nothing is written.
        {"grupos", grupos, {ctrlInicio, fin}, 0, "GRUPO", "Z", "grupos", "GRUPO", "Z", "GRUPO", "(sin fila)"},
        {"subtipos de grupo", tipgrup, {}, 0, "ASIG1", nullptr, "tipgrup2", "TNCG", "MESO1A", "ASIG1", "MAT"},
        {"subtipos de grupo", tipgrup, {der, inicio, izq, der}, 0, "DIV1", "b", "tipgrup2", "TNCG", "MESO1A", "DIV1", "b"},
        // No fixed columns: the arrows reach the first one.
        {"subtipos", tipos, {ctrlFin, ctrlInicio}, 0, "NALUM", "4", "tipos2", "ASIGS", "X", "NALUM", "4"},
        {"subtipos", tipos, {der, izq}, 0, "NALUM", "3", "tipos2", "ASIGS", "X", "NALUM", "3"},
    };
    for (const auto& c : casos) {
        if (&c != &casos[0]) {
            TearDown();
            SetUp();
        }
        {
            Abierta a = c.abre(estado, dir);
            ASSERT_NE(a.rejilla, nullptr) << c.ventana;
            a.ventana->show();
            QApplication::setActiveWindow(a.ventana.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(a.ventana.get())) << c.ventana;
            // The keys go where the window puts them when it opens.
            QApplication::processEvents();
            QWidget* foco = QApplication::focusWidget();
            EXPECT_TRUE(foco && (foco == a.rejilla || a.rejilla->isAncestorOf(foco)))
                << c.ventana << ": the keyboard is on " << (foco ? foco->metaObject()->className() : "nothing");
            for (const auto& t : c.teclas) QTest::keyClick(QApplication::focusWidget(), t.tecla, t.mods);
            QApplication::processEvents();
            const QModelIndex actual = a.rejilla->currentIndex();
            EXPECT_EQ(actual, a.rejilla->modelo()->index(c.fila, a.rejilla->modelo()->columnaDe(c.celda)))
                << c.ventana << ": at row " << actual.row() << ", "
                << (actual.isValid() ? a.rejilla->modelo()->columnas()[actual.column()].campo : "nothing");
            if (c.escrito) {
                for (const char* k = c.escrito; *k; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            a.ventana->close();
            QApplication::processEvents();
        }
        EXPECT_EQ(guardado(c.tabla, c.clave, c.valor, c.campo), c.esperado) << c.ventana;
    }
}

}  // namespace
