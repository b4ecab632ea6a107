// "Salvar datos como": the questions, the refusals and the copy.
#include "grupos/shell/carpetas.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/maquina_pasos.h"
#include "grupos/shell/salvar.h"
#include "test_shell_comun.h"

using namespace prueba_shell;

namespace {

// Each test builds one fixture: a temporary program folder whose "origen" sub-folder holds freshly
// created tables, course "1" selected and step 2 current. The three step callbacks only record
// their calls in `llamadas`, so a test can check which of close, title and show ran and in what
// order.
struct Salvado {
    Carpeta prog;
    vorazo::EstadoAsistente estado;
    DialogosGuion dialogos;
    std::vector<std::string> llamadas;
    vorazo::PasosSalvar pasos;

    Salvado() {
        estado.DirPrograma = prog.ruta();
        estado.DirDatos = prog.ruta() / "origen";
        // RutaDatos is the folder with a trailing "/", the form the title check in the first test
        // expects.
        estado.RutaDatos = estado.DirDatos.string() + "/";
        estado.CursoSel = "1";
        estado.Paso = 2;
        fs::create_directories(estado.DirDatos);
        vorazo::CreaTablas(estado.DirDatos);
        pasos.cierraPaso = [this] { llamadas.push_back("cierra"); };
        // The folder name is read when the callback runs, so "muestra copia" or "muestra origen"
        // shows which folder the step was reopened on.
        pasos.muestraPaso = [this] { llamadas.push_back("muestra " + estado.DirDatos.filename().string()); };
        pasos.ponTitulo = [this](const std::string& t) { llamadas.push_back("titulo " + t); };
    }
    // Scripts a single text answer (std::nullopt plays Cancel) and runs the save. Yes/no questions
    // take whatever the test has put in `dialogos.respuestas`.
    bool salva(std::optional<std::string> respuesta) {
        dialogos.textos = {respuesta};
        return vorazo::SalvarDatosComo(estado, dialogos, pasos);
    }
};

}  // namespace

TEST(SalvarDatosComo, CopiaYSigueEnLaCarpetaNueva) {
    Salvado s;
    const fs::path origen = s.estado.DirDatos;
    // A row posted through a cursor still open must reach the copy whole.
    dbase::Cursor abierto(origen, "alum");
    abierto.append();
    abierto.setString("NOMBRE", "Zoe");
    abierto.post();

    // The answer uses a backslash, and the expected result is the nested folder prog/2010/copia.
    ASSERT_TRUE(s.salva("2010\\copia"));
    const fs::path destino = s.prog.ruta() / "2010" / "copia";
    EXPECT_EQ(s.estado.DirDatos, destino);
    EXPECT_EQ(s.estado.RutaDatos, destino.string() + "/");
    EXPECT_EQ(s.estado.Paso, 2);
    const std::string titulo = "titulo Datos [" + destino.string() + "/] 1";
    EXPECT_EQ(s.llamadas, (std::vector<std::string>{"cierra", titulo, "muestra copia"}));
    // Every catalogue table's .dbf and .mdx must match byte for byte. Fichero finds each one
    // whatever the letter case of its name on disk.
    for (const auto& t : vorazo::catalogo()) {
        for (const char* ext : {".dbf", ".mdx"}) {
            const fs::path o = Fichero(origen, t.base + ext);
            EXPECT_EQ(LeeFichero(destino / o.filename()), LeeFichero(o)) << t.base << ext;
        }
    }
    const fs::path memo = Fichero(origen, "tipgrup2.dbt");
    EXPECT_EQ(LeeFichero(destino / memo.filename()), LeeFichero(memo));
    dbase::Cursor copia(destino, "alum", dbase::OpenMode::ReadOnly);
    copia.setTag("NOMBRE");
    EXPECT_TRUE(copia.findKey("Zoe"));
}

// Cancel and a known refusal both return false with no step calls. A blank name warns; naming the
// open folder, even as "./origen/", is refused silently; a path leading out of the program folder
// gets kAvisoCarpetaFuera.
TEST(SalvarDatosComo, RespuestasQueNoCopianNada) {
    struct Caso {
        std::optional<std::string> respuesta;
        const char* aviso;
    };
    const Caso casos[] = {
        {std::nullopt, nullptr},
        {"", "Debe escribir un nombre para la carpeta."},
        {"  ", "Debe escribir un nombre para la carpeta."},
        {"origen", nullptr},
        {"./origen/", nullptr},
        {"../fuera", vorazo::kAvisoCarpetaFuera},
        {"/tmp/fuera", vorazo::kAvisoCarpetaFuera},
    };
    for (const auto& c : casos) {
        // A fresh fixture per case, so every answer starts from an untouched "origen".
        Salvado s;
        const fs::path origen = s.estado.DirDatos;
        EXPECT_FALSE(s.salva(c.respuesta)) << c.respuesta.value_or("(cancelar)");
        EXPECT_EQ(s.estado.DirDatos, origen);
        EXPECT_TRUE(s.llamadas.empty()) << c.respuesta.value_or("(cancelar)");
        EXPECT_EQ(s.dialogos.avisos, c.aviso ? std::vector<std::string>{c.aviso} : std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(s.prog.ruta().parent_path() / "fuera"));
    }
}

TEST(SalvarDatosComo, CarpetaExistentePreguntaYSustituyeLasTablas) {
    Salvado s;
    const fs::path destino = s.prog.ruta() / "existe";
    fs::create_directories(destino);
    EscribeFichero(destino / "notas.txt", "se queda");
    const std::string cursos = Fichero(s.estado.DirDatos, "cursos.dbf").filename().string();
    const std::string otraForma = cursos == "cursos.dbf" ? "CURSOS.DBF" : "cursos.dbf";
    EscribeFichero(destino / otraForma, "vieja");  // the same table in another letter case

    // With no scripted yes/no answer the question counts as refused: nothing is copied and no step
    // call runs.
    EXPECT_FALSE(s.salva("existe"));
    EXPECT_EQ(s.dialogos.preguntas, std::vector<std::string>{"Esta carpeta ya existe ¿Continuar?"});
    EXPECT_TRUE(s.llamadas.empty());

    s.dialogos.respuestas = {true};
    ASSERT_TRUE(s.salva("existe"));
    EXPECT_EQ(LeeFichero(destino / "notas.txt"), "se queda");
    EXPECT_FALSE(fs::exists(destino / otraForma));
    EXPECT_EQ(LeeFichero(destino / cursos), LeeFichero(s.prog.ruta() / "origen" / cursos));
}

// With no folder open the save shows the same notice as the step guard and creates nothing.
TEST(SalvarDatosComo, SinCarpetaAbiertaAvisaComoLaGuarda) {
    Salvado s;
    s.estado.DirDatos.clear();
    EXPECT_FALSE(s.salva("nueva"));
    EXPECT_EQ(s.dialogos.avisos, std::vector<std::string>{vorazo::kAvisoSinDatos});
    EXPECT_FALSE(fs::exists(s.prog.ruta() / "nueva"));
}

// Only regular files ending in .dbf, .mdx or .dbt (any letter case) are copied. A directory named
// sub.dbf, a hidden .oculto.dbf and a .txt are skipped, and an empty result means no failures.
TEST(CopiaTablas, SoloFicherosDeTablaEnCualquierMayuscula) {
    Carpeta c;
    const fs::path o = c.ruta() / "o", d = c.ruta() / "d";
    fs::create_directories(o / "sub.dbf");
    fs::create_directories(d);
    // The length 11 keeps the leading NUL, so the copy must carry NUL, 0x1a, CR, LF and 0xff
    // through unchanged.
    std::string binario("\0\x1a\r\n\xff datos", 11);
    EscribeFichero(o / "ALUM.DBF", binario);
    EscribeFichero(o / "alum.Mdx", "indice");
    EscribeFichero(o / "tipgrup2.dbt", "memo");
    EscribeFichero(o / "leeme.txt", "no");
    EscribeFichero(o / ".oculto.dbf", "no");
    EXPECT_TRUE(vorazo::CopiaTablas(o, d).empty());
    std::vector<std::string> copiados;
    for (const auto& e : fs::directory_iterator(d)) copiados.push_back(e.path().filename().string());
    std::sort(copiados.begin(), copiados.end());
    EXPECT_EQ(copiados, (std::vector<std::string>{"ALUM.DBF", "alum.Mdx", "tipgrup2.dbt"}));
    EXPECT_EQ(LeeFichero(d / "ALUM.DBF"), binario);
}

// A directory in place of prof.dbf's target makes that one copy fail. The notice names the file,
// DirDatos stays on "origen", and the step is shown again there without a new title.
TEST(CopiaTablas, FicheroQueNoSeCopiaSeNombraYNoSeCambiaDeCarpeta) {
    Salvado s;
    const fs::path origen = s.estado.DirDatos;
    const std::string prof = Fichero(origen, "prof.dbf").filename().string();
    // A folder in the way of one copy.
    fs::create_directories(s.prog.ruta() / "nueva" / prof / "dentro");
    s.dialogos.respuestas = {true};
    EXPECT_FALSE(s.salva("nueva"));
    EXPECT_EQ(s.estado.DirDatos, origen);
    ASSERT_EQ(s.dialogos.avisos.size(), 1u);
    EXPECT_NE(s.dialogos.avisos[0].find(prof), std::string::npos);
    EXPECT_EQ(s.llamadas, (std::vector<std::string>{"cierra", "muestra origen"}));
}
