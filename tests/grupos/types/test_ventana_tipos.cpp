// The types window driven headless as a user drives it: opened on a small
// folder, "&Calcular Tipos" answered No, a click on each view, a check box,
// then the close box and the step machine's close; the tables checked after.
#include "grupos/editors/carpeta_prueba.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/espera.h"
#include "comun/aplicacion_prueba.h"
#include "grupos/types/tipos.h"
#include "widgets/vista_informe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using prueba::CarpetaDatos;
using prueba::Fila;

namespace {

using prueba::aplicacion;

// Answers "Borrar tipos?" from a script and notes what the wait window said
// while the question was up.
class Preguntas : public vorazo::Dialogos {
public:
    std::vector<std::string> preguntas, textoEspera, avisos;
    SiNoCancelar respuesta = SiNoCancelar::No;
    bool confirma(const std::string& t) override {
        preguntas.push_back(t);
        return false;
    }
    SiNoCancelar preguntaSiNoCancelar(const std::string& t) override {
        preguntas.push_back(t);
        textoEspera.push_back(vorazo::EsperaForm ? vorazo::EsperaForm->Texto->text().toStdString() : "-");
        return respuesta;
    }
    void atencion(const std::string& t) override { avisos.push_back(t); }
    void mensaje(const std::string& t) override { avisos.push_back(t); }
    std::optional<std::string> pideTexto(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void error(const std::string& t) override { avisos.push_back(t); }
};

// The headings of a view, "value=total", in the order shown.
std::vector<std::string> encabezados(widgets::VistaInforme* v) {
    auto* m = v->modelo();
    std::vector<std::string> r;
    for (int g = 0; g < m->numGrupos(); ++g) {
        std::string t = m->claveGrupo(g);
        if (!m->vista().campoTotal.empty()) t += "=" + std::to_string(static_cast<int>(m->totalGrupo(g)));
        r.push_back(t);
    }
    return r;
}

std::vector<std::string> celdas(QTableWidget* g, int filas) {
    std::vector<std::string> r;
    for (int f = 0; f < filas; ++f) {
        std::string linea;
        for (int c = 0; c < g->columnCount(); ++c) {
            const QTableWidgetItem* it = g->item(f, c);
            linea += (c ? "|" : "") + (it ? it->text().toStdString() : std::string());
        }
        r.push_back(linea);
    }
    return r;
}

std::vector<std::string> lineas(QListWidget* l) {
    std::vector<std::string> r;
    for (int i = 0; i < l->count(); ++i) r.push_back(l->item(i)->text().toStdString());
    return r;
}

// Shown and given the keyboard (the offscreen platform does not hand the
// activation back when a wait window goes, as a desktop does).
void activa(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
}

void pulsaEncabezado(widgets::VistaInforme* v, int grupo) {
    const QRect r = v->visualRect(v->modelo()->index(grupo, 0));
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

class VentanaTipos : public CarpetaDatos {
protected:
    void SetUp() override {
        aplicacion();
        CarpetaDatos::SetUp();
        estado.TurnoSel = "D";
        estado.NivelSel = "1ESO";
        estado.CursoSel = "A";
        estado.TNCSel = "D1ESOA";
        auto con = [](Fila f, const std::string& opcion) {
            f["OPCION"] = opcion;
            return f;
        };
        anade("alum", {con(alumno("Ana", "D1ESOA", {"LEN", "MAT", "FR"}), "A"),
                       alumno("Blas", "D1ESOA", {"LEN", "MAT", "MUS"}),
                       con(alumno("Carla", "D1ESOA", {"MAT", "LEN", "FR"}), "A"),
                       con(alumno("Dani", "D1ESOA", {"LEN", "MAT", "FR"}, true), "A"),
                       alumno("Eva", "D2ESOA", {"LEN"})});
        auto asig = [](const char* a, int tipo, bool cuenta, double horas) {
            return Fila{{"TNC", "D1ESOA"}, {"ASIG", a}, {"TIPO", tipo}, {"CUENTA", cuenta}, {"HORAS", horas}};
        };
        anade("asigcur", {asig("LEN", 2, false, 4), asig("MAT", 2, false, 4), asig("FR", 1, true, 3),
                          asig("MUS", 1, true, 2)});
        // Masters: a subtype and a group subtype of each course, the other course's first.
        anade("tipos", {{{"N", 7}, {"TNC", "D2ESOA"}, {"NALUM", 1}, {"ASIG1", "LEN"}},
                        {{"N", 8}, {"TNC", "D1ESOA"}, {"NALUM", 1}, {"ASIG1", "LEN"}, {"ASIG2", "MAT"}, {"ASIG3", "MUS"}}});
        anade("tipgrup", {{{"N", 9}, {"TNC", "D2ESOA"}, {"TNCG", "D2ESOA1"}, {"GRUPO", "1"}, {"NALUM", 1}, {"ASIG1", "LEN"}},
                          {{"N", 5}, {"TNC", "D1ESOA"}, {"TNCG", "D1ESOA1"}, {"GRUPO", "1"}, {"NALUM", 2},
                           {"OPCION", "A"}, {"ASIG1", "LEN"}, {"DIV1", "A"}, {"ASIG2", "MAT"}, {"DIV2", "A"},
                           {"ASIG3", "FR"}, {"DIV3", "B"}, {"CON3", "1"}}});
    }

    // "N:TNC:NALUM:OPCION:subjects" of each row of a master, in N order.
    std::vector<std::string> maestra(const std::string& tabla) {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag("N");
        std::vector<std::string> r;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next()) {
            std::string s = std::to_string(c.getInt("N")) + ":" + c.getString("TNC") + ":" +
                            std::to_string(c.getInt("NALUM")) + ":" + c.getString("OPCION") + ":";
            for (int k = 1; k <= 3; ++k) s += c.getString("ASIG" + std::to_string(k)) + ",";
            r.push_back(s);
        }
        return r;
    }
    // "NOMBRE:GRUPO:DIV1DIV2DIV3" of every student, in stored order.
    std::vector<std::string> alumnos() {
        dbase::Cursor c(dir, "alum", dbase::OpenMode::ReadOnly);
        std::vector<std::string> r;
        for (c.first(); !c.eof(); c.next())
            r.push_back(c.getString("NOMBRE") + ":" + c.getString("GRUPO") + ":" + c.getString("DIV1") +
                        c.getString("DIV2") + c.getString("DIV3"));
        return r;
    }
    // "CON|GRUPO|ASIGDIV|NALUM1" of CONEX in TNCCON order.
    std::vector<std::string> conex() {
        dbase::Cursor c(dir, "conex", dbase::OpenMode::ReadOnly);
        c.setTag("TNCCON");
        std::vector<std::string> r;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next())
            r.push_back(c.getString("CON") + "|" + c.getString("GRUPO") + "|" + c.getString("ASIGDIV") + "|" +
                        std::to_string(c.getInt("NALUM1")));
        return r;
    }

    Preguntas dialogos;
};

TEST_F(VentanaTipos, ClasificarCambiarUnaCasillaYCerrarDejanLasTablasEnOrden) {
    auto w = std::make_unique<vorazo::TTiposForm>(nullptr, estado, dialogos);
    EXPECT_EQ(vorazo::TiposForm, w.get());
    EXPECT_EQ(vorazo::EsperaForm, nullptr);  // the wait window of the opening is gone
    EXPECT_EQ(w->windowTitle().toStdString(), "Tipos de D 1ESO A");
    EXPECT_FALSE(w->BOrgAuto->isEnabled());
    // The load renumbered the masters in TNC order, one running number for both.
    EXPECT_EQ(maestra("tipos"), (std::vector<std::string>{"1:D1ESOA:1::LEN,MAT,MUS,", "2:D2ESOA:1::LEN,,,"}));
    EXPECT_EQ(maestra("tipgrup"), (std::vector<std::string>{"3:D1ESOA:2:A:LEN,MAT,FR,", "4:D2ESOA:1::LEN,,,"}));
    EXPECT_EQ(encabezados(w->ODBRVTipos), (std::vector<std::string>{"           --MUS=1"}));
    EXPECT_EQ(encabezados(w->ODBRVTipGrup), (std::vector<std::string>{"1=2"}));
    EXPECT_EQ(encabezados(w->ODBRVConex), (std::vector<std::string>{"", "1"}));
    EXPECT_EQ(w->OvcViewComboBox2->currentText().toStdString(), "Solo Conex en Columnas");
    EXPECT_EQ(w->OvcViewComboBox1->currentText().toStdString(), "Simple");
    // The students had been left without the groups the working copies give them.
    EXPECT_EQ(alumnos(), (std::vector<std::string>{"Ana:1:AAB", "Blas::", "Carla:1:AAB", "Dani::", "Eva::"}));

    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));

    // "&Calcular Tipos", answered No: the students are counted on top of the rows.
    QTest::mouseClick(w->BCalcularTipos, Qt::LeftButton);
    EXPECT_EQ(dialogos.preguntas, std::vector<std::string>{"Borrar tipos?"});
    EXPECT_EQ(dialogos.textoEspera, std::vector<std::string>{"Calculando los tipos"});
    EXPECT_EQ(vorazo::EsperaForm, nullptr);
    EXPECT_EQ(encabezados(w->ODBRVTipos), (std::vector<std::string>{"           --FR=2", "           --MUS=2"}));
    EXPECT_EQ(celdas(w->SGTipos, 3), (std::vector<std::string>{"Total|4", "MUS|2", "FR|2"}));
    EXPECT_EQ(w->SGTipos->horizontalHeaderItem(0)->text().toStdString(), "AsigDv");
    EXPECT_EQ(alumnos(), (std::vector<std::string>{"Ana:1:AAB", "Blas::", "Carla:1:AAB", "Dani::", "Eva::"}));
    EXPECT_EQ(conex(), (std::vector<std::string>{"|1|LEN .A|2", "|1|MAT .A|2", "1|1|FR  .B|2"}));

    // The offscreen platform does not hand the activation back when the wait
    // window goes, as a desktop does.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w->windowHandle(); }));
    // The focus decides which move applies.
    w->ODBRVTipos->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(w->BTrasladarAbajo->isEnabled());
    EXPECT_FALSE(w->BTrasladarArriba->isEnabled());

    // A click on a type lists its students not yet in a group.
    pulsaEncabezado(w->ODBRVTipos, 1);  // the MUS type
    EXPECT_EQ(lineas(w->ListBoxAlum), std::vector<std::string>{"1 - Blas"});
    // A click on a group: its summary and its students.
    pulsaEncabezado(w->ODBRVTipGrup, 0);
    EXPECT_FALSE(w->BTrasladarAbajo->isEnabled());
    EXPECT_TRUE(w->BTrasladarArriba->isEnabled());
    EXPECT_EQ(celdas(w->SGTipGrup, 2)[1], "FR  .B|2|3");
    EXPECT_EQ(lineas(w->ListBoxAlum), (std::vector<std::string>{"1 - Ana", "2 - Carla"}));

    // "Tener en cuenta OPCION al agrupar por tipos": only the type keys change.
    QTest::mouseClick(w->CBOpcion, Qt::LeftButton);
    ASSERT_TRUE(w->CBOpcion->isChecked());
    EXPECT_EQ(encabezados(w->ODBRVTipos), (std::vector<std::string>{"Op:        --MUS=2", "Op:A       --FR=2"}));
    for (int g = 0; g < 2; ++g) EXPECT_FALSE(w->ODBRVTipos->isExpanded(w->ODBRVTipos->modelo()->index(g, 0)));
    EXPECT_EQ(alumnos(), (std::vector<std::string>{"Ana:1:AAB", "Blas::", "Carla:1:AAB", "Dani::", "Eva::"}));

    // The close box merges and hides; the step machine's close merges again
    // (changing nothing) and frees the window.
    const std::vector<std::string> tipos{"1:D1ESOA:2::LEN,MAT,MUS,", "2:D2ESOA:1::LEN,,,", "10000:D1ESOA:2:A:LEN,MAT,FR,"};
    const std::vector<std::string> tipgrup{"3:D1ESOA:2:A:LEN,MAT,FR,", "4:D2ESOA:1::LEN,,,"};
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(maestra("tipos"), tipos);
    EXPECT_EQ(maestra("tipgrup"), tipgrup);
    w->close();
    w.reset();
    EXPECT_EQ(vorazo::TiposForm, nullptr);
    EXPECT_EQ(maestra("tipos"), tipos);
    EXPECT_EQ(maestra("tipgrup"), tipgrup);
    EXPECT_EQ(conex(), (std::vector<std::string>{"|1|LEN .A|2", "|1|MAT .A|2", "1|1|FR  .B|2"}));
    EXPECT_TRUE(dialogos.avisos.empty());
}

// Alt+letter and Enter pressed as a user presses them. Alt+letter clicks the
// first enabled button carrying the letter, in the window's order: the
// focused view decides which move button is enabled, and the two "Ed&itar"
// buttons share their letter (Qt alone would only move the focus between
// them). Enter clicks the focused button. What each key did shows in the
// buttons clicked, the dialogs opened and the questions asked.
TEST_F(VentanaTipos, AltLetraYEnterPulsanSegunLaVistaConElFoco) {
    auto w = std::make_unique<vorazo::TTiposForm>(nullptr, estado, dialogos);
    dialogos.respuesta = vorazo::Dialogos::SiNoCancelar::Cancelar;  // "Borrar tipos?" then changes nothing
    std::vector<std::string> botones, ventanas;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        QObject::connect(b, &QPushButton::clicked, [&botones, b] { botones.push_back(b->objectName().toStdString()); });
    vorazo::PonEjecutorModal([&ventanas](QDialog& d) {
        ventanas.push_back(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    struct SinEjecutor {
        ~SinEjecutor() { vorazo::PonEjecutorModal({}); }
    } sinEjecutor;
    activa(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));

    QWidget* const tipos = w->ODBRVTipos;
    QWidget* const grupos = w->ODBRVTipGrup;
    struct Caso {
        QWidget* foco;
        char letra;  // 0: Enter
        std::string hecho;  // "buttons clicked | dialogs opened | questions asked"
    };
    const Caso casos[] = {
        {tipos, 'c', "BCalcularTipos||Borrar tipos?"},
        {tipos, 'a', "BTrasladarAbajo|vorazo::TTrasladarForm|"},
        {tipos, 'r', "||"},
        {tipos, 'i', "BEditarTipos|vorazo::TEdiTiposForm2|"},
        {grupos, 'a', "||"},
        {grupos, 'r', "BTrasladarArriba|vorazo::TTrasladarForm|"},
        {grupos, 'i', "BEditarTipos|vorazo::TEdiTiposForm2|"},
        {grupos, 'o', "||"},  // "&Org. Automática" is disabled without an organiser
        {w->ListBoxAlum, 'i', "BEditarTipos|vorazo::TEdiTiposForm2|"},
        {w->BEditarTipGrup, 0, "BEditarTipGrup|vorazo::TEdiTipGrupForm2|"},
        {w->BCalcularTipos, 0, "BCalcularTipos||Borrar tipos?"},
        {w->CBOpcion, 0, "||"},  // Enter presses buttons only
    };
    for (const auto& c : casos) {
        const std::string que = c.foco->objectName().toStdString() + (c.letra ? std::string(" Alt+") + c.letra : " Enter");
        activa(w.get());
        c.foco->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.foco; })) << que;
        botones.clear();
        ventanas.clear();
        dialogos.preguntas.clear();
        if (c.letra)
            QTest::keyClick(c.foco, c.letra, Qt::AltModifier);
        else
            QTest::keyClick(c.foco, Qt::Key_Return);
        QApplication::processEvents();
        auto junta = [](const std::vector<std::string>& v) {
            std::string r;
            for (const auto& t : v) r += (r.empty() ? "" : ",") + t;
            return r;
        };
        EXPECT_EQ(junta(botones) + "|" + junta(ventanas) + "|" + junta(dialogos.preguntas), c.hecho) << que;
    }
    w->close();
}

// The arrow keys in the types and groups views move among the headings, and
// on the key's release the window lists the students of the type or group
// reached, and shows the group's summary.
TEST_F(VentanaTipos, LasFlechasEnLasVistasListanLosAlumnos) {
    anade("tipos", {{{"N", 10}, {"TNC", "D1ESOA"}, {"NALUM", 2}, {"ASIG1", "LEN"}, {"ASIG2", "MAT"}, {"ASIG3", "FR"}}});
    anade("tipgrup", {{{"N", 11}, {"TNC", "D1ESOA"}, {"TNCG", "D1ESOA2"}, {"GRUPO", "2"}, {"NALUM", 1},
                       {"ASIG1", "LEN"}, {"DIV1", "A"}, {"ASIG2", "MAT"}, {"DIV2", "A"}, {"ASIG3", "MUS"}, {"DIV3", "A"}}});
    // In a group: Ana and Carla in 1, Blas in 2; Dani and Fede in none.
    anade("alum", {alumno("Fede", "D1ESOA", {"LEN", "MAT", "MUS"})});
    {
        dbase::Cursor c(dir, "alum");
        for (c.first(); !c.eof(); c.next()) {
            const std::string n = c.getString("NOMBRE");
            c.edit();
            c.setString("GRUPO", n == "Ana" || n == "Carla" ? "1" : n == "Blas" ? "2" : "");
            c.post();
        }
    }
    auto w = std::make_unique<vorazo::TTiposForm>(nullptr, estado, dialogos);
    activa(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));

    // "heading reached: students listed", after the key.
    auto pulsa = [&](widgets::VistaInforme* v, Qt::Key tecla) {
        QTest::keyClick(v, tecla);
        QApplication::processEvents();
        std::string r = v->grupoActual().value_or("-") + ":";
        for (const auto& l : lineas(w->ListBoxAlum)) r += " " + l + ";";
        return r;
    };
    // The focus alone makes the first heading current, and lists nothing.
    w->ODBRVTipos->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w->ODBRVTipos; }));
    EXPECT_TRUE(lineas(w->ListBoxAlum).empty());
    EXPECT_EQ(pulsa(w->ODBRVTipos, Qt::Key_Down), "           --MUS: 1 - Fede;");
    EXPECT_EQ(pulsa(w->ODBRVTipos, Qt::Key_Up), "           --FR: 1 - Dani;");
    w->ODBRVTipGrup->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w->ODBRVTipGrup; }));
    EXPECT_EQ(pulsa(w->ODBRVTipGrup, Qt::Key_Down), "2: 1 - Blas;");
    EXPECT_EQ(celdas(w->SGTipGrup, 2)[1], "MUS .A|1|2");
    EXPECT_EQ(pulsa(w->ODBRVTipGrup, Qt::Key_Up), "1: 1 - Ana; 2 - Carla;");
    EXPECT_EQ(celdas(w->SGTipGrup, 2)[1], "FR  .B|2|3");
    w->close();
}

TEST_F(VentanaTipos, TabSaleDeLasRejillasDeResumen) {
    auto w = std::make_unique<vorazo::TTiposForm>(nullptr, estado, dialogos);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (QTableWidget* rejilla : {w->SGTipos, w->SGTipGrup}) {
        rejilla->setFocus();
        rejilla->setCurrentCell(1, 0);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), rejilla) << rejilla->objectName().toStdString();
        QTest::keyClick(rejilla, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), rejilla) << rejilla->objectName().toStdString();
        EXPECT_EQ(rejilla->currentRow(), 1) << rejilla->objectName().toStdString();
        EXPECT_EQ(rejilla->currentColumn(), 0) << rejilla->objectName().toStdString();
    }
    w->close();
}

TEST_F(VentanaTipos, UnaFusionFallidaDejaLaVentanaAbiertaHastaQueSePuedaCerrar) {
    auto w = std::make_unique<vorazo::TTiposForm>(nullptr, estado, dialogos);
    w->show();
    dialogos.respuesta = vorazo::Dialogos::SiNoCancelar::Si;
    QTest::mouseClick(w->BCalcularTipos, Qt::LeftButton);
    ASSERT_EQ(dialogos.preguntas, std::vector<std::string>{"Borrar tipos?"});
    // Another program holds the master: the merge cannot take place.
    const int fd = ::open(dbase::findFile(dir, "tipos.dbf")->c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    w->close();
    ::close(fd);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(dialogos.avisos.size(), 1u);
    EXPECT_EQ(maestra("tipos"), (std::vector<std::string>{"1:D1ESOA:1::LEN,MAT,MUS,", "2:D2ESOA:1::LEN,,,"}));
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(maestra("tipos"),
              (std::vector<std::string>{"2:D2ESOA:1::LEN,,,", "10000:D1ESOA:2:A:LEN,MAT,FR,", "10001:D1ESOA:1::LEN,MAT,MUS,"}));
    EXPECT_EQ(maestra("tipgrup"), std::vector<std::string>{"4:D2ESOA:1::LEN,,,"});
}

// Type headings in the order of the tables' collation, as the lists of the
// other steps: an accented letter beside its plain one, not after "Z".
TEST_F(VentanaTipos, LosTiposSeOrdenanComoLasTablas) {
    anade("alum", {alumno("Fede", "D1ESOA", {"LEN", "MAT", "REL"}), alumno("Gala", "D1ESOA", {"LEN", "MAT", "ÉTI"}),
                   alumno("Hugo", "D1ESOA", {"LEN", "MAT", "ZZZ"})});
    for (const char* a : {"REL", "ÉTI", "ZZZ"})
        anade("asigcur", {{{"TNC", "D1ESOA"}, {"ASIG", a}, {"TIPO", 1}, {"CUENTA", true}, {"HORAS", 2}}});
    anade("tipos", {{{"N", 20}, {"TNC", "D1ESOA"}, {"NALUM", 1}, {"ASIG1", "LEN"}, {"ASIG2", "MAT"}, {"ASIG3", "REL"}},
                    {{"N", 21}, {"TNC", "D1ESOA"}, {"NALUM", 1}, {"ASIG1", "LEN"}, {"ASIG2", "MAT"}, {"ASIG3", "ÉTI"}},
                    {{"N", 22}, {"TNC", "D1ESOA"}, {"NALUM", 1}, {"ASIG1", "LEN"}, {"ASIG2", "MAT"}, {"ASIG3", "ZZZ"}}});
    auto w = std::make_unique<vorazo::TTiposForm>(nullptr, estado, dialogos);
    EXPECT_EQ(encabezados(w->ODBRVTipos), (std::vector<std::string>{"           --ÉTI=1", "           --MUS=1",
                                                                     "           --REL=1", "           --ZZZ=1"}));
    w->close();
}
