// The organiser's entry without its window: the refusals before the window
// opens, the loader, and the write of a run's result (all or nothing).
#include "carpeta_organizar.h"

#include "dbase/dbase.h"
#include "grupos/organiser/carga_organizar.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace prueba_organizar;
namespace org = vorazo::organizar;

namespace {

class Entrada : public CarpetaOrganizar {
protected:
    bool organiza() { return org::OrganizarGrupos(dir, estado, dialogos, enlace, ventana); }
    void cambia(const std::string& tabla, const std::string& tnc, const std::string& campo, const prueba::Valor& v,
                const std::string& asig = "") {
        dbase::Cursor c(dir, tabla);
        for (c.first(); !c.eof(); c.next()) {
            if (c.getString("TNC") != tnc || (!asig.empty() && c.getString("ASIG") != asig)) continue;
            c.edit();
            prueba::pon(c, campo, v);
            c.post();
        }
    }
    VentanaPrueba ventana;
};

struct Rechazo {
    const char* nombre;
    std::function<void()> prepara;
    std::string mensaje;
};

}  // namespace

// Each refusal: its message once, captioned "Atención" with the warning icon
// (Dialogos::aviso), no window, and TIPOS and TIPGRUP untouched.
TEST_F(Entrada, LosRechazosNoAbrenLaVentanaNiEscribenNada) {
    const std::vector<Rechazo> casos{
        {"sin tipos", [this] { dbase::emptyTable(dir, "tipos2"); }, org::kSinTipos},
        {"sin fila del curso", [this] { cambia("cursos", "MESO1", "TNC", std::string("MESO9")); },
         org::kCursoDesconocido},
        {"cero grupos", [this] { cambia("cursos", "MESO1", "NGRUP", 0); }, org::kCeroGrupos},
        {"BLOPT 0 en una no común", [this] { cambia("asigcur", "MESO1", "BLOPT", 0, "FR"); },
         org::kRellenarColumnas},
        // MUS is counted and optional, but every student of the list takes it:
        // left unset it would stop the run at its first batch with no reason.
        {"NASALUM 0 en una optativa que todos cursan",
         [this] {
             enlace.listaAsigNoComunes = {"FR"};
             cambia("asigcur", "MESO1", "NASALUM", 0, "MUS");
         },
         org::kRellenarColumnas},
        {"más de 600 alumnos", [this] { cambia("tipos2", "MESO1", "NALUM", 301); },
         "El curso tiene más de 600 alumnos. Imposible generar."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        TearDown();
        SetUp();
        dialogos.avisos.clear();
        const V tipos = filas("tipos", camposTipos), tipGrup = filas("tipgrup", camposTipGrup);
        ASSERT_EQ(tipos.size(), 2u);
        c.prepara();
        EXPECT_FALSE(organiza());
        EXPECT_EQ(dialogos.avisos, V{c.mensaje});
        EXPECT_EQ(ventana.vecesMostrada, 0);
        EXPECT_FALSE(ventana.ocupado);
        EXPECT_GE(ventana.vecesOcupado, 1);
        ventana.vecesOcupado = 0;
        EXPECT_EQ(filas("tipos", camposTipos), tipos);
        EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrup);
    }
}

TEST_F(Entrada, UnaComunSinAjustesCorreConLosValoresPorDefecto) {
    // LEN is common, with NDIV, MAXALUM and NPROF 0: the course's groups and 1000.
    const auto d = org::CargaDatos(dir, "MESO1", org::NumeracionActual(), enlace);
    ASSERT_EQ(d.asigCurs.size(), 3u);
    const auto& len = d.asigCurs[2];
    EXPECT_STREQ(len.Asig, "LEN");
    EXPECT_STREQ(len.Curso, "1E");
    EXPECT_EQ(len.NDiv, 2);
    EXPECT_EQ(len.MaxAlum, 1000);
    EXPECT_EQ(len.NProf, 2);
    EXPECT_EQ(d.asigCurs[0].NDiv, 1);  // FR keeps its own
    EXPECT_EQ(d.alumnos.size(), 12u);
}

TEST_F(Entrada, UnColegioConMasDe400NombresSigueOrganizando) {
    std::vector<Fila> nombres;
    for (int i = 0; i < 450; ++i) nombres.push_back({{"N", 10 + i}, {"ABREV", "Z" + std::to_string(i)}});
    nombres.push_back({{"N", 9}, {"ABREV", "len"}, {"NOMBRE", "Lengua"}});
    anade("nomasg", nombres);
    const auto d = org::CargaDatos(dir, "MESO1", org::NumeracionActual(), enlace);
    ASSERT_EQ(d.nomAsgs.size(), 3u);  // only the course's subjects, in ABREV order
    EXPECT_STREQ(d.nomAsgs[0].Abrev, "FR");
    EXPECT_STREQ(d.nomAsgs[0].Nombre, "Franc\xE9s");  // one byte per character
    EXPECT_STREQ(d.nomAsgs[1].Abrev, "len");
    EXPECT_STREQ(d.nomAsgs[2].Abrev, "MUS");
    ventana.accion = [](organizador::Organizador& o) { o.Organiza(organizador::Modo::Todos); };
    EXPECT_TRUE(organiza());
    EXPECT_TRUE(dialogos.avisos.empty());
}

TEST_F(Entrada, ElCargadorLeeGruposYMarcasConLaNumeracionElegida) {
    org::NumeracionActual().grupo = organizador::Alfabeto::Minus;
    anade("tipgrup2", {tipgrup(7, 3, "c", {"LEN", "FR"}, {"", "b"}, {"", "a"}, "B", true),
                       tipgrup(8, -2, "", {"LEN", "MUS"})});
    // A mark left by an earlier call counts no more; the view marks subtype 2.
    cambia("tipos2", "MESO1", "SELEC", true);
    enlace.marcaSeleccionados = [this] {
        dbase::Cursor c(dir, "tipos2");
        c.setTag("N");
        ASSERT_TRUE(c.findKey(2.0));
        ASSERT_FALSE(c.getBool("SELEC"));
        c.edit();
        c.setBool("SELEC", true);
        c.post();
    };
    const auto d = org::CargaDatos(dir, "MESO1", org::NumeracionActual(), enlace);
    ASSERT_EQ(d.alumnos.size(), 16u);  // 3 + 1 from TIPGRUP2 first, then 6 + 6
    EXPECT_EQ(d.alumnos[0], d.alumnos[2]);
    EXPECT_EQ(d.alumnos[0].Grupo, 2);
    EXPECT_EQ(d.alumnos[0].Opcion, 'B');
    EXPECT_EQ(d.alumnos[0].Repite, 1);
    EXPECT_EQ(d.alumnos[0].Casillas[1].Div, 1);
    EXPECT_EQ(d.alumnos[0].Casillas[1].Con, 0);
    EXPECT_EQ(d.alumnos[0].Casillas[0].Div, organizador::Ninguno);
    EXPECT_EQ(d.alumnos[3].Grupo, organizador::Ninguno);
    EXPECT_EQ(d.alumnos[3].Selec, 0);
    EXPECT_EQ(d.alumnos[4].Selec, 0);   // subtype 1: its old mark was cleared
    EXPECT_EQ(d.alumnos[10].Selec, 1);  // subtype 2
    EXPECT_STREQ(d.alumnos[10].Casillas[1].Asig, "MUS");
}

// The stored codes keep the numbering they were written with: one chosen in
// a window that ran nothing does not hold for the next loading.
TEST_F(Entrada, SinEjecucionNoSeEscribeNadaNiCambiaLaNumeracion) {
    const V tipos = filas("tipos", camposTipos), tipGrup = filas("tipgrup", camposTipGrup);
    ventana.accion = [](organizador::Organizador&) {
        org::NumeracionActual().grupo = organizador::Alfabeto::Numeros;  // chosen, then "&Salir"
    };
    EXPECT_FALSE(organiza());
    EXPECT_EQ(ventana.vecesMostrada, 1);
    EXPECT_TRUE(ventana.ofrecioTodos);
    EXPECT_TRUE(dialogos.avisos.empty());
    EXPECT_EQ(filas("tipos", camposTipos), tipos);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrup);
    EXPECT_EQ(org::NumeracionActual(), org::Numeracion{});
}

TEST_F(Entrada, UnaEjecucionSustituyeSoloLasFilasDelCurso) {
    ventana.accion = [](organizador::Organizador& o) { o.Organiza(organizador::Modo::Todos); };
    EXPECT_TRUE(organiza());
    EXPECT_TRUE(dialogos.avisos.empty());
    EXPECT_FALSE(ventana.ocupado);
    EXPECT_EQ(ventana.vecesOcupado, 3);  // loading, checks, writing
    // The other course's rows stay; the new rows are numbered from the count left.
    EXPECT_EQ(filas("tipos", camposTipos),
              (V{"1|4|MESO2||F|LEN||", "1|0|MESO1||F|FR|LEN|", "2|0|MESO1||F|MUS|LEN|"}));
    EXPECT_EQ(filas("tipgrup", camposTipGrup),
              (V{"3|5|MESO2|MESO2A|A|LEN|a||||", "1|6|MESO1|MESO1A|A|FR||a|LEN||",
                 "2|6|MESO1|MESO1A|A|MUS||a|LEN||"}));
}

TEST_F(Entrada, UnFalloAlGrabarDejaLasDosTablasComoEstaban) {
    const V tipos = filas("tipos", camposTipos), tipGrup = filas("tipgrup", camposTipGrup);
    ventana.accion = [](organizador::Organizador& o) { o.Organiza(organizador::Modo::Todos); };
    {
        // TIPGRUP is open elsewhere while TIPOS has already been swapped.
        dbase::Cursor abierta(dir, "tipgrup", dbase::OpenMode::ReadOnly);
        EXPECT_FALSE(organiza());
    }
    ASSERT_EQ(dialogos.errores.size(), 1u);
    EXPECT_EQ(dialogos.errores[0].rfind("No se ha podido grabar el resultado del organizador: ", 0), 0u);
    EXPECT_NE(dialogos.errores[0].find("TIPOS y TIPGRUP se han quedado como estaban."), std::string::npos);
    EXPECT_EQ(filas("tipos", camposTipos), tipos);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrup);
    for (const char* t : {"tipos_orgnueva", "tipos_orgvieja", "tipgrup_orgnueva", "tipgrup_orgvieja"})
        EXPECT_FALSE(dbase::tableExists(dir, t)) << t;

    // The new table cannot even be written (as on a full disk).
    const auto estorbo = dir / "tipgrup_orgnueva.dbf";
    std::filesystem::create_directories(estorbo / "x");
    EXPECT_FALSE(organiza());
    EXPECT_EQ(dialogos.errores.size(), 2u);
    EXPECT_EQ(filas("tipos", camposTipos), tipos);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrup);
}

TEST_F(Entrada, SiElModeloNoSeConstruyeLasFilasGuardadasQuedan) {
    const V tipos = filas("tipos", camposTipos), tipGrup = filas("tipgrup", camposTipGrup);
    ventana.accion = [](organizador::Organizador& o) {
        org::NumeracionActual().grupo = organizador::Alfabeto::Minus;
        o.FallaReserva("EN ASIGNACLAV 1", 1);
        o.Organiza(organizador::Modo::Todos);
        EXPECT_EQ(o.ModoOrganizar, "todos");
    };
    EXPECT_FALSE(organiza());
    EXPECT_EQ(filas("tipos", camposTipos), tipos);
    EXPECT_EQ(filas("tipgrup", camposTipGrup), tipGrup);
    EXPECT_EQ(org::NumeracionActual(), org::Numeracion{});  // nothing was written with the new one
}

TEST(TextoLatin1, IdaYVueltaDeUnCodigoConTilde) {
    const std::string esp = "ESPÑ";
    const std::string l = org::ALatin1(esp);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(l[3]), 0xD1u);
    EXPECT_EQ(org::DeLatin1(l), esp);
    EXPECT_EQ(org::ALatin1("€"), "?");
}
