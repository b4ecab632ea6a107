// "&Org. Automática" driven from the types window, offscreen, as a user does
// it: a whole run, "&Selección", "&Parar" after the first batch, the close
// box during a run and closing without a run.
#include "carpeta_organizar.h"

#include "grupos/organiser/organizar.h"
#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/controla.h"
#include "grupos/shell/dialogos_prueba.h"
#include "grupos/types/tipos.h"
#include "comun/aplicacion_prueba.h"
#include "widgets/reloj.h"
#include "widgets/teclado.h"
#include "widgets/vista_informe.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace prueba_organizar;
using vorazo::TFormOrganizar;
using vorazo::TTiposForm;

namespace {

// The buttons of the organiser window that are not hidden, in their order.
std::string botonesVisibles(TFormOrganizar& v) {
    std::string r;
    for (auto* b : {v.BOrganizarTodos, v.BOrganizarNoCol, v.BOrganizarActual, v.BParar, v.BSalir})
        if (!b->isHidden()) r += (r.empty() ? "" : " ") + b->text().toStdString();
    return r;
}

// Runs `f` on the window's thread and waits for it (from the run's thread).
template <class F>
void enLaVentana(TFormOrganizar& v, F f) {
    QMetaObject::invokeMethod(&v, f, Qt::BlockingQueuedConnection);
}

}  // namespace

class VentanaOrganizar : public CarpetaOrganizar {
protected:
    void SetUp() override {
        prueba::aplicacion();
        CarpetaOrganizar::SetUp();
        dbase::emptyTable(dir, "tipos");
        dbase::emptyTable(dir, "tipos2");
        anade("asigcur", {opt("DIB", 1, 30, 1, 2, 1)});
        anade("tipos", {subtipo(1, 4, {"LEN"}, "", false, "MESO2"), subtipo(2, 6, {"LEN", "FR"}),
                        subtipo(3, 6, {"LEN", "MUS"}), subtipo(4, 4, {"LEN", "DIB"})});
        std::vector<Fila> alumnos;
        for (int i = 1; i <= 6; ++i) alumnos.push_back(alum("F" + std::to_string(i), {"LEN", "FR"}));
        for (int i = 1; i <= 6; ++i) alumnos.push_back(alum("M" + std::to_string(i), {"LEN", "MUS"}));
        for (int i = 1; i <= 4; ++i) alumnos.push_back(alum("D" + std::to_string(i), {"LEN", "DIB"}));
        anade("alum", alumnos);
    }
    void TearDown() override {
        vorazo::PonEjecutorModal({});
        tipos_.reset();
        CarpetaOrganizar::TearDown();
    }

    // The course MESO1 with n groups.
    void ponGruposMESO1(int n) {
        dbase::Cursor c(dir, "cursos");
        c.setTag("TNC");
        ASSERT_TRUE(c.findKey(std::string("MESO1")));
        c.edit();
        c.setInt("NGRUP", n);
        c.post();
    }
    TTiposForm& abreTipos() {
        tipos_ = std::make_unique<TTiposForm>(nullptr, estado, dialogos);
        TTiposForm* t = tipos_.get();
        t->ponOrganizador([this, t] { return vorazo::OrganizarGrupos(*t, estado, dialogos, nullptr); });
        t->show();
        return *t;
    }
    // The organiser window, when "&Org. Automática" opens it, is handed to `f`.
    void conVentana(std::function<void(TFormOrganizar&)> f) {
        vecesAbierta = 0;
        vorazo::PonEjecutorModal([this, f](QDialog& d) {
            ++vecesAbierta;
            auto* v = qobject_cast<TFormOrganizar*>(&d);
            EXPECT_NE(v, nullptr);
            if (!v) return 0;
            EXPECT_EQ(vorazo::FormOrganizar, v);
            d.show();
            f(*v);
            return d.result();
        });
    }
    static void esperaFin(TFormOrganizar& v) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !v.enMarcha(); }, 30000));
        QCoreApplication::processEvents();
    }

    // "NALUM|GRUPO|ASIG1.DIV1:CON1|ASIG2.DIV2:CON2" of the course's rows of a master, in N order.
    std::vector<std::string> resultado(const std::string& tabla) {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag("N");
        c.setFilter({{"TNC", std::string("MESO1")}});
        const bool grupo = tabla == "tipgrup";
        std::vector<std::string> r;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next()) {
            std::string s = std::to_string(c.getInt("NALUM"));
            if (grupo) s += "|" + c.getString("GRUPO") + "|" + c.getString("TNCG");
            for (int k = 1; k <= 20; ++k) {
                const std::string n = std::to_string(k);
                const std::string a = c.getString("ASIG" + n);
                if (a.empty()) continue;
                s += "|" + a;
                if (grupo) s += "." + c.getString("DIV" + n) + ":" + c.getString("CON" + n);
            }
            r.push_back(s);
        }
        return r;
    }
    // "NOMBRE:GRUPO" of every student of the course, in stored order.
    std::vector<std::string> gruposAlumnos() {
        dbase::Cursor c(dir, "alum", dbase::OpenMode::ReadOnly);
        std::vector<std::string> r;
        for (c.first(); !c.eof(); c.next()) r.push_back(c.getString("NOMBRE") + ":" + c.getString("GRUPO"));
        return r;
    }
    // Selects the headings of the types view whose key holds one of the codes.
    void seleccionaTipos(TTiposForm& t, const V& codigos) {
        auto* v = t.ODBRVTipos;
        auto* m = v->modelo();
        int n = 0;
        for (int g = 0; g < m->numGrupos(); ++g)
            for (const auto& c : codigos)
                if (m->claveGrupo(g).find("--" + c) != std::string::npos) {
                    v->selectionModel()->select(m->index(g, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    ++n;
                }
        ASSERT_EQ(n, static_cast<int>(codigos.size()));
    }

    std::unique_ptr<TTiposForm> tipos_;
    int vecesAbierta = 0;
};

TEST_F(VentanaOrganizar, UnaEjecucionCompletaEscribeLoMismoQueLaBibliotecaSola) {
    TTiposForm& t = abreTipos();
    ASSERT_TRUE(t.BOrgAuto->isEnabled());
    ASSERT_EQ(t.logica().ListaAsigOptCuenta.textos(), (V{"DIB", "FR", "MUS"}));
    ASSERT_EQ(t.logica().ListaAsigNoComunes.textos(), (V{"FR", "MUS", "DIB"}));

    conVentana([&](TFormOrganizar& v) {
        EXPECT_EQ(v.windowTitle().toStdString(), "Generador de grupos   M ESO 1");
        EXPECT_EQ(v.LabTotAlum->text().toStdString(), "   16");
        EXPECT_EQ(v.LabActAlum->text().toStdString(), "    0");
        EXPECT_EQ(v.LabSinColAlum->text().toStdString(), "16");
        EXPECT_EQ(v.LabMemDisp->text().toStdString(), "104857600");
        EXPECT_EQ(botonesVisibles(v), "&Todos &No colocados &Selección &Salir");
        EXPECT_TRUE(v.RGGru->item(0)->isChecked());
        EXPECT_TRUE(v.RGCon->item(2)->isChecked());  // "a,b,c ..."
        EXPECT_TRUE(v.OvcClockTotal->enMarcha());
        // Alt+letter: the first visible enabled button with the letter, so
        // "&Selección" before "&Salir"; "&Parar" is hidden until a run.
        EXPECT_EQ(widgets::DestinoAcelerador(&v, QChar('t')), v.BOrganizarTodos);
        EXPECT_EQ(widgets::DestinoAcelerador(&v, QChar('n')), v.BOrganizarNoCol);
        EXPECT_EQ(widgets::DestinoAcelerador(&v, QChar('s')), v.BOrganizarActual);
        EXPECT_EQ(widgets::DestinoAcelerador(&v, QChar('p')), nullptr);
        QTest::mouseClick(v.BOrganizarTodos, Qt::LeftButton);
        esperaFin(v);
        EXPECT_EQ(v.LabTextoGen->text().toStdString(), " \n* * *   F I N   * * * ");
        EXPECT_EQ(botonesVisibles(v), "&Salir");
        EXPECT_EQ(widgets::DestinoAcelerador(&v, QChar('s')), v.BSalir);
        EXPECT_EQ(v.LabActAlum->text().toStdString(), "0");
        EXPECT_EQ(v.LabSinColAlum->text().toStdString(), "0");
        EXPECT_EQ(v.LabMemDisp->text().toStdString(), "1048576");
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
        EXPECT_FALSE(v.isVisible());
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    ASSERT_EQ(vecesAbierta, 1);
    EXPECT_EQ(vorazo::FormOrganizar, nullptr);

    // The same input through the library alone.
    organizador::DatosCurso d;
    organizador::FilaCurso c;
    organizador::CopiaTexto(c.Abrev, "1E");
    c.NGrup = 2;
    c.MaxAlum = 30;
    d.cursos.push_back(c);
    for (const char* s : {"FR", "MUS", "LEN", "DIB"}) {
        organizador::FilaAsigCur a;
        organizador::CopiaTexto(a.Curso, "1E");
        organizador::CopiaTexto(a.Asig, s);
        const bool len = std::string(s) == "LEN";
        a.NDiv = len ? 2 : 1;
        a.MaxAlum = len ? 1000 : 30;
        a.NProf = len ? 2 : 1;
        a.BlOpt = len ? 0 : std::string(s) == "DIB" ? 2 : 1;
        a.NAsAlum = len ? 0 : 1;
        d.asigCurs.push_back(a);
    }
    d.listaAsigOptCuenta = {"DIB", "FR", "MUS"};
    d.listaAsigNoComunes = {"FR", "MUS", "DIB"};
    for (auto [asig, n] : std::vector<std::pair<const char*, int>>{{"FR", 6}, {"MUS", 6}, {"DIB", 4}})
        for (int i = 0; i < n; ++i) {
            organizador::FichaAlumno f;
            f.NumAlumnos = 1;
            organizador::CopiaTexto(f.Curso, "1E");
            organizador::CopiaTexto(f.Casillas[0].Asig, "LEN");
            organizador::CopiaTexto(f.Casillas[1].Asig, asig);
            d.alumnos.push_back(f);
        }
    organizador::Organizador o;
    ASSERT_TRUE(o.Carga(d));
    o.CreaTipos(1);
    o.Organiza(organizador::Modo::Todos);
    const auto r = o.GrabaResultados();
    ASSERT_TRUE(r.escribir);
    V tiposSolos, tipGrupSolos;
    for (const auto& f : r.tipos) {
        std::string s = std::to_string(f.NAlum);
        for (const auto& a : f.Asig)
            if (!a.empty()) s += "|" + a;
        tiposSolos.push_back(s);
    }
    for (const auto& f : r.tipGrup) {
        std::string s = std::to_string(f.NAlum) + "|" + f.Grupo + "|MESO1" + f.Grupo;
        for (int j = 0; j < 20; ++j)
            if (!f.Asig[j].empty()) s += "|" + f.Asig[j] + "." + f.Div[j] + ":" + f.Con[j];
        tipGrupSolos.push_back(s);
    }
    EXPECT_EQ(resultado("tipos"), tiposSolos);
    EXPECT_EQ(resultado("tipgrup"), tipGrupSolos);
    EXPECT_EQ(resultado("tipgrup"), (V{"4|A|MESO1A|DIB.:|LEN.:", "6|A|MESO1A|FR.:a|LEN.:", "6|A|MESO1A|MUS.:a|LEN.:"}));
    // The types window loaded the result again and wrote the groups onto the students.
    EXPECT_EQ(gruposAlumnos(), (V{"F1:A", "F2:A", "F3:A", "F4:A", "F5:A", "F6:A", "M1:A", "M2:A", "M3:A", "M4:A",
                                  "M5:A", "M6:A", "D1:A", "D2:A", "D3:A", "D4:A"}));
    ASSERT_EQ(t.ODBRVTipGrup->modelo()->numGrupos(), 1);
    EXPECT_EQ(t.ODBRVTipGrup->modelo()->claveGrupo(0), "A");
    EXPECT_EQ(t.ODBRVTipGrup->modelo()->totalGrupo(0), 16);

    // Opened again with students in groups: "&Todos" is not offered.
    conVentana([&](TFormOrganizar& v) {
        EXPECT_EQ(botonesVisibles(v), "&No colocados &Selección &Salir");
        v.close();
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    EXPECT_EQ(vecesAbierta, 1);
}

TEST_F(VentanaOrganizar, SeleccionColocaLosDosSubtiposElegidos) {
    TTiposForm& t = abreTipos();
    seleccionaTipos(t, {"FR", "DIB"});
    conVentana([&](TFormOrganizar& v) {
        QTest::mouseClick(v.BOrganizarActual, Qt::LeftButton);
        esperaFin(v);
        EXPECT_EQ(v.LabSinColAlum->text().toStdString(), "6");
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    ASSERT_EQ(vecesAbierta, 1);
    EXPECT_EQ(resultado("tipgrup"), (V{"4|A|MESO1A|DIB.:|LEN.:", "6|A|MESO1A|FR.:|LEN.:"}));
    EXPECT_EQ(resultado("tipos"), (V{"0|DIB|LEN", "0|FR|LEN", "6|MUS|LEN"}));
}

TEST_F(VentanaOrganizar, PararTrasElPrimerLoteGrabaLoColocadoHastaEntonces) {
    TTiposForm& t = abreTipos();
    std::string duranteLaEjecucion, trasParar;
    conVentana([&](TFormOrganizar& v) {
        int lotes = 0;
        v.alEmpezarLote = [&](int) {
            if (++lotes == 1) enLaVentana(v, [&] { duranteLaEjecucion = botonesVisibles(v); });
            if (lotes != 2) return;
            enLaVentana(v, [&] {
                QTest::mouseClick(v.BParar, Qt::LeftButton);
                trasParar = botonesVisibles(v);
            });
        };
        QTest::mouseClick(v.BOrganizarTodos, Qt::LeftButton);
        esperaFin(v);
        EXPECT_EQ(lotes, 2);
        EXPECT_FALSE(v.OvcClockTotal->enMarcha());
        EXPECT_EQ(v.LabTextoGen->text().toStdString(), " \n* * *   F I N   * * * ");
        EXPECT_EQ(botonesVisibles(v), "&Salir");
        EXPECT_EQ(v.LabSinColAlum->text().toStdString(), "10");
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    EXPECT_EQ(duranteLaEjecucion, "&Parar");
    EXPECT_EQ(trasParar, "&Salir");
    EXPECT_EQ(resultado("tipgrup"), (V{"6|A|MESO1A|MUS.:|LEN.:"}));
    EXPECT_EQ(resultado("tipos"), (V{"4|DIB|LEN", "6|FR|LEN", "0|MUS|LEN"}));
}

TEST_F(VentanaOrganizar, LaCruzDeCierreDuranteLaEjecucionParaYNoCierra) {
    TTiposForm& t = abreTipos();
    bool cerrada = true, visible = false;
    std::string trasLaCruz;
    conVentana([&](TFormOrganizar& v) {
        v.alEmpezarLote = [&](int) {
            enLaVentana(v, [&] {
                cerrada = v.close();
                visible = v.isVisible();
                trasLaCruz = botonesVisibles(v);
            });
            v.alEmpezarLote = nullptr;
        };
        QTest::mouseClick(v.BOrganizarTodos, Qt::LeftButton);
        esperaFin(v);
        EXPECT_TRUE(v.isVisible());
        EXPECT_EQ(v.LabTextoGen->text().toStdString(), " \n* * *   F I N   * * * ");
        EXPECT_EQ(botonesVisibles(v), "&Salir");
        EXPECT_TRUE(v.close());
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    EXPECT_FALSE(cerrada);
    EXPECT_TRUE(visible);
    EXPECT_EQ(trasLaCruz, "&Salir");
    // A run was started: its result (nobody placed) is written.
    EXPECT_EQ(resultado("tipgrup"), V{});
    EXPECT_EQ(resultado("tipos"), (V{"4|DIB|LEN", "6|FR|LEN", "6|MUS|LEN"}));
}

// The organiser driven from the keyboard alone: Alt+O in the types window
// opens it; the arrows move the numbering within a radio group; Alt+S presses
// "&Selección", the first of the two buttons carrying the letter (Qt alone
// would only move the focus between them), and once the run has ended
// "&Salir", the only one left. In a second opening Enter presses the focused
// button: "&No colocados", then "&Salir".
TEST_F(VentanaOrganizar, ConElTecladoSeEligeLaNumeracionSeEjecutaYSeSale) {
    TTiposForm& t = abreTipos();
    seleccionaTipos(t, {"FR", "DIB"});
    auto activa = [](QWidget* w) {
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    };
    auto tecla = [](QWidget* foco, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        foco->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == foco; }));
        QTest::keyClick(foco, k, mods);
        QCoreApplication::processEvents();
    };
    std::string numeracion, trasLaEjecucion;
    bool abiertaTrasSalir = true;
    conVentana([&](TFormOrganizar& v) {
        activa(&v);
        tecla(v.RGGru->item(0), Qt::Key_Right);
        tecla(QApplication::focusWidget(), Qt::Key_Right);
        tecla(QApplication::focusWidget(), Qt::Key_Left);  // "A,B,C ..." -> "a,b,c ..." -> "1,2,3 ..."
        tecla(v.RGDiv->item(2), Qt::Key_Left);             // "a,b,c ..." -> "1,2,3 ..."
        for (auto* g : {v.RGGru, v.RGDiv, v.RGCon}) numeracion += std::to_string(g->ItemIndex());
        tecla(v.CBOptimos, Qt::Key_S, Qt::AltModifier);
        esperaFin(v);
        trasLaEjecucion = botonesVisibles(v) + " " + v.LabSinColAlum->text().toStdString();
        tecla(QApplication::focusWidget() ? QApplication::focusWidget() : &v, Qt::Key_S, Qt::AltModifier);
        abiertaTrasSalir = v.isVisible();
    });
    activa(&t);
    tecla(t.ODBRVTipos, Qt::Key_O, Qt::AltModifier);
    ASSERT_EQ(vecesAbierta, 1);
    EXPECT_EQ(numeracion, "112");
    EXPECT_EQ(trasLaEjecucion, "&Salir 6");
    EXPECT_FALSE(abiertaTrasSalir);
    EXPECT_EQ(vorazo::organizar::NumeracionActual().grupo, organizador::Alfabeto::Numeros);
    EXPECT_EQ(vorazo::organizar::NumeracionActual().division, organizador::Alfabeto::Numeros);
    EXPECT_EQ(resultado("tipgrup"), (V{"4|1|MESO11|DIB.:|LEN.:", "6|1|MESO11|FR.:|LEN.:"}));

    conVentana([&](TFormOrganizar& v) {
        activa(&v);
        tecla(v.BOrganizarNoCol, Qt::Key_Return);
        esperaFin(v);
        trasLaEjecucion = botonesVisibles(v) + " " + v.LabSinColAlum->text().toStdString();
        tecla(v.BSalir, Qt::Key_Return);
        abiertaTrasSalir = v.isVisible();
    });
    activa(&t);
    tecla(t.ODBRVTipos, Qt::Key_O, Qt::AltModifier);
    ASSERT_EQ(vecesAbierta, 1);
    EXPECT_EQ(trasLaEjecucion, "&Salir 0");
    EXPECT_FALSE(abiertaTrasSalir);
    EXPECT_EQ(resultado("tipgrup"), (V{"4|1|MESO11|DIB.:|LEN.:", "6|1|MESO11|FR.:|LEN.:", "6|1|MESO11|MUS.:|LEN.:"}));
    vorazo::organizar::NumeracionActual() = {};
}

// A numbering chosen in a window closed without a run is dropped: the next
// opening shows the old one and reads the stored groups with it, so
// "&No colocados" finds everybody placed. A run makes the chosen one hold.
TEST_F(VentanaOrganizar, CerrarSinEjecutarNoEscribeNiRecargaNiCambiaLaNumeracion) {
    TTiposForm& t = abreTipos();
    conVentana([&](TFormOrganizar& v) {
        QTest::mouseClick(v.BOrganizarTodos, Qt::LeftButton);
        esperaFin(v);
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    ASSERT_EQ(resultado("tipgrup"), (V{"4|A|MESO1A|DIB.:|LEN.:", "6|A|MESO1A|FR.:a|LEN.:", "6|A|MESO1A|MUS.:a|LEN.:"}));
    const V tipos = filas("tipos", camposTipos), tipGrup = filas("tipgrup", camposTipGrup);
    // A move made in step 5 since the load, still only in the working copy:
    // the students of DIB to group B.
    {
        dbase::Cursor c(dir, "tipgrup2");
        c.setTag("N");
        c.first();
        ASSERT_EQ(c.getString("ASIG1"), "DIB");
        c.edit();
        c.setString("GRUPO", "B");
        c.setString("TNCG", "MESO1B");
        c.post();
    }
    const V tipGrup2 = filas("tipgrup2", camposTipGrup);

    conVentana([&](TFormOrganizar& v) {
        QTest::mouseClick(v.RGGru->item(1), Qt::LeftButton);  // "1,2,3 ..."
        QTest::mouseClick(v.RGDiv->item(1), Qt::LeftButton);
        v.close();
        EXPECT_FALSE(v.isVisible());
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    ASSERT_EQ(vecesAbierta, 1);
    EXPECT_EQ(filas("tipos", camposTipos), tipos);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrup);
    EXPECT_EQ(filas("tipgrup2", camposTipGrup), tipGrup2);
    EXPECT_EQ(vorazo::organizar::NumeracionActual(), vorazo::organizar::Numeracion{});

    conVentana([&](TFormOrganizar& v) {
        EXPECT_TRUE(v.RGGru->item(0)->isChecked());
        EXPECT_TRUE(v.RGDiv->item(2)->isChecked());
        EXPECT_EQ(v.LabSinColAlum->text().toStdString(), "0");
        QTest::mouseClick(v.RGGru->item(0), Qt::LeftButton);  // "A,B,C ..."
        QTest::mouseClick(v.BOrganizarNoCol, Qt::LeftButton);
        esperaFin(v);
        EXPECT_EQ(v.LabSinColAlum->text().toStdString(), "0");
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    EXPECT_EQ(resultado("tipgrup"), (V{"4|B|MESO1B|DIB.:|LEN.:", "6|A|MESO1A|FR.:a|LEN.:", "6|A|MESO1A|MUS.:a|LEN.:"}));

    // A run writes with the numbering chosen, which holds from then on.
    conVentana([&](TFormOrganizar& v) {
        QTest::mouseClick(v.RGGru->item(2), Qt::LeftButton);  // "a,b,c ..."
        QTest::mouseClick(v.BOrganizarNoCol, Qt::LeftButton);
        esperaFin(v);
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    EXPECT_EQ(resultado("tipgrup"), (V{"4|b|MESO1b|DIB.:|LEN.:", "6|a|MESO1a|FR.:a|LEN.:", "6|a|MESO1a|MUS.:a|LEN.:"}));
    EXPECT_EQ(vorazo::organizar::NumeracionActual().grupo, organizador::Alfabeto::Minus);
    vorazo::organizar::NumeracionActual() = {};
}

// Ten groups numbered "1,2,3 ...": the tenth would be written "0", which
// reads back as no group. The window says so and starts nothing; with the
// letters the same course runs.
TEST_F(VentanaOrganizar, UnaNumeracionQueNoAlcanzaNoEmpiezaNada) {
    ponGruposMESO1(10);
    TTiposForm& t = abreTipos();
    const V tipos = filas("tipos", camposTipos), tipGrup = filas("tipgrup", camposTipGrup);
    conVentana([&](TFormOrganizar& v) {
        QTest::mouseClick(v.RGGru->item(1), Qt::LeftButton);  // "1,2,3 ..."
        QTest::mouseClick(v.BOrganizarTodos, Qt::LeftButton);
        EXPECT_EQ(dialogos.avisos, V{"El curso tiene 10 grupos y la numeración de grupos elegida sólo puede numerar 9. "
                                     "Elija otra numeración de grupos."});
        EXPECT_FALSE(v.enMarcha());
        EXPECT_EQ(botonesVisibles(v), "&Todos &No colocados &Selección &Salir");
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    ASSERT_EQ(vecesAbierta, 1);
    EXPECT_EQ(filas("tipos", camposTipos), tipos);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrup);
    vorazo::organizar::NumeracionActual() = {};
}

// The numbering may change after a run: the result is written with the one
// chosen when the window closes. "1,2,3 ..." for ten groups is refused there
// too, the window stays open, and the letters chosen again close it.
TEST_F(VentanaOrganizar, UnaNumeracionQueNoAlcanzaTrasLaEjecucionNoCierraLaVentana) {
    ponGruposMESO1(10);
    TTiposForm& t = abreTipos();
    conVentana([&](TFormOrganizar& v) {
        QTest::mouseClick(v.BOrganizarTodos, Qt::LeftButton);
        esperaFin(v);
        ASSERT_TRUE(dialogos.avisos.empty());
        QTest::mouseClick(v.RGGru->item(1), Qt::LeftButton);  // "1,2,3 ..."
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
        EXPECT_EQ(dialogos.avisos, V{"El curso tiene 10 grupos y la numeración de grupos elegida sólo puede numerar 9. "
                                     "Elija otra numeración de grupos."});
        EXPECT_TRUE(v.isVisible());
        QTest::mouseClick(v.RGGru->item(0), Qt::LeftButton);  // "A,B,C ..."
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
        EXPECT_FALSE(v.isVisible());
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    ASSERT_EQ(vecesAbierta, 1);
    const V grupos = columna("tipgrup", "GRUPO", "N");
    ASSERT_FALSE(grupos.empty());
    for (const auto& g : grupos) EXPECT_TRUE(g.size() == 1 && g[0] >= 'A' && g[0] <= 'J') << g;
    vorazo::organizar::NumeracionActual() = {};
}

namespace {

// Tells the warning box apart from the plain one.
class DialogosAviso : public prueba::DialogosPrueba {
public:
    std::vector<std::string> conIcono;
    void aviso(const std::string& t) override { conIcono.push_back(t); }
};

}  // namespace

// Step 5 of the main window: "&Org. Automática" is enabled, and its refusals
// reach the warning box through the main window's questions.
TEST_F(VentanaOrganizar, ElPaso5OfreceElOrganizadorYSusAvisosLlevanIcono) {
    dbase::emptyTable(dir, "tipos");
    vorazo::TControlaForm principal;
    auto* d = new DialogosAviso;
    principal.ponDialogos(std::unique_ptr<vorazo::Dialogos>(d));
    principal.estado().DirDatos = dir;
    principal.estado().RutaDatos = dir.string();
    principal.estado().TurnoSel = "M";
    principal.estado().NivelSel = "ESO";
    principal.estado().CursoSel = "1";
    principal.estado().TNCSel = "MESO1";
    principal.MITiposClick();
    auto* t = qobject_cast<TTiposForm*>(principal.ventanaPaso());
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->BOrgAuto->isEnabled());
    QTest::mouseClick(t->BOrgAuto, Qt::LeftButton);
    EXPECT_EQ(d->conIcono, V{vorazo::organizar::kSinTipos});
    EXPECT_TRUE(d->avisos.empty());
}

// An error in the middle of a run reaches the user as the program's errors
// do, the window ends finished, and nothing of the broken run is written.
TEST_F(VentanaOrganizar, UnErrorDuranteLaEjecucionSeMuestraYNoSeEscribeNada) {
    TTiposForm& t = abreTipos();
    const V tipos = filas("tipos", camposTipos), tipGrup = filas("tipgrup", camposTipGrup);
    std::vector<std::string> errores;
    vorazo::PonPresentadorErrores([&](const std::string& e) { errores.push_back(e); });
    conVentana([&](TFormOrganizar& v) {
        v.alEmpezarLote = [](int) { throw std::runtime_error("fallo de prueba"); };
        QTest::mouseClick(v.BOrganizarTodos, Qt::LeftButton);
        esperaFin(v);
        EXPECT_EQ(botonesVisibles(v), "&Salir");
        EXPECT_EQ(v.LabTextoGen->text().toStdString(), " \n* * *   F I N   * * * ");
        QTest::mouseClick(v.BSalir, Qt::LeftButton);
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    vorazo::PonPresentadorErrores({});
    ASSERT_EQ(errores.size(), 1u);
    EXPECT_NE(errores[0].find("fallo de prueba"), std::string::npos);
    EXPECT_EQ(filas("tipos", camposTipos), tipos);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrup);
}

// "&Salir" after "&Parar", while the run is still winding down: the window
// closes only once the run has ended, and the run's result is written.
TEST_F(VentanaOrganizar, SalirMientrasLaEjecucionTerminaEsperaAlFinal) {
    TTiposForm& t = abreTipos();
    bool visibleTrasSalir = false;
    conVentana([&](TFormOrganizar& v) {
        int lotes = 0;
        v.alEmpezarLote = [&](int) {
            if (++lotes != 2) return;
            enLaVentana(v, [&] {
                QTest::mouseClick(v.BParar, Qt::LeftButton);
                QTest::mouseClick(v.BSalir, Qt::LeftButton);
                visibleTrasSalir = v.isVisible();
            });
        };
        QTest::mouseClick(v.BOrganizarTodos, Qt::LeftButton);
        esperaFin(v);
        EXPECT_FALSE(v.isVisible());
    });
    QTest::mouseClick(t.BOrgAuto, Qt::LeftButton);
    EXPECT_TRUE(visibleTrasSalir);
    EXPECT_EQ(resultado("tipgrup"), (V{"6|A|MESO1A|MUS.:|LEN.:"}));
}
