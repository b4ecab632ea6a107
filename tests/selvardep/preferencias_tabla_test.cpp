// The preference grid against a real teachers table: loading, the Space cycle
// with a save per key, the split over CUAD1/CUAD2, and the cases where a key
// must do nothing.
#include <gtest/gtest.h>

#include "carpeta.h"
#include "selvardep/preferencias.h"

using namespace selvardep;
using prueba::Carpeta;
using prueba::Departamento;

namespace {

struct Abierto {
    std::unique_ptr<dbase::Cursor> depart, profes;
    Preferencias pref;
    explicit Abierto(const std::filesystem::path& dir) {
        depart = abreTabla(dir, "Depart", kFicheroDepart, "", {});
        profes = abreTabla(dir, "Profe", kFicheroProfes, "ABREV", {});
        pref.prepara(*depart, *profes);
        pref.carga(*profes);
    }
};

}  // namespace

TEST(PreferenciasTabla, EspacioCuatroVecesGuardaCadaPulsacion) {
    Carpeta c;
    Departamento d;
    d.profes = {{"ANA", "Ana", std::string(70, '.'), ""}};
    c.crea(d);
    Abierto a(c.dir());
    ASSERT_TRUE(a.pref.enUso());

    const Celda celda{2, 6};  // position 31 even though the half hours are hidden
    for (char esperado : std::string("pxz.")) {
        EXPECT_EQ(a.pref.pulsa(Preferencias::Tecla::Espacio, celda, *a.profes), celda);
        EXPECT_EQ(a.pref.celda(2, 6), esperado);
        const std::string guardado = prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD1");
        ASSERT_EQ(guardado.size(), 70u);
        EXPECT_EQ(guardado[31], esperado);
        EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD2"), "");
    }
}

TEST(PreferenciasTabla, CargaSetentaCaracteresConYSinMediasHoras) {
    for (int usarMH : {0, 1}) {
        Carpeta c;
        Departamento d;
        d.usarMH = usarMH;
        std::string s(70, '.');
        s[31] = 'x';  // day 3, hour 2, second half: 2 days of 7 hours x 2 halves, + 2 + 1
        s[68] = 'z';  // day 5, hour 7, first half: 4 x 14 + 6 x 2
        d.profes = {{"ANA", "Ana", s, ""}};
        c.crea(d);
        Abierto a(c.dir());
        EXPECT_EQ(a.pref.dimensiones().usarMH, usarMH);
        EXPECT_EQ(a.pref.celda(2, 6), 'x');
        EXPECT_EQ(a.pref.celda(7, 9), 'z');
        EXPECT_EQ(a.pref.celda(1, 1), '.');
        EXPECT_EQ(a.pref.celda(8, 1), '\0');   // below the last hour
        EXPECT_EQ(a.pref.celda(1, 11), '\0');  // beyond the fifth day
        EXPECT_EQ(a.pref.cuadro().cadena(70), s);
    }
}

TEST(PreferenciasTabla, DoscientosCuarentaCaracteresEnDosCampos) {
    Carpeta c;
    Departamento d;
    d.nHoras = 24;
    d.usarMH = 1;
    d.profes = {{"ANA", "Ana", std::string(200, '.'), std::string(40, 'p')},
                {"BEA", "Bea", std::string(200, 'x'), std::string(40, 'z')}};
    c.crea(d);
    Abierto a(c.dir());
    ASSERT_TRUE(a.pref.enUso());
    // Last cell of the week: position 239, the 40th character of CUAD2.
    EXPECT_EQ(a.pref.celda(24, 10), 'p');
    a.pref.pulsa(Preferencias::Tecla::Espacio, {24, 10}, *a.profes);
    EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD1"), std::string(200, '.'));
    EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD2"), std::string(39, 'p') + "x");

    // Another teacher, then back: both fields are loaded again.
    a.profes->next();
    a.pref.carga(*a.profes);
    EXPECT_EQ(a.pref.celda(1, 1), 'x');
    EXPECT_EQ(a.pref.celda(24, 10), 'z');
    a.profes->first();
    a.pref.carga(*a.profes);
    EXPECT_EQ(a.pref.cuadro().cadena(240), std::string(200, '.') + std::string(39, 'p') + "x");
}

TEST(PreferenciasTabla, IntroPasaALaFilaSiguienteYGuarda) {
    Carpeta c;
    Departamento d;
    d.usarMH = 1;
    d.profes = {{"ANA", "Ana", std::string(70, '.'), ""}};
    c.crea(d);
    Abierto a(c.dir());
    EXPECT_EQ(a.pref.pulsa(Preferencias::Tecla::Intro, {1, 10}, *a.profes), (Celda{2, 1}));
    EXPECT_EQ(a.pref.pulsa(Preferencias::Tecla::Intro, {2, 3}, *a.profes), (Celda{2, 4}));
    // Other keys change nothing but still store the string.
    EXPECT_EQ(a.pref.pulsa(Preferencias::Tecla::Otra, {2, 3}, *a.profes), (Celda{2, 3}));
    EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD1"), std::string(70, '.'));
}

TEST(PreferenciasTabla, CadenaVaciaOCortaNoCambiaConEspacio) {
    Carpeta c;
    Departamento d;
    d.profes = {{"ANA", "Ana", "", ""}, {"BEA", "Bea", "..", ""}};
    c.crea(d);
    Abierto a(c.dir());
    EXPECT_EQ(a.pref.celda(1, 1), '\0');
    a.pref.pulsa(Preferencias::Tecla::Espacio, {1, 1}, *a.profes);
    EXPECT_EQ(a.pref.celda(1, 1), '\0');
    EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD1"), "");

    a.profes->next();
    a.pref.carga(*a.profes);
    a.pref.pulsa(Preferencias::Tecla::Espacio, {1, 1}, *a.profes);  // position 0: "." -> "p"
    a.pref.pulsa(Preferencias::Tecla::Espacio, {2, 1}, *a.profes);  // position 2: beyond the string
    EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "BEA", "CUAD1"), "p.");
}

TEST(PreferenciasTabla, SinProfesorNadaOcurre) {
    Carpeta c;
    c.crea(Departamento{});
    Abierto a(c.dir());
    EXPECT_FALSE(a.pref.hayProfesor());
    EXPECT_EQ(a.pref.pulsa(Preferencias::Tecla::Espacio, {1, 1}, *a.profes), (Celda{1, 1}));
    EXPECT_EQ(a.pref.pulsa(Preferencias::Tecla::Intro, {1, 1}, *a.profes), (Celda{1, 1}));
    EXPECT_TRUE(a.profes->isEmpty());
    EXPECT_EQ(a.profes->state(), dbase::Cursor::State::Browse);
}

TEST(PreferenciasTabla, DepartamentoFueraDeLimitesNoEscribeNada) {
    for (auto [dias, horas] : {std::pair{8, 5}, std::pair{5, 41}}) {
        Carpeta c;
        Departamento d;
        d.nDias = dias;
        d.nHoras = horas;
        d.profes = {{"ANA", "Ana", std::string(200, '.'), std::string(200, '.')}};
        c.crea(d);
        Abierto a(c.dir());
        ASSERT_FALSE(a.pref.enUso());
        EXPECT_NE(a.pref.aviso()->find("No se puede"), std::string::npos);
        EXPECT_EQ(a.pref.celda(1, 1), '\0');
        a.pref.pulsa(Preferencias::Tecla::Espacio, {1, 1}, *a.profes);
        EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD1"), std::string(200, '.'));
    }
}

// One key press stores CUAD1 as the grid's first 200 cells and CUAD2 as the
// rest, each as loaded but for the cell that changed, whatever the length of
// the other field.
TEST(PreferenciasTabla, UnaPulsacionCambiaUnaCeldaYNadaMas) {
    struct Caso {
        const char* que;
        int nDias, nHoras;
        std::string cuad1, cuad2;
        Celda celda;  // Space pressed here (row, column)
        std::string guardado1, guardado2;
    };
    const std::vector<Caso> casos = {
        // 240 cells; position 239 is the last one.
        {"CUAD1 vacío", 5, 24, "", std::string(40, '.'), {24, 10}, "", std::string(39, '.') + "p"},
        {"CUAD1 corto", 5, 24, "p.x", std::string(40, 'x'), {1, 1}, "x.x", std::string(40, 'x')},
        {"CUAD1 corto, cambio en CUAD2", 5, 24, "p.x", std::string(40, 'x'), {24, 10}, "p.x",
         std::string(39, 'x') + "z"},
        {"CUAD2 corto", 5, 24, std::string(200, '.'), "z", {5, 9}, std::string(200, '.'), "."},
        // Exactly 200 cells: position 199 is the last; CUAD2 is written empty.
        {"200 celdas", 5, 20, std::string(200, '.'), "zzz", {20, 10}, std::string(199, '.') + "p", ""},
        // Stored strings longer than a 70-cell grid keep only the grid's cells.
        {"más largo que la cuadrícula", 5, 7, std::string(150, 'x'), "pp", {1, 1}, "z" + std::string(69, 'x'), ""},
        // 280 cells: day 7, hour 20, second half is position 279.
        {"280 celdas", 7, 20, std::string(200, 'p'), std::string(80, 'p'), {20, 14}, std::string(200, 'p'),
         std::string(79, 'p') + "x"},
        {"280 celdas, cambio en CUAD1", 7, 20, std::string(200, 'p'), std::string(80, 'p'), {2, 2},
         "pppx" + std::string(196, 'p'), std::string(80, 'p')},
        {"todo vacío", 5, 7, "", "", {1, 1}, "", ""},
        // A letter outside ASCII is one cell, no state, stored back as it was:
        // the cells after it keep their places and the last one is not lost.
        {"una ñ antes de la celda", 5, 7, "..ñ" + std::string(67, '.'), "", {2, 2}, "..ñp" + std::string(66, '.'), ""},
        {"una ñ pulsada", 5, 7, "..ñ" + std::string(67, '.'), "", {2, 1}, "..ñ" + std::string(67, '.'), ""},
        {"un · en CUAD2", 5, 24, std::string(200, '.'), "·" + std::string(39, '.'), {24, 10}, std::string(200, '.'),
         "·" + std::string(38, '.') + "p"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.que);
        Carpeta c;
        Departamento d;
        d.nDias = k.nDias;
        d.nHoras = k.nHoras;
        d.usarMH = 1;
        d.profes = {{"ANA", "Ana", k.cuad1, k.cuad2}};
        c.crea(d);
        Abierto a(c.dir());
        ASSERT_TRUE(a.pref.enUso());
        a.pref.pulsa(Preferencias::Tecla::Espacio, k.celda, *a.profes);
        EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD1"), k.guardado1);
        EXPECT_EQ(prueba::texto(c.dir(), "Profe", "ABREV", "ANA", "CUAD2"), k.guardado2);
    }
}
