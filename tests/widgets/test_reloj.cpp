// The elapsed-time clock face: where its hands point, and that it stops.
#include "widgets/reloj.h"

#include "comun/aplicacion_prueba.h"

#include <QTest>

#include <gtest/gtest.h>

using widgets::RelojTranscurrido;

TEST(Reloj, LasAgujasMarcanElTiempoTranscurrido) {
    struct Caso {
        std::int64_t ms;
        double horas, minutos, segundos;
    };
    // From twelve: 1 h 30 min 15 s puts the hour hand at 45.125 degrees, the
    // minute hand at 181.5 and the second hand at 90; parts of a second do not move it.
    for (const Caso& c : {Caso{0, 0, 0, 0}, Caso{999, 0, 0, 0}, Caso{15'000, 0.125, 1.5, 90},
                          Caso{5'415'000, 45.125, 181.5, 90}, Caso{43'200'000, 0, 0, 0}, Caso{-5, 0, 0, 0}}) {
        SCOPED_TRACE(c.ms);
        const auto a = RelojTranscurrido::agujasPara(c.ms);
        EXPECT_DOUBLE_EQ(a.horas, c.horas);
        EXPECT_DOUBLE_EQ(a.minutos, c.minutos);
        EXPECT_DOUBLE_EQ(a.segundos, c.segundos);
    }
}

TEST(Reloj, ParadoNoAvanza) {
    prueba::aplicacion();
    RelojTranscurrido r;
    EXPECT_FALSE(r.enMarcha());
    EXPECT_EQ(r.transcurrido(), 0);
    r.inicia();
    ASSERT_TRUE(r.enMarcha());
    QTest::qWait(30);
    r.para();
    EXPECT_FALSE(r.enMarcha());
    const auto parado = r.transcurrido();
    EXPECT_GE(parado, 30);
    QTest::qWait(30);
    EXPECT_EQ(r.transcurrido(), parado);
    r.inicia();  // a new start counts from zero
    EXPECT_LT(r.transcurrido(), parado);
}
