// Alt+letter and Enter as the Windows programs answer them: the first control
// in tab order that carries the letter is pressed, every time; Enter presses
// the focused button.
#include "comun/aplicacion_prueba.h"

#include "widgets/teclado.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// LetraAcelerador returns the lower-cased letter that follows a single ampersand, or a null QChar
// when there is none. "&&" stands for a literal ampersand and marks nothing, so "&&Hola" gives
// nothing and "Tom && &Jerry" skips the pair and gives 'j'. A trailing "&" with no letter also
// gives nothing. Non-ASCII letters are lowered as well, so "&Ñandú" gives 'ñ'.
TEST(Teclado, LetraDelCaption) {
    struct Caso {
        const char* texto;
        QChar letra;
    };
    const Caso casos[] = {
        {"&Siguiente", QChar('s')},     {"L&impiar anular", QChar('i')}, {"&Ir a ...", QChar('i')},
        {"Salvar datos &como", QChar('c')}, {"Salir", QChar()},         {"&&Hola", QChar()},
        {"Tom && &Jerry", QChar('j')}, {"&Ñandú", QChar(u'ñ')},          {"Fin &", QChar()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(widgets::LetraAcelerador(QString::fromUtf8(c.texto)), c.letra) << c.texto;
}

// A row of buttons like the main window's, with a check box and a label that
// leads to a field.
class VentanaPrueba : public ::testing::Test {
protected:
    // The captions deliberately repeat letters: s for Siguiente and Salir, a for Anterior and
    // Ayuda. That lets the tests see which duplicate wins. TecladoWindows is applied once every
    // child exists, and the window is made active before any key click is sent.
    void SetUp() override {
        prueba::aplicacion();
        ventana = std::make_unique<QWidget>();
        auto* fila = new QHBoxLayout(ventana.get());
        for (const char* t : {"&Anterior", "&Siguiente", "&Ir a ...", "&Ayuda", "&Salir"}) {
            auto* b = new QPushButton(QString::fromUtf8(t), ventana.get());
            fila->addWidget(b);
            botones.push_back(b);
            // Each click increments that button's counter, so the tests count presses per button.
            // std::map::operator[] starts any button never pressed at zero.
            QObject::connect(b, &QPushButton::clicked, [this, b] { ++pulsaciones[b]; });
        }
        marca = new QCheckBox(QStringLiteral("&Mostrar asignaturas"), ventana.get());
        fila->addWidget(marca);
        etiqueta = new QLabel(QStringLiteral("&Grupo:"), ventana.get());
        campo = new QLineEdit(ventana.get());
        // The buddy gives the label's &G somewhere to send focus; a later step clears it to show
        // that a label on its own is no target.
        etiqueta->setBuddy(campo);
        fila->addWidget(etiqueta);
        fila->addWidget(campo);
        widgets::TecladoWindows(ventana.get());
        ventana->show();
        QApplication::setActiveWindow(ventana.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    }
    // Alt+letter goes to the widget given, else to the focused widget, else to the window. Events
    // are processed afterwards so that clicks have run before the counters are checked. toLatin1
    // limits the letter to Latin-1; every letter used here is ASCII.
    void alt(QChar letra, QWidget* a = nullptr) {
        QWidget* destino = a ? a : (QApplication::focusWidget() ? QApplication::focusWidget() : ventana.get());
        QTest::keyClick(destino, letra.toLatin1(), Qt::AltModifier);
        QCoreApplication::processEvents();
    }
    // Indices follow creation order: 0 Anterior, 1 Siguiente, 2 Ir a, 3 Ayuda, 4 Salir.
    QPushButton* boton(int i) { return botones[static_cast<std::size_t>(i)]; }

    // Every widget below is parented to ventana, so the raw pointers stay valid exactly as long as
    // it lives.
    std::unique_ptr<QWidget> ventana;
    std::vector<QPushButton*> botones;
    std::map<QPushButton*, int> pulsaciones;
    QCheckBox* marca = nullptr;
    QLabel* etiqueta = nullptr;
    QLineEdit* campo = nullptr;
};

// Each step's change stays in place for the later ones. Siguiente remains disabled and Anterior
// hidden, so once Ayuda is disabled no visible, enabled control carries 'a'. DestinoAcelerador
// returns nullptr when no control qualifies.
TEST_F(VentanaPrueba, CadaLetraLlegaAlPrimerControlQueLaLleva) {
    // Step by step: what the letter reaches as controls are hidden and disabled.
    struct Paso {
        const char* que;
        std::function<void()> cambio;
        QChar letra;
        QWidget* esperado;
    };
    const std::vector<Paso> pasos = {
        {"s: Siguiente before Salir", [] {}, 's', boton(1)},
        {"a: Anterior before Ayuda", [] {}, 'a', boton(0)},
        {"i: Ir a", [] {}, 'i', boton(2)},
        {"m: the check box", [] {}, 'm', marca},
        {"g: the label", [] {}, 'g', etiqueta},
        {"x: nobody", [] {}, 'x', nullptr},
        {"S in upper case is s", [] {}, 'S', boton(1)},
        {"Siguiente disabled: Salir", [this] { boton(1)->setEnabled(false); }, 's', boton(4)},
        {"Anterior hidden: Ayuda", [this] { boton(0)->hide(); }, 'a', boton(3)},
        {"Ayuda disabled too: nobody", [this] { boton(3)->setEnabled(false); }, 'a', nullptr},
        {"a label without its field: nobody", [this] { etiqueta->setBuddy(nullptr); }, 'g', nullptr},
    };
    // The change runs before the lookup, so each expectation describes the state after that step.
    for (const auto& p : pasos) {
        p.cambio();
        EXPECT_EQ(widgets::DestinoAcelerador(ventana.get(), p.letra), p.esperado) << p.que;
    }
}

// With focus on Ir a, Alt+S twice presses Siguiente both times and never Salir, so duplicates are
// not cycled. After Alt+A the focus is still on Ir a.
TEST_F(VentanaPrueba, AltLetraPulsaSiempreElPrimeroSinMoverElFoco) {
    boton(2)->setFocus();
    for (int vez = 1; vez <= 2; ++vez) {
        alt('s');
        EXPECT_EQ(pulsaciones[boton(1)], vez);
        EXPECT_EQ(pulsaciones[boton(4)], 0);
    }
    alt('a');
    EXPECT_EQ(pulsaciones[boton(0)], 1);
    EXPECT_EQ(pulsaciones[boton(3)], 0);
    EXPECT_EQ(QApplication::focusWidget(), boton(2));

    // From inside a text field as well.
    campo->setFocus();
    // Sent from inside the line edit, the shortcut is still taken rather than typed: Siguiente's
    // count reaches 3 and the field stays empty.
    alt('s', campo);
    EXPECT_EQ(pulsaciones[boton(1)], 3);
    EXPECT_TRUE(campo->text().isEmpty());
}

// The check box both toggles and takes focus on its letter, so a second Alt+M unchecks it. The
// label's letter moves focus to its buddy field, not to the label.
TEST_F(VentanaPrueba, CasillaYEtiquetaTomanElFoco) {
    ASSERT_TRUE(marca->isEnabled());
    ASSERT_FALSE(marca->isChecked());
    alt('m');
    EXPECT_TRUE(marca->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), marca);
    alt('m');
    EXPECT_FALSE(marca->isChecked());
    alt('g');
    EXPECT_EQ(QApplication::focusWidget(), campo);
}

// With no control carrying x, Alt+X still reaches the window's own QAction shortcut and fires it
// exactly once.
TEST_F(VentanaPrueba, UnaLetraQueNadieLlevaSigueSuCamino) {
    auto* accion = new QAction(ventana.get());
    accion->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    ventana->addAction(accion);
    int disparos = 0;
    QObject::connect(accion, &QAction::triggered, [&] { ++disparos; });
    alt('x', ventana.get());
    EXPECT_EQ(disparos, 1);
}

// Return and keypad Enter each click the focused button, taking its count to 1 and then 2. With
// focus in the line edit, Return presses no button, so the sum over all buttons stays 2.
TEST_F(VentanaPrueba, EnterPulsaElBotonConElFoco) {
    boton(3)->setFocus();
    QTest::keyClick(boton(3), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(pulsaciones[boton(3)], 1);
    QTest::keyClick(boton(3), Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(pulsaciones[boton(3)], 2);
    // On something else Enter is that control's own.
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_Return);
    QCoreApplication::processEvents();
    int total = 0;
    for (auto& [b, n] : pulsaciones) total += n;
    EXPECT_EQ(total, 2);
}

// Without TecladoWindows, neither Return on a focused button nor Alt+S clicks anything, and
// UsaTecladoWindows reports the window as not set up. b is moved aside so the buttons do not
// overlap.
TEST(Teclado, SinLlamadaLaVentanaSigueComoQt) {
    prueba::aplicacion();
    QWidget ventana;
    auto* a = new QPushButton(QStringLiteral("&Siguiente"), &ventana);
    auto* b = new QPushButton(QStringLiteral("&Salir"), &ventana);
    b->move(100, 0);
    int pulsados = 0;
    QObject::connect(a, &QPushButton::clicked, [&] { ++pulsados; });
    QObject::connect(b, &QPushButton::clicked, [&] { ++pulsados; });
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    QTest::keyClick(a, 's', Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(pulsados, 0);  // what the users tripped over
    EXPECT_FALSE(widgets::UsaTecladoWindows(&ventana));
}

// In a dialog, Return in a line edit presses the default OK button. Return on a focused
// non-default button presses that button, and OK's count stays at 1.
TEST(Teclado, EnUnDialogoEnterPulsaElBotonPorDefecto) {
    prueba::aplicacion();
    QDialog dialogo;
    auto* campo = new QLineEdit(&dialogo);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialogo);
    auto* otro = new QPushButton(QStringLiteral("&Cancelar"), &dialogo);
    otro->move(0, 40);
    ok->setDefault(true);
    int oks = 0, otros = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    QObject::connect(otro, &QPushButton::clicked, [&] { ++otros; });
    widgets::TecladoWindows(&dialogo);
    dialogo.show();
    QApplication::setActiveWindow(&dialogo);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(oks, 1);
    otro->setFocus();
    QTest::keyClick(otro, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(otros, 1);
    EXPECT_EQ(oks, 1);
}

}  // namespace

// A focused button looks focused however the focus came to it: given by the
// window when it opens, or by a click, not only by Tab.
TEST(Teclado, ElBotonConElFocoLoMuestra) {
    // Focus drawing is checked through grabbed images. A focused by the window must differ from A
    // unfocused, and must match again once a click-style MouseFocusReason gives focus back.
    prueba::aplicacion();
    QWidget ventana;
    auto* fila = new QHBoxLayout(&ventana);
    auto* a = new QPushButton(QStringLiteral("&Limpiar grupos y divisiones"), &ventana);
    auto* b = new QPushButton(QStringLiteral("L&impiar anular"), &ventana);
    fila->addWidget(a);
    fila->addWidget(b);
    widgets::TecladoWindows(&ventana);
    a->setFocus(Qt::OtherFocusReason);  // as a window gives it on opening
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    ASSERT_TRUE(a->hasFocus());
    // This snapshot is the reference for both later comparisons.
    const QImage conFoco = a->grab().toImage();
    b->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(b->hasFocus());
    EXPECT_NE(a->grab().toImage(), conFoco) << "el botón que dejó el foco se ve igual";
    a->setFocus(Qt::MouseFocusReason);  // what a click does (the pointer would light it up too)
    ASSERT_TRUE(a->hasFocus());
    EXPECT_EQ(a->grab().toImage(), conFoco) << "el foco que da un clic no se ve";
}
