// The rules of the preference grid that need no table: the index of a cell,
// the cycle of states, the limits, the split of the string and the moves.
#include <gtest/gtest.h>

#include "selvardep/preferencias.h"

using namespace selvardep;

TEST(IndiceCelda, OrdenDiaHoraMitad) {
    struct Caso {
        int h, k, nHoras, esperado;
    };
    const Caso casos[] = {
        {1, 5, 7, 31},   // day 3, hour 2, second half (column 6, row 2)
        {0, 0, 7, 0},    {0, 1, 7, 1},   {6, 1, 7, 13},  // last hour of day 1, second half
        {0, 2, 7, 14},   // first cell of day 2
        {6, 9, 7, 69},   // last cell of a 5 x 7 week
        {23, 9, 24, 239},  // last cell of a 5 x 24 week
    };
    for (const Caso& c : casos)
        EXPECT_EQ(IndiceCelda(c.h, c.k, c.nHoras), c.esperado) << "h=" << c.h << " k=" << c.k;
}

TEST(IndiceCelda, CadaCeldaTieneSuPropiaPosicion) {
    const Dimensiones d{7, 28, 1};
    std::vector<int> vistas(static_cast<std::size_t>(d.celdas()), 0);
    for (int h = 0; h < d.nHoras; ++h)
        for (int k = 0; k < 2 * d.nDias; ++k) ++vistas.at(static_cast<std::size_t>(IndiceCelda(h, k, d.nHoras)));
    for (int v : vistas) EXPECT_EQ(v, 1);
}

TEST(Estados, CicloDeLaBarraEspaciadora) {
    EXPECT_EQ(siguienteEstado('.'), 'p');
    EXPECT_EQ(siguienteEstado('p'), 'x');
    EXPECT_EQ(siguienteEstado('x'), 'z');
    EXPECT_EQ(siguienteEstado('z'), '.');
    for (char c : {'\0', ' ', 'P', 'X', 'a', '1'}) {
        EXPECT_EQ(siguienteEstado(c), c);
        EXPECT_EQ(colorEstado(c), -1);
    }
    EXPECT_EQ(colorEstado('.'), 12632256);
    EXPECT_EQ(colorEstado('p'), 8421504);
    EXPECT_EQ(colorEstado('x'), 255);
    EXPECT_EQ(colorEstado('z'), 8388736);
}

TEST(Limites, DepartamentosAdmitidosYRechazados) {
    struct Caso {
        Dimensiones d;
        int ancho1, ancho2;
        bool admitido;
    };
    const Caso casos[] = {
        {{5, 7, 0}, 200, 200, true},
        {{5, 24, 1}, 200, 200, true},   // 240 cells: 200 + 40
        {{7, 28, 1}, 200, 200, true},   // 392 cells
        {{5, 20, 0}, 200, 0, true},     // exactly 200 cells: CUAD2 not needed
        {{8, 5, 0}, 200, 200, false},   // more than seven days
        {{5, 41, 0}, 200, 200, false},  // 410 cells
        {{1, 2000000, 0}, 200, 200, false},
        {{0, 7, 0}, 200, 200, false},
        {{5, -3, 0}, 200, 200, false},
        {{5, 7, 0}, 60, 200, false},    // CUAD1 too narrow for 70 cells
        {{5, 24, 0}, 200, 30, false},   // CUAD2 too narrow for the last 40
    };
    for (const Caso& c : casos) {
        const auto aviso = compruebaLimites(c.d, c.ancho1, c.ancho2);
        EXPECT_EQ(!aviso.has_value(), c.admitido) << c.d.nDias << " x " << c.d.nHoras;
        if (aviso) {
            EXPECT_NE(aviso->find("No se puede"), std::string::npos) << *aviso;
        }
    }
}

TEST(Cadena, DivisionEntreCuad1YCuad2) {
    const std::string s70(70, 'p');
    auto partes = divideCadena(s70);
    EXPECT_EQ(partes.cuad1, s70);
    EXPECT_EQ(partes.cuad2, "");

    std::string s240(200, '.');
    s240 += std::string(40, 'z');
    partes = divideCadena(s240);
    EXPECT_EQ(partes.cuad1, std::string(200, '.'));
    EXPECT_EQ(partes.cuad2, std::string(40, 'z'));

    Cuadro c;
    c.carga(240, partes.cuad1, partes.cuad2);
    EXPECT_EQ(c.cadena(240), s240);
    EXPECT_EQ(c.en(199), '.');
    EXPECT_EQ(c.en(200), 'z');
}

TEST(Cadena, CargaDeCadenasCortasYLargas) {
    Cuadro c;
    // A short CUAD1: the missing cells hold no state, and the string written
    // back stays as long as it was.
    c.carga(70, "p.x", "");
    EXPECT_EQ(c.en(2), 'x');
    EXPECT_EQ(c.en(3), '\0');
    EXPECT_EQ(c.cadena(70), "p.x");

    // Longer fields than the grid: only the grid's cells are taken.
    c.carga(70, std::string(200, 'x'), std::string(100, 'z'));
    EXPECT_EQ(c.cadena(70), std::string(70, 'x'));
    EXPECT_EQ(c.en(70), '\0');
    EXPECT_EQ(c.en(200), '\0');

    // 240 cells with a CUAD2 too short: the end holds no state.
    c.carga(240, std::string(200, '.'), "zz");
    EXPECT_EQ(c.en(201), 'z');
    EXPECT_EQ(c.en(202), '\0');
    EXPECT_EQ(c.cadena(240).size(), 202u);

    // Positions outside the cells are never written.
    c.pon(-1, 'x');
    c.pon(kTamCuadro, 'x');
    EXPECT_EQ(c.en(kTamCuadro), '\0');
}

TEST(Intro, SiguienteCeldaMostrada) {
    struct Caso {
        Dimensiones d;
        Celda desde, hasta;
    };
    const Caso casos[] = {
        {{5, 7, 1}, {2, 10}, {3, 1}},  // last column: first column of the next row
        {{5, 7, 1}, {2, 4}, {2, 5}},
        {{5, 7, 0}, {2, 9}, {3, 1}},  // half hours hidden: column 9 is the last
        {{5, 7, 0}, {2, 1}, {2, 3}},  // the hidden column 2 is skipped
        {{5, 7, 0}, {7, 9}, {1, 1}},  // below the last row: back to the top
        {{5, 7, 1}, {7, 10}, {1, 1}},
        {{1, 1, 0}, {1, 1}, {1, 1}},  // a single cell stays
    };
    for (const Caso& c : casos) {
        const Celda r = siguienteCelda(c.desde, c.d);
        EXPECT_EQ(r, c.hasta) << "desde " << c.desde.fila << "," << c.desde.columna << " -> " << r.fila << ","
                              << r.columna;
    }
}

TEST(Columnas, MostradasSegunDiasYMediasHoras) {
    const Dimensiones sinMedias{5, 7, 0};
    const Dimensiones conMedias{5, 7, 1};
    std::vector<int> a, b;
    for (int k = 1; k <= 14; ++k) {
        if (sinMedias.columnaVisible(k)) a.push_back(k);
        if (conMedias.columnaVisible(k)) b.push_back(k);
    }
    EXPECT_EQ(a, (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_EQ(b, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(sinMedias.celdas(), 70);  // the hidden halves still have their place
}
