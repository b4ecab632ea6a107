// The data grid over real tables in a temporary folder: the model's
// invariants under Qt's model tester, and the editing a user does with the
// keyboard under the offscreen platform.
#include "comun/aplicacion_prueba.h"
#include "widgets/rejilla_datos.h"
#include "widgets/textos.h"
#include "comun/carpeta_temporal.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using widgets::ColumnaRejilla;
using widgets::ModeloTabla;
using widgets::RejillaDatos;

namespace {

using prueba::CarpetaTemporal;

// A list table like the programs' own: numbered lines, a code, a name, a flag.
void creaLista(const fs::path& dir, const std::vector<std::tuple<int, std::string, std::string, bool>>& filas) {
    dbase::TableDef def;
    def.fields = {dbase::smallIntField("N"), dbase::charField("ABREV", 5), dbase::charField("NOMBRE", 20),
                  dbase::logicalField("ACTIVO"), dbase::floatField("HORAS")};
    def.tags = {{"N", "N"}, {"ABREV", "ABREV"}};
    dbase::createTable(dir, "lista", def);
    dbase::Cursor c(dir, "lista");
    for (const auto& [n, abrev, nombre, activo] : filas) {
        c.append();
        c.setInt("N", n);
        c.setString("ABREV", abrev);
        c.setString("NOMBRE", nombre);
        c.setBool("ACTIVO", activo);
        c.post();
    }
}

std::vector<ColumnaRejilla> columnas() {
    return {{"N", 3, "Nº"}, {"ABREV", 5, "Abrev."}, {"NOMBRE", 20, "Nombre~largo", "Datos"},
            {"ACTIVO", 4, "Act", "Datos"}, {"HORAS", 6, "Horas"}};
}

// The rows as the table holds them, by N, read through a cursor of its own.
std::vector<std::string> nombresEnTabla(const fs::path& dir) {
    dbase::Cursor c(dir, "lista", dbase::OpenMode::ReadOnly);
    c.setTag("N");
    std::vector<std::string> r;
    for (c.first(); !c.eof(); c.next()) r.push_back(std::to_string(c.getInt("N")) + ":" + c.getString("NOMBRE"));
    return r;
}

class Rejilla : public ::testing::Test {
protected:
    void SetUp() override {
        prueba::aplicacion();
        creaLista(dir.ruta(), {{1, "MAT", "Matemáticas", true}, {2, "LEN", "Lengua", false}, {3, "ING", "Inglés", true}});
        tabla = std::make_unique<dbase::Cursor>(dir.ruta(), "lista");
        tabla->setTag("N");
        tabla->first();
    }
    void TearDown() override {
        if (rejilla) rejilla->setCursor(nullptr);
        ventana.reset();
        tabla.reset();
    }

    // A window with the grid and a line edit to take the focus away.
    void muestra() {
        ventana = std::make_unique<QWidget>();
        rejilla = new RejillaDatos(ventana.get());
        rejilla->setGeometry(0, 0, 500, 300);
        otro = new QLineEdit(ventana.get());
        otro->setGeometry(0, 310, 100, 20);
        rejilla->setColumnas(columnas());
        rejilla->setColumnasFijas(1);
        rejilla->setPregunta([this](const QString& t) {
            preguntas.push_back(t);
            return respuesta;
        });
        rejilla->setAvisoError([this](const QString& t) { errores.push_back(t); });
        rejilla->setCursor(tabla.get());
        ventana->resize(520, 340);
        ventana->show();
        QApplication::setActiveWindow(ventana.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        rejilla->setFocus();
        QApplication::processEvents();
        // The grid, or its fixed columns' view when the current cell is one of them.
        ASSERT_TRUE(rejilla->hasFocus() || rejilla->isAncestorOf(QApplication::focusWidget()));
    }

    void irA(int fila, const std::string& campo) {
        rejilla->setCurrentIndex(rejilla->modelo()->index(fila, rejilla->modelo()->columnaDe(campo)));
        QApplication::processEvents();
    }
    // Typing as a user does: the first key opens the cell's editor, which
    // then has the focus for the rest.
    static void escribe(const char* texto) {
        for (const char* c = texto; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
    }
    QString celda(int fila, const std::string& campo) {
        return rejilla->modelo()->index(fila, rejilla->modelo()->columnaDe(campo)).data().toString();
    }

    CarpetaTemporal dir;
    std::unique_ptr<dbase::Cursor> tabla;
    std::unique_ptr<QWidget> ventana;
    RejillaDatos* rejilla = nullptr;
    QLineEdit* otro = nullptr;
    std::vector<QString> preguntas, errores;
    bool respuesta = true;
};

TEST_F(Rejilla, ModeloPasaElProbadorDeQtEnCadaCambio) {
    ModeloTabla modelo;
    QAbstractItemModelTester probador(&modelo, QAbstractItemModelTester::FailureReportingMode::Fatal);
    modelo.setColumnas(columnas());
    modelo.setCursor(tabla.get());
    EXPECT_EQ(modelo.rowCount(), 3);
    EXPECT_EQ(modelo.columnCount(), 5);

    // A new row in the middle, then cancelled; another posted.
    EXPECT_EQ(modelo.insertaFila(1), 1);
    EXPECT_EQ(modelo.rowCount(), 4);
    EXPECT_EQ(modelo.index(2, 2).data().toString(), "Lengua");  // rows after it shift down
    modelo.cancelaFila();
    EXPECT_EQ(modelo.rowCount(), 3);
    modelo.insertaFila(3);
    ASSERT_TRUE(modelo.setData(modelo.index(3, 0), "4"));
    ASSERT_TRUE(modelo.setData(modelo.index(3, 2), "Física"));
    modelo.terminaFila();
    EXPECT_EQ(modelo.rowCount(), 4);
    EXPECT_EQ(modelo.index(3, 2).data().toString(), "Física");

    // Another cursor on the same table deletes a row: the listener reloads.
    {
        dbase::Cursor otro(dir.ruta(), "lista");
        otro.setTag("N");
        otro.first();
        otro.remove();
    }
    QApplication::processEvents();
    EXPECT_EQ(modelo.rowCount(), 3);
    EXPECT_EQ(modelo.index(0, 2).data().toString(), "Lengua");

    // Suspended: nothing moves until resumed.
    modelo.suspende();
    {
        dbase::Cursor otro(dir.ruta(), "lista");
        otro.append();
        otro.setInt("N", 9);
        otro.post();
    }
    QApplication::processEvents();
    EXPECT_EQ(modelo.rowCount(), 3);
    modelo.reanuda();
    EXPECT_EQ(modelo.rowCount(), 4);

    // A filter changed by the window shows after recarga().
    tabla->setFilter({{"ACTIVO", true}});
    modelo.recarga();
    EXPECT_EQ(modelo.rowCount(), 1);  // only Inglés is ticked
    EXPECT_EQ(modelo.index(0, 2).data().toString(), "Inglés");
    modelo.setColumnas({{"NOMBRE", 10, "Nombre"}});
    EXPECT_EQ(modelo.columnCount(), 1);
    modelo.setCursor(nullptr);
    EXPECT_EQ(modelo.rowCount(), 0);
}

TEST_F(Rejilla, ModeloMuestraTextosCasillasTitulosYPermisos) {
    ModeloTabla modelo;
    auto cols = columnas();
    cols[1].soloLectura = true;
    modelo.setColumnas(cols);
    modelo.setCursor(tabla.get());
    EXPECT_EQ(modelo.index(0, 2).data().toString(), "Matemáticas");
    // Numbers as typed, decimals without trailing zeros; a comma is a decimal point.
    ASSERT_TRUE(modelo.setData(modelo.index(0, 4), "2,5"));
    EXPECT_EQ(modelo.index(0, 4).data().toString(), "2.5");
    modelo.cancelaFila();
    EXPECT_EQ(modelo.index(0, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(modelo.index(1, 3).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(modelo.index(0, 3).data(Qt::DisplayRole).isValid());  // only the box
    EXPECT_EQ(modelo.headerData(2, Qt::Horizontal).toString(), "Nombre\nlargo");
    EXPECT_TRUE(modelo.flags(modelo.index(0, 3)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(modelo.flags(modelo.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(modelo.flags(modelo.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(modelo.setData(modelo.index(0, 1), "XX"));
    // A number that is not one is refused and leaves the row untouched.
    EXPECT_FALSE(modelo.setData(modelo.index(0, 4), "abc"));
    EXPECT_FALSE(modelo.modificada());
    modelo.setSoloLectura(true);
    EXPECT_FALSE(modelo.flags(modelo.index(0, 2)) & Qt::ItemIsEditable);
}

TEST_F(Rejilla, LoEscritoEnUnaCeldaSeGrabaAlDejarLaFila) {
    muestra();
    irA(1, "NOMBRE");
    escribe("Latin");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // Enter moved to the next cell of the same row; the row is not written yet.
    EXPECT_EQ(rejilla->currentIndex().column(), rejilla->modelo()->columnaDe("ACTIVO"));
    EXPECT_EQ(tabla->state(), dbase::Cursor::State::Edit);
    EXPECT_EQ(celda(1, "NOMBRE"), "Latin");
    // Space ticks the box of the current cell.
    QTest::keyClick(rejilla, Qt::Key_Space);
    EXPECT_EQ(rejilla->modelo()->index(1, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // A click in the box's cell (the box is in its middle) unticks and ticks it again.
    const QRect r = rejilla->visualRect(rejilla->modelo()->index(1, 3));
    QTest::mouseClick(rejilla->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(rejilla->modelo()->index(1, 3).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    QTest::mouseClick(rejilla->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(rejilla->modelo()->index(1, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::keyClick(rejilla, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(tabla->state(), dbase::Cursor::State::Browse);
    EXPECT_EQ(nombresEnTabla(dir.ruta()), (std::vector<std::string>{"1:Matemáticas", "2:Latin", "3:Inglés"}));
    dbase::Cursor c(dir.ruta(), "lista", dbase::OpenMode::ReadOnly);
    c.setTag("N");
    c.moveTo(1);
    EXPECT_TRUE(c.getBool("ACTIVO"));
    EXPECT_EQ(celda(2, "NOMBRE"), "Inglés");
    EXPECT_EQ(tabla->position(), 2u);
}

TEST_F(Rejilla, EnterAlFinalDeLaFilaPasaALaPrimeraCeldaDeLaSiguiente) {
    muestra();
    irA(0, "HORAS");
    QTest::keyClick(rejilla, Qt::Key_Return);
    EXPECT_EQ(rejilla->currentIndex().row(), 1);
    EXPECT_EQ(rejilla->currentIndex().column(), rejilla->modelo()->columnaDe("ABREV"));  // past the fixed Nº
    EXPECT_EQ(tabla->position(), 1u);
    // Hidden columns are skipped.
    rejilla->setAnchoColumna("ABREV", -1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(rejilla->currentIndex().column(), rejilla->modelo()->columnaDe("NOMBRE"));
}

TEST_F(Rejilla, EnterTrasLaUltimaColumnaVaALaPrimeraCeldaEditableYLaMuestra) {
    muestra();
    auto cols = columnas();
    cols[0].soloLectura = true;  // N, as in the course list
    rejilla->setColumnas(cols);
    rejilla->setGeometry(0, 0, 180, 300);  // too narrow for every column
    irA(0, "HORAS");
    ASSERT_GT(rejilla->horizontalScrollBar()->value(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(rejilla->currentIndex().row(), 1);
    EXPECT_EQ(rejilla->currentIndex().column(), rejilla->modelo()->columnaDe("ABREV"));
    EXPECT_TRUE(rejilla->viewport()->rect().contains(rejilla->visualRect(rejilla->currentIndex())));
    // Cell by cell along the row, each one in view.
    for (const char* campo : {"NOMBRE", "ACTIVO", "HORAS"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(rejilla->currentIndex().column(), rejilla->modelo()->columnaDe(campo));
        EXPECT_TRUE(rejilla->viewport()->rect().intersects(rejilla->visualRect(rejilla->currentIndex()))) << campo;
    }
}

TEST_F(Rejilla, FilaNuevaSinTocarSeCancelaYLaEscritaSeGraba) {
    muestra();
    int llamadas = 0;
    rejilla->setNuevoRegistro([&](dbase::Cursor& c) {
        ++llamadas;
        c.setInt("N", 7);
    });
    irA(1, "NOMBRE");
    QTest::keyClick(rejilla, Qt::Key_Insert);
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(rejilla->modelo()->rowCount(), 4);
    EXPECT_EQ(rejilla->currentIndex().row(), 1);  // the new row comes before the current one
    EXPECT_EQ(celda(1, "N"), "7");
    // Left untouched (the handler's values do not count): cancelled.
    QTest::keyClick(rejilla, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(rejilla->modelo()->rowCount(), 3);
    EXPECT_EQ(tabla->recordCount(), 3u);
    EXPECT_EQ(tabla->state(), dbase::Cursor::State::Browse);

    // Moving down past the last row adds one at the end; written, it stays.
    irA(2, "NOMBRE");
    QTest::keyClick(rejilla, Qt::Key_Down);
    EXPECT_EQ(rejilla->modelo()->rowCount(), 4);
    EXPECT_EQ(rejilla->currentIndex().row(), 3);
    escribe("Fisica");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Leaving the grid for another control posts it.
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(nombresEnTabla(dir.ruta()), (std::vector<std::string>{"1:Matemáticas", "2:Lengua", "3:Inglés", "7:Fisica"}));

    // A new row left for another control untouched is cancelled.
    rejilla->setFocus();
    QApplication::processEvents();
    QTest::keyClick(rejilla, Qt::Key_Insert);
    EXPECT_EQ(tabla->state(), dbase::Cursor::State::Insert);
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(tabla->state(), dbase::Cursor::State::Browse);
    EXPECT_EQ(tabla->recordCount(), 4u);
    EXPECT_EQ(rejilla->modelo()->rowCount(), 4);
}

TEST_F(Rejilla, BorrarPreguntaAntesYRespetaLaRespuesta) {
    muestra();
    irA(1, "NOMBRE");
    respuesta = false;
    QTest::keyClick(rejilla, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(preguntas.size(), 1u);
    EXPECT_EQ(preguntas[0], QString::fromUtf8(widgets::textos::BorrarRegistro));
    EXPECT_EQ(tabla->recordCount(), 3u);
    respuesta = true;
    QTest::keyClick(rejilla, Qt::Key_Delete, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(nombresEnTabla(dir.ruta()), (std::vector<std::string>{"1:Matemáticas", "3:Inglés"}));
    EXPECT_EQ(rejilla->modelo()->rowCount(), 2);
    // Without confirmation it deletes at once.
    rejilla->setConfirmaBorrado(false);
    QTest::keyClick(rejilla, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(preguntas.size(), 2u);
    EXPECT_EQ(tabla->recordCount(), 1u);
}

TEST_F(Rejilla, UnaGrabacionRechazadaDejaLaFilaEnEdicion) {
    muestra();
    rejilla->setAntesDeGrabar([](dbase::Cursor& c) {
        if (c.getString("NOMBRE").empty()) throw dbase::Error("El nombre no puede quedar vacío");
    });
    int grabadas = 0;
    rejilla->setTrasGrabar([&](dbase::Cursor&) { ++grabadas; });
    irA(0, "NOMBRE");
    QTest::keyClick(rejilla, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(rejilla, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_EQ(errores[0], QString::fromUtf8("El nombre no puede quedar vacío"));
    EXPECT_EQ(rejilla->currentIndex().row(), 0);
    EXPECT_EQ(tabla->state(), dbase::Cursor::State::Edit);
    EXPECT_EQ(grabadas, 0);
    // Escape on a changed row asks before throwing the changes away.
    respuesta = true;
    QTest::keyClick(rejilla, Qt::Key_Escape);
    ASSERT_EQ(preguntas.size(), 1u);
    EXPECT_EQ(preguntas[0], QString::fromUtf8(widgets::textos::DesecharCambios));
    EXPECT_EQ(tabla->state(), dbase::Cursor::State::Browse);
    EXPECT_EQ(celda(0, "NOMBRE"), "Matemáticas");
}

TEST_F(Rejilla, SenalesDeTituloFilaYEntrada) {
    muestra();
    QSignalSpy titulos(rejilla, &RejillaDatos::tituloPulsado);
    QSignalSpy filas(rejilla, &RejillaDatos::filaCambiada);
    QSignalSpy entradas(rejilla, &RejillaDatos::entrada);
    emit rejilla->horizontalHeader()->sectionClicked(2);
    ASSERT_EQ(titulos.count(), 1);
    EXPECT_EQ(titulos[0][0].toString(), "NOMBRE");
    irA(2, "ABREV");
    EXPECT_EQ(filas.count(), 1);
    otro->setFocus();
    rejilla->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(entradas.count(), 1);
    // The window moved the cursor: the grid follows when it gets the focus.
    otro->setFocus();
    tabla->first();
    rejilla->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(rejilla->currentIndex().row(), 0);
    // Titles: two lines, and a taller header with a group band.
    EXPECT_GT(rejilla->horizontalHeader()->height(), 2 * rejilla->fontMetrics().lineSpacing());
}

TEST_F(Rejilla, LaVentanaQueSeCierraGrabaLaFilaYLaRejillaSigueAlCursor) {
    muestra();
    irA(0, "NOMBRE");
    escribe("Algebra");
    ventana->hide();
    EXPECT_EQ(tabla->state(), dbase::Cursor::State::Browse);
    EXPECT_EQ(nombresEnTabla(dir.ruta()).front(), "1:Algebra");

    // The window walks the table (as a bulk action does) and leaves the
    // cursor on another row: the grid follows once the walk is done.
    ventana->show();
    irA(0, "NOMBRE");
    rejilla->suspende();
    for (tabla->first(); !tabla->eof(); tabla->next()) {
        tabla->edit();
        tabla->setDouble("HORAS", 3);
        tabla->post();
    }
    tabla->last();
    rejilla->reanuda();
    QApplication::processEvents();
    EXPECT_EQ(rejilla->currentIndex().row(), 2);
    EXPECT_EQ(celda(0, "HORAS"), "3");
}

TEST_F(Rejilla, ColoresDeWindowsSonBGR) {
    EXPECT_EQ(widgets::colorWindows(255), QColor(255, 0, 0));
    EXPECT_EQ(widgets::colorWindows(10813439), QColor(0xFF, 0xFF, 0xA4));
    EXPECT_EQ(widgets::colorWindows(16744576), QColor(0x80, 0x80, 0xFF));
}

}  // namespace

TEST_F(Rejilla, LasTeclasTrasUnClicEnLaCeldaActualNoSePierden) {
    // A click on the current cell, then a number and Down on two rows at a
    // fast typist's pace: each row keeps its number.
    muestra();
    irA(0, "HORAS");
    const QRect r = rejilla->visualRect(rejilla->modelo()->index(0, rejilla->modelo()->columnaDe("HORAS")));
    QTest::mouseClick(rejilla->viewport(), Qt::LeftButton, {}, r.center());
    for (auto k : {Qt::Key_7, Qt::Key_Down, Qt::Key_8, Qt::Key_Down}) QTest::keyClick(QApplication::focusWidget(), k);
    QApplication::processEvents();
    dbase::Cursor c(dir.ruta(), "lista", dbase::OpenMode::ReadOnly);
    c.setTag("N");
    std::vector<double> horas;
    for (c.first(); !c.eof(); c.next()) horas.push_back(c.getDouble("HORAS"));
    EXPECT_EQ(horas, (std::vector<double>{7, 8, 0}));
}

TEST_F(Rejilla, UnTextoConLetrasQueLaTablaNoGuardaSeRechazaYNoSeCambiaPorInterrogaciones) {
    // The table keeps one byte per letter (Windows-1252): a Romanian or Polish
    // name typed in the grid lost its letters to '?' without a word. Letters
    // the table has are kept as typed.
    muestra();
    const struct {
        int fila;
        QString texto;
        std::vector<std::string> tabla;
        std::vector<QString> errores;
    } casos[] = {
        {0, QString::fromUtf8("Ştefan Łukasz"), {"1:Matemáticas", "2:Lengua", "3:Inglés"},
         {QString::fromUtf8("No se puede guardar «Ştefan Łukasz» en el campo NOMBRE: la tabla no admite los "
                            "caracteres Ş Ł. Escriba el texto sin ellos.")}},
        {1, QString::fromUtf8("Zoë Ñúñez"), {"1:Matemáticas", "2:Zoë Ñúñez", "3:Inglés"}, {}},
    };
    for (const auto& c : casos) {
        errores.clear();
        irA(c.fila, "NOMBRE");
        QTest::keyClick(rejilla, 'x');  // opens the cell's editor
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(c.texto);
        QTest::keyClick(editor, Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_TRUE(rejilla->terminaEdicion());
        EXPECT_EQ(nombresEnTabla(dir.ruta()), c.tabla) << c.texto.toStdString();
        EXPECT_EQ(errores, c.errores) << c.texto.toStdString();
    }
}

TEST_F(Rejilla, TrasCambiarElOrdenDeUnaFilaLoEscritoVaALaFilaElegida) {
    // The list is in N order. A new N typed on the first row, then a click
    // on the third row or Down: posting the row moved it to the end, and the
    // cursor went to whichever row then held that place, so the name typed
    // next overwrote another subject's name.
    const struct {
        const char* como;
        std::vector<std::string> tabla;
    } casos[] = {
        {"clic en Inglés", {"2:Lengua", "3:Z", "9:Matemáticas"}},
        {"flecha abajo hacia Lengua", {"2:Z", "3:Inglés", "9:Matemáticas"}},
    };
    for (const auto& c : casos) {
        if (&c != &casos[0]) {
            // The same list again, as it was.
            TearDown();
            SetUp();
        }
        muestra();
        rejilla->setColumnasFijas(0);  // N can be written in
        irA(0, "N");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
        ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << c.como;
        if (std::string(c.como).rfind("clic", 0) == 0) {
            const QRect r = rejilla->visualRect(rejilla->modelo()->index(2, rejilla->modelo()->columnaDe("NOMBRE")));
            QTest::mouseClick(rejilla->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            irA(rejilla->currentIndex().row(), "NOMBRE");
        }
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), 'Z');
        ASSERT_TRUE(rejilla->terminaEdicion()) << c.como;
        EXPECT_EQ(nombresEnTabla(dir.ruta()), c.tabla) << c.como;
        EXPECT_TRUE(errores.empty()) << c.como;
    }
}

TEST_F(Rejilla, CtrlTabSaleDeLaRejillaConLoEscrito) {
    // Tab moves from cell to cell, so Ctrl+Tab is the keyboard's way out to
    // the window's other controls (the other two lists of the course
    // subjects); it moved to the next cell instead and the keyboard was
    // trapped in the first grid.
    const struct {
        const char* escrito;  // nullptr: no editor open
        Qt::KeyboardModifiers mods;
        std::vector<std::string> tabla;
    } casos[] = {
        {"Química", Qt::ControlModifier, {"1:Química", "2:Lengua", "3:Inglés"}},
        {nullptr, Qt::ControlModifier, {"1:Química", "2:Lengua", "3:Inglés"}},
        {"Física", Qt::ControlModifier | Qt::ShiftModifier, {"1:Física", "2:Lengua", "3:Inglés"}},
    };
    muestra();
    for (const auto& c : casos) {
        rejilla->setFocus();
        QApplication::processEvents();
        irA(0, "NOMBRE");
        if (c.escrito) {
            QTest::keyClick(rejilla, 'x');  // opens the cell's editor
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr);
            editor->setText(QString::fromUtf8(c.escrito));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, c.mods);
        QApplication::processEvents();
        const std::string que = c.escrito ? c.escrito : "sin editor";
        EXPECT_EQ(QApplication::focusWidget(), otro) << que;
        EXPECT_EQ(nombresEnTabla(dir.ruta()), c.tabla) << que;
    }
}

TEST_F(Rejilla, UnaTeclaQueLlegaPorLaVistaDeLasColumnasFijasSeEscribeUnaVez) {
    // Shift+Tab from the window's next control came into the view of the
    // fixed columns, whose current cell (Horas) is not one of them: the key
    // reached the cell twice and 5 hours were stored as 55.
    muestra();
    QTableView* fija = nullptr;
    for (auto* v : rejilla->findChildren<QTableView*>())
        if (v != rejilla && v->parentWidget() == rejilla) fija = v;
    ASSERT_NE(fija, nullptr);
    const struct {
        const char* como;
        double horas;
    } casos[] = {{"Mayús+Tab desde el control siguiente", 5}, {"el foco en la vista fija", 6}};
    for (const auto& c : casos) {
        irA(0, "HORAS");
        otro->setFocus();
        QApplication::processEvents();
        if (c.horas == 5)
            QTest::keyClick(otro, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            fija->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), c.horas == 5 ? Qt::Key_5 : Qt::Key_6);
        ASSERT_TRUE(rejilla->terminaEdicion()) << c.como;
        dbase::Cursor t(dir.ruta(), "lista", dbase::OpenMode::ReadOnly);
        t.setTag("N");
        t.first();
        EXPECT_EQ(t.getDouble("HORAS"), c.horas) << c.como;
    }
    // A click on a fixed cell (Nº) picks its row; the number typed then goes
    // once to the cell of the column the user was in, in the grid's editor.
    irA(1, "HORAS");
    otro->setFocus();
    QApplication::processEvents();
    const QRect r = fija->visualRect(rejilla->modelo()->index(0, 0));  // Nº of Matemáticas
    QTest::mouseClick(fija->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
    EXPECT_EQ(rejilla->currentIndex(), rejilla->modelo()->index(0, rejilla->modelo()->columnaDe("HORAS")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), rejilla->viewport());
    ASSERT_TRUE(rejilla->terminaEdicion());
    dbase::Cursor t(dir.ruta(), "lista", dbase::OpenMode::ReadOnly);
    t.setTag("N");
    t.first();
    EXPECT_EQ(t.getInt("N"), 1);
    EXPECT_EQ(t.getDouble("HORAS"), 7);
}

TEST_F(Rejilla, LasColumnasFijasSeVenPeroElCursorNoSePosaEnEllas) {
    // The current cell starts past the fixed column, Home and Ctrl+Home go
    // there, Left stops there, and Right, End, Ctrl+End, Tab and typing work
    // from the first keystroke; the cell reached keeps what is typed. The
    // cursor rested on Nº, whose view took the arrows and the keys and
    // moved nowhere. Without fixed columns the arrows reach Nº.
    struct Tecla {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
    };
    const Tecla inicio{Qt::Key_Home}, ctrlInicio{Qt::Key_Home, Qt::ControlModifier}, izq{Qt::Key_Left},
        der{Qt::Key_Right}, fin{Qt::Key_End}, ctrlFin{Qt::Key_End, Qt::ControlModifier}, tab{Qt::Key_Tab},
        mayusTab{Qt::Key_Backtab, Qt::ShiftModifier};
    const struct {
        const char* como;
        int fijas;
        int filaDesde;  // -1: as the grid opens
        const char* campoDesde;
        std::vector<Tecla> teclas;
        int fila;
        const char* campo;
        const char* escrito;  // " " ticks a check box
        const char* guardado;
    } casos[] = {
        {"al abrir", 1, -1, "", {}, 0, "ABREV", "ZZ", "ZZ"},
        {"Ctrl+Inicio", 1, 2, "HORAS", {ctrlInicio}, 0, "ABREV", "QQ", "QQ"},
        {"Inicio", 1, 1, "HORAS", {inicio}, 1, "ABREV", "RR", "RR"},
        {"Izquierda se para", 1, 2, "NOMBRE", {izq, izq, izq}, 2, "ABREV", "SS", "SS"},
        {"Derecha", 1, -1, "", {der}, 0, "NOMBRE", "Zeta", "Zeta"},
        {"Ctrl+Inicio y Derecha", 1, 2, "HORAS", {ctrlInicio, der, der}, 0, "ACTIVO", " ", "F"},
        {"Fin", 1, -1, "", {fin}, 0, "HORAS", "9", "9"},
        {"Ctrl+Fin", 1, 0, "ABREV", {ctrlFin}, 2, "HORAS", "8", "8"},
        {"Tab", 1, -1, "", {tab}, 0, "NOMBRE", "Tau", "Tau"},
        {"Mayús+Tab sube al final de la fila de arriba", 1, 1, "ABREV", {mayusTab}, 0, "HORAS", "6", "6"},
        // Numbers that keep the N order of the rows.
        {"sin fijas, Ctrl+Inicio", 0, 2, "HORAS", {ctrlInicio}, 0, "N", "0", "0"},
        {"sin fijas, Izquierda", 0, 2, "ABREV", {izq, izq}, 2, "N", "5", "5"},
    };
    // The value of a field in the `fila`-th row in N order, as the grid shows them.
    auto guardado = [this](int fila, const std::string& campo) {
        dbase::Cursor t(dir.ruta(), "lista", dbase::OpenMode::ReadOnly);
        t.setTag("N");
        t.first();
        for (int i = 0; i < fila; ++i) t.next();
        if (campo == "N") return std::to_string(t.getInt("N"));
        if (campo == "HORAS") return QString::number(t.getDouble("HORAS")).toStdString();
        if (campo == "ACTIVO") return std::string(t.getBool("ACTIVO") ? "T" : "F");
        return t.getString(campo);
    };
    for (const auto& c : casos) {
        if (rejilla) rejilla->setCursor(nullptr);
        ventana.reset();
        tabla->first();
        muestra();
        rejilla->setColumnasFijas(c.fijas);
        if (c.filaDesde >= 0) irA(c.filaDesde, c.campoDesde);
        for (const auto& t : c.teclas) QTest::keyClick(QApplication::focusWidget(), t.tecla, t.mods);
        QApplication::processEvents();
        EXPECT_EQ(rejilla->currentIndex(), rejilla->modelo()->index(c.fila, rejilla->modelo()->columnaDe(c.campo)))
            << c.como << ": at " << rejilla->currentIndex().row() << "," << rejilla->currentIndex().column();
        escribe(c.escrito);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(rejilla->terminaEdicion()) << c.como;
        EXPECT_EQ(guardado(c.fila, c.campo), c.guardado) << c.como;
    }

    // Scrolled sideways, the fixed column stays in view and the cell reached
    // by Home is shown whole beside it.
    rejilla->setColumnasFijas(1);
    rejilla->resize(160, 300);
    QApplication::processEvents();
    QTableView* fija = nullptr;
    for (auto* v : rejilla->findChildren<QTableView*>())
        if (v != rejilla && v->parentWidget() == rejilla) fija = v;
    ASSERT_NE(fija, nullptr);
    rejilla->setFocus();
    QTest::keyClick(rejilla, Qt::Key_End);
    EXPECT_GT(rejilla->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(fija->isVisible());
    EXPECT_EQ(fija->geometry().left(), rejilla->frameWidth());
    QTest::keyClick(rejilla, Qt::Key_Home);
    const QRect abrev = rejilla->visualRect(rejilla->currentIndex());
    EXPECT_EQ(rejilla->currentIndex().column(), rejilla->modelo()->columnaDe("ABREV"));
    EXPECT_GE(abrev.left(), rejilla->columnWidth(0));
    EXPECT_LE(abrev.right(), rejilla->viewport()->width());
}
