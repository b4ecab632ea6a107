// The transfer dialog, driven offscreen as the move handlers use it.
#include "grupos/servicios/aplicacion.h"
#include "grupos/types/trasladar.h"
#include "comun/aplicacion_prueba.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vorazo::tipos::PeticionTraslado;

// Collects every warning and question the dialog raises in place of a message box, and answers
// each okCancelar question with respuestaOK, so a case can choose Cancel for the empty-group
// question.
struct Avisos : vorazo::tipos::AvisosTraslado {
    bool respuestaOK = true;
    std::vector<std::string> mensajes, preguntas;
    std::string numeroAlAvisar;  // what the spin edit showed when the message came
    void mensaje(const std::string& t) override {
        mensajes.push_back(t);
        // The text is captured only when a message arrives and the form exists, so numeroAlAvisar
        // stays empty in cases with no message; the cases expect "" there.
        if (vorazo::TrasladarForm) numeroAlAvisar = vorazo::TrasladarForm->SENumero->text().toStdString();
    }
    bool okCancelar(const std::string& t) override {
        preguntas.push_back(t);
        return respuestaOK;
    }
};

// Each case lists the warnings and questions it expects in the order raised. An empty list means
// none may appear.
struct Caso {
    const char* nombre;
    int modo;
    int ofrecido;
    const char* numero;  // as typed
    const char* grupo;
    bool respuestaOK;    // to "No se ha especificado grupo"
    const char* resultado;  // "number|group" read back after OK, "-" for Cancel
    const char* textoAlAvisar;  // what the spin edit shows with "Número de alumnos incorrecto"
    std::vector<std::string> mensajes, preguntas;
};

// The move handlers fill this request. Here it is built directly so the dialog can be driven
// without any tables.
PeticionTraslado peticion(int modo, const char* titulo, int numero, const char* descripcion) {
    PeticionTraslado p;
    p.modo = modo;
    p.titulo = titulo;
    p.numero = numero;
    p.descripcion = descripcion;
    return p;
}

class DialogoTraslado : public ::testing::Test {
protected:
    // Each test needs a running application object before a QWidget can be built.
    void SetUp() override { prueba::aplicacion(); }
    // Removes the runner that pregunta installs, because its lambda refers to this fixture's
    // avisos and sigueAbierto, which the next test does not own.
    void TearDown() override { vorazo::PonEjecutorModal({}); }

    // Shows the dialog for `p` and does `accion` in it; the answer read back.
    std::optional<vorazo::tipos::RespuestaTraslado> pregunta(const PeticionTraslado& p,
                                                             std::function<void(vorazo::TTrasladarForm&)> accion) {
        // Runs in place of the modal loop. It attaches the recorder, shows the form, runs the
        // test's action, and returns the form's result as the dialog's answer. The dynamic_cast to
        // a reference throws std::bad_cast if the dialog is not a TTrasladarForm.
        vorazo::PonEjecutorModal([&](QDialog& d) {
            auto& f = dynamic_cast<vorazo::TTrasladarForm&>(d);
            f.ponAvisos(&avisos);
            f.show();
            accion(f);
            // Every case expects the action itself to close the dialog. If validation left it
            // open, that is flagged, and reject gives the runner a definite result.
            if (f.isVisible()) {
                sigueAbierto = true;
                f.reject();
            }
            return f.result();
        });
        // The answer is empty whenever the dialog ends as Cancel. The tests show this as "-".
        return vorazo::PreguntaTraslado(nullptr, p);
    }

    Avisos avisos;
    bool sigueAbierto = false;
};

const std::string kNumero = "Número de alumnos incorrecto";
const std::string kGrupo = "No se ha especificado grupo";

TEST_F(DialogoTraslado, ValidacionAlPulsarOK) {
    // Cases must check the number before the group. "9" with an empty group gets only the number
    // warning. "3x" already shows "0" when the warning comes. A wrong number closes the dialog as
    // Cancel rather than leaving it open.
    const std::vector<Caso> casos = {
        {"0 ofrecidos", 1, 0, "0", "A", true, "-", "0", {kNumero}, {}},
        {"0 ofrecidos, pide 1", 1, 0, "1", "A", true, "-", "1", {kNumero}, {}},
        {"igual a lo ofrecido", 1, 5, "5", "A", true, "5|A", "", {}, {}},
        {"cero", 1, 5, "0", "A", true, "-", "0", {kNumero}, {}},
        {"negativo", 1, 5, "-2", "A", true, "-", "-2", {kNumero}, {}},
        {"por encima", 1, 5, "6", "A", true, "-", "6", {kNumero}, {}},
        {"no es un número", 1, 5, "3x", "A", true, "-", "0", {kNumero}, {}},
        {"número mal antes que grupo vacío", 1, 5, "9", "", true, "-", "9", {kNumero}, {}},
        {"grupo vacío, OK", 1, 5, "3", "", true, "3|", "", {}, {kGrupo}},
        {"grupo vacío, Cancelar", 1, 5, "3", "", false, "-", "", {}, {kGrupo}},
        {"modo 2 sin pregunta de grupo", 2, 5, "3", "", true, "3|", "", {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The fixture is shared across cases, so the recorder and the flag are reset before each
        // one.
        avisos = {};
        avisos.respuestaOK = c.respuestaOK;
        sigueAbierto = false;
        const auto r = pregunta(peticion(c.modo, "Trasladar SubTipo a Grupo", c.ofrecido, "SubTp: Op:  Rep:NO--MAT"),
                                [&](vorazo::TTrasladarForm& f) {
                                    // With 0 offered, the range is 0 to 0, and "0" is still
                                    // refused, so zero is never an accepted count.
                                    EXPECT_EQ(f.SENumero->maximum(), c.ofrecido);
                                    EXPECT_EQ(f.SENumero->minimum(), 0);
                                    // The group edit exists for moves into a group, which is mode
                                    // 1. In mode 2 it is hidden and its question is skipped.
                                    EXPECT_EQ(f.EdGrupo->isVisible(), c.modo == 1);
                                    f.SENumero->ponTexto(QString::fromUtf8(c.numero));
                                    f.EdGrupo->setText(QString::fromUtf8(c.grupo));
                                    // Return in the spin edit must act as OK. No case clicks the
                                    // button.
                                    QTest::keyClick(f.SENumero, Qt::Key_Return);
                                });
        EXPECT_FALSE(sigueAbierto);
        EXPECT_EQ(r ? std::to_string(r->numero) + "|" + r->grupo : std::string("-"), c.resultado);
        EXPECT_EQ(avisos.numeroAlAvisar, c.textoAlAvisar);
        EXPECT_EQ(avisos.mensajes, c.mensajes);
        EXPECT_EQ(avisos.preguntas, c.preguntas);
    }
}

TEST_F(DialogoTraslado, LoQueMuestraYLoQueDevuelve) {
    const auto r = pregunta(peticion(1, "Trasladar Tipo a Grupo", 7, "      --ING  "), [&](vorazo::TTrasladarForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Trasladar Tipo a Grupo"));
        EXPECT_EQ(f.LabTipo->text(), QStringLiteral("      --ING  "));
        EXPECT_EQ(f.SENumero->text(), QStringLiteral("7"));
        EXPECT_TRUE(f.EdGrupo->text().isEmpty());
        EXPECT_EQ(f.EdGrupo->maxLength(), 2);
        // Leaving the spin edit brings a number above the range back to it.
        f.SENumero->ponTexto(QStringLiteral("12"));
        // The focus-out is sent directly, since an offscreen window may never really lose focus.
        // Leaving the field clamps 12 down to the maximum of 7.
        QFocusEvent fuera(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(f.SENumero, &fuera);
        EXPECT_EQ(f.SENumero->text(), QStringLiteral("7"));
        // maxLength 2 cuts " 1x" to " 1". The leading space is kept, not trimmed.
        QTest::keyClicks(f.EdGrupo, QStringLiteral(" 1x"));  // cut to two characters, kept as typed
        f.BOK->click();
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->numero, 7);
    EXPECT_EQ(r->grupo, " 1");
}

TEST_F(DialogoTraslado, CerrarLaVentanaEsCancelar) {
    const auto r = pregunta(peticion(1, "T", 5, ""), [&](vorazo::TTrasladarForm& f) {
        f.SENumero->ponTexto(QStringLiteral("2"));
        f.EdGrupo->setText(QStringLiteral("A"));
        // Closing through the window counts as Cancel. The result is set before the runner checks
        // visibility, so sigueAbierto stays false.
        f.close();
        EXPECT_EQ(f.result(), vorazo::tipos::kResultadoCancelar);
    });
    EXPECT_FALSE(sigueAbierto);
    EXPECT_FALSE(r);
}

// The dialog's own message boxes (no test answers in their place) are as
// wide as their caption needs beside the title bar's buttons.
TEST_F(DialogoTraslado, SusAvisosTanAnchosComoSuTitulo) {
    // The name is restored at the end so later tests see the original caption.
    const QString nombre = QApplication::applicationName();
    QApplication::setApplicationName(QStringLiteral("Organizador de grupos"));  // the program's own title
    std::vector<std::pair<int, int>> anchos;  // box width, caption width
    // Called from the event loop of the box that BOKClick opens. It measures the bold caption,
    // then rejects the box so BOKClick can return.
    auto responde = [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja) return;
        QFont negrita = caja->font();
        negrita.setBold(true);
        anchos.emplace_back(caja->width(), QFontMetrics(negrita).horizontalAdvance(caja->windowTitle()));
        caja->reject();
    };
    // Mode 2 with "9" triggers the number warning. Mode 1 with "1" and no group triggers the group
    // question. That gives one box each, two boxes in all.
    for (const auto& [modo, numero] : {std::pair{2, "9"}, std::pair{1, "1"}}) {  // wrong number; no group
        // No recorder is attached here, so the real message boxes appear.
        vorazo::TTrasladarForm f(nullptr);
        f.Tag = modo;
        f.SENumero->setValue(3);
        f.show();
        f.SENumero->ponTexto(QString::fromLatin1(numero));
        // A zero-delay timer fires only once the box's own modal loop is running, which is after
        // BOKClick has blocked.
        QTimer::singleShot(0, responde);
        f.BOKClick();
    }
    QApplication::setApplicationName(nombre);
    ASSERT_EQ(anchos.size(), 2u);
    // At least 100 pixels beyond the caption leaves room for the title bar's buttons.
    for (const auto& [caja, titulo] : anchos) EXPECT_GE(caja, titulo + 100) << caja << " " << titulo;
}

// A code the tables cannot store as typed is refused and the dialog stays
// open for another one.
TEST_F(DialogoTraslado, GrupoFueraDeLaPaginaDeCodigosSeRechaza) {
    const auto r = pregunta(peticion(1, "T", 5, ""), [&](vorazo::TTrasladarForm& f) {
        f.SENumero->ponTexto(QStringLiteral("2"));
        // Refusing Ω must leave the dialog visible, so the second OK can accept Ñ. Only one
        // message is recorded across both clicks.
        f.EdGrupo->setText(QStringLiteral("Ω"));
        f.BOK->click();
        EXPECT_TRUE(f.isVisible());
        f.EdGrupo->setText(QStringLiteral("Ñ"));  // in the code page
        f.BOK->click();
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->grupo, "Ñ");
    EXPECT_EQ(avisos.mensajes, std::vector<std::string>({vorazo::tipos::kGrupoNoRepresentable}));
}

// Takes UTF-8 text. The empty string fits. A character outside the code page, or a malformed or
// truncated byte sequence, is refused rather than skipped.
TEST(CodigoDeGrupo, CabeEnCp1252) {
    EXPECT_TRUE(vorazo::tipos::cabeEnCp1252(""));
    EXPECT_TRUE(vorazo::tipos::cabeEnCp1252("1A"));
    EXPECT_TRUE(vorazo::tipos::cabeEnCp1252("Ñç"));
    EXPECT_TRUE(vorazo::tipos::cabeEnCp1252("€"));
    EXPECT_FALSE(vorazo::tipos::cabeEnCp1252("Ω"));
    EXPECT_FALSE(vorazo::tipos::cabeEnCp1252("\xC2\x81"));  // a control character 1252 lacks
    EXPECT_FALSE(vorazo::tipos::cabeEnCp1252("\xC3"));      // cut short
}

}  // namespace
