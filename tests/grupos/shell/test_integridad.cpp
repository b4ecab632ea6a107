// Nothing lost, nothing garbled: damaged exchange tables, tables held by
// another program, and imports interrupted half-way.
#include "comun/otro_programa.h"
#include "escuela_prueba.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/carpetas.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/shell/datos_logica.h"
#include "grupos/shell/importar.h"
#include "grupos/servicios/reemplazo.h"
#include "grupos/shell/salvar.h"

#include <functional>
#include <map>

namespace {

using namespace prueba_intercambio;
using Lista = std::vector<std::string>;

// Every file under `dir` (hidden ones too) with its bytes: a folder "as it
// was, file for file".
std::map<std::string, std::string> foto(const fs::path& dir) {
    std::map<std::string, std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        r[rel] = e.is_regular_file() ? bytes(e.path()) : std::string("<carpeta>");
    }
    return r;
}

std::string leeTodo(const fs::path& p) { return bytes(p); }

void escribeTodo(const fs::path& p, const std::string& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << b;
}

std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Changes the bytes of an exchange table's .dbf.
void estropea(const fs::path& vtemp, const std::string& tabla, const std::function<void(std::string&)>& cambio) {
    auto p = dbase::findFile(vtemp, tabla + ".dbf");
    ASSERT_TRUE(p) << tabla;
    std::string b = leeTodo(*p);
    cambio(b);
    escribeTodo(*p, b);
}

std::string error(const std::function<void()>& f) {
    try {
        f();
    } catch (const dbase::Error& e) {
        return e.what();
    }
    return {};
}

// A program folder with an imported data folder "Existente" (holding a file
// of the user's too) and the exchange folder beside it.
struct Escuela {
    CarpetaTemporal raiz;
    fs::path vtemp = raiz.ruta() / "VTEMP";
    fs::path programa = raiz.ruta() / "programa";
    fs::path existente = programa / "Existente";
    std::unique_ptr<IntercambioEn> entorno;

    Escuela() {
        demo::escribeIntercambio(escuelaPequena(), vtemp);
        entorno = std::make_unique<IntercambioEn>(vtemp);
        fs::create_directories(programa);
        vorazo::ImportaCarpeta(vtemp, existente);
        escribeTodo(existente / "notas.txt", "mis notas");
        dbase::Cursor t(existente, "TIPOS");
        t.append();
        t.setString("TNC", "MESO1");
        t.post();
    }
};

// One table of damaged exchange tables: each stops the import with a message
// naming the table (and field), and neither a new nor an existing target
// folder changes at all.
TEST(Integridad, TablaDeIntercambioDanadaParaLaImportacionSinTocarNada) {
    struct Caso {
        const char* que;
        std::function<void(const fs::path&)> dana;
        Lista enMensaje;
    };
    const std::vector<Caso> casos = {
        {"última fila cortada",
         [](const fs::path& v) { estropea(v, "alumnost", [](std::string& b) { b.resize(b.size() - 12); }); },
         {"ALUMNOST.DBF", "está dañada: el fichero acaba antes de su último registro"}},
        {"cuenta mayor que el fichero",
         [](const fs::path& v) { estropea(v, "Cursost", [](std::string& b) { b[4] = static_cast<char>(b[4] + 3); }); },
         {"CURSOST.DBF", "está dañada: el fichero acaba antes de su último registro"}},
        {"cabecera un byte más corta",
         [](const fs::path& v) { estropea(v, "proft", [](std::string& b) { b[8] = static_cast<char>(b[8] - 1); }); },
         {"PROFT.DBF", "está dañado", "no llega al final de la lista de campos"}},
        {"cabecera un byte más larga",
         [](const fs::path& v) { estropea(v, "proft", [](std::string& b) { b[8] = static_cast<char>(b[8] + 1); }); },
         {"PROFT.DBF", "está dañado", "va más allá del final de la lista de campos"}},
        {"HORAS de fecha",
         [](const fs::path& v) {
             dbase::createTable(v, "Asigcurt",
                                {{dbase::charField("NIVEL", 5), dbase::charField("CURSO", 3),
                                  dbase::charField("ASIG", 6), dbase::FieldDef{"HORAS", dbase::FieldType::Date, 8}},
                                 {}});
         },
         {"La tabla Asigcurt de la carpeta de intercambio está dañada: su campo HORAS es de fecha y debe guardar un "
          "número"}},
        {"HORAS con letras en un campo numérico",
         [](const fs::path& v) {
             estropea(v, "Asigcurt", [](std::string& b) {
                 const std::size_t hl = le16(b, 8);
                 ASSERT_EQ(b.substr(hl + 1 + 5 + 3 + 6, 5), "  4.0");
                 b.replace(hl + 1 + 5 + 3 + 6, 5, "cuatr");
             });
         },
         {"ASIGCURT.DBF", "el campo HORAS de la fila 1 no es un número («cuatr»)"}},
        {"REPITE numérico",
         [](const fs::path& v) {
             auto def = demo::defAlumnost();
             for (auto& f : def.fields)
                 if (f.name == "REPITE") f = dbase::FieldDef{"REPITE", dbase::FieldType::Numeric, 1, 0};
             dbase::createTable(v, "alumnost", def);
         },
         {"La tabla alumnost de la carpeta de intercambio está dañada: su campo REPITE es numérico y debe guardar un "
          "valor lógico"}},
        {"memo fuera de su fichero",
         [](const fs::path& v) {
             auto def = demo::defAlumnost();
             def.fields.push_back(dbase::memoField("OBS"));
             dbase::createTable(v, "alumnost", def);
             {
                 dbase::Cursor c(v, "alumnost");
                 c.append();
                 c.setString("EXPED", "1");
                 c.setString("OBS", "observación");
                 c.post();
             }
             estropea(v, "alumnost", [](std::string& b) {
                 const std::size_t hl = le16(b, 8), rl = le16(b, 10);
                 b.replace(hl + rl - 10, 10, "      4000");
             });
         },
         {"ALUMNOST.DBF", "el campo OBS de la fila 1 apunta al bloque 4000, fuera del fichero de memos"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.que);
        Escuela e;
        caso.dana(e.vtemp);
        const auto antes = foto(e.programa);
        for (const char* destino : {"Existente", "Nueva"}) {
            SCOPED_TRACE(destino);
            vorazo::EstadoAsistente estado;
            estado.DirPrograma = e.programa;
            estado.RutaDatos = "antes";
            DialogosGuion d;
            d.textoPorDefecto = destino;
            const std::string m = error([&] { vorazo::ImportarDatos(estado, d); });
            for (const auto& parte : caso.enMensaje) EXPECT_NE(m.find(parte), std::string::npos) << m;
            EXPECT_EQ(foto(e.programa), antes);
            EXPECT_TRUE(estado.DirDatos.empty());
            EXPECT_EQ(estado.RutaDatos, "antes");
            EXPECT_TRUE(d.mensajes.empty());
        }
    }
}

// An import over an existing folder replaces the twelve tables and keeps the
// user's other files; the old rows of the working tables are gone.
TEST(Integridad, ImportarSobreCarpetaExistenteConservaLoQueNoReemplaza) {
    Escuela e;
    fs::create_directories(e.existente / "copias");
    escribeTodo(e.existente / "copias" / "alum.dbf", "copia del usuario");
    fs::create_directory_symlink(e.existente / "copias", e.existente / "enlace");
    fs::permissions(e.existente, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    vorazo::ImportaCarpeta(e.vtemp, e.existente);
    EXPECT_EQ(leeTodo(e.existente / "notas.txt"), "mis notas");
    EXPECT_EQ(leeTodo(e.existente / "copias" / "alum.dbf"), "copia del usuario");
    EXPECT_TRUE(fs::is_symlink(e.existente / "enlace"));
    EXPECT_EQ(fs::status(e.existente).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_TRUE(filas(e.existente, "TIPOS").empty());
    EXPECT_EQ(filas(e.existente, "ALUM").size(), 3u);
    Lista visibles;
    for (const auto& x : fs::directory_iterator(e.programa)) visibles.push_back(x.path().filename().string());
    EXPECT_EQ(visibles, Lista{"Existente"});
}

// Another program holding a table of the folder: the import, the opening of
// the folder and save-as onto it stop with the engine's message, and the
// folder stays as it was.
TEST(Integridad, TablaEnUsoPorOtroProgramaParaSinCambiarNada) {
    struct Caso {
        const char* que;
        const char* tabla;        // held by the other program
        bool sinIndice;           // its .mdx lost beforehand (the opening would rebuild it)
        std::function<void(Escuela&)> accion;
    };
    // Opening the folder "Existente" as the data dialog does.
    const auto abrir = [](Escuela& e) {
        vorazo::EstadoAsistente estado;
        estado.DirPrograma = e.programa;
        DialogosGuion d;
        vorazo::SeleccionaDatos(estado, d, "Existente");
    };
    const std::vector<Caso> casos = {
        {"importar", "ALUM", false, [](Escuela& e) { vorazo::ImportaCarpeta(e.vtemp, e.existente); }},
        {"abrir: tabla de trabajo", "TIPOS2", false, abrir},
        {"abrir: tabla sin índice", "PROF", true, abrir},
        {"salvar como", "CURSOS", false,
         [](Escuela& e) {
             const fs::path origen = e.programa / "Origen";
             vorazo::ImportaCarpeta(e.vtemp, origen);
             vorazo::EstadoAsistente estado;
             estado.DirPrograma = e.programa;
             estado.DirDatos = origen;
             DialogosGuion d;
             d.textoPorDefecto = "Existente";
             vorazo::PasosSalvar pasos;
             pasos.cierraPaso = [] { ADD_FAILURE() << "se cerró el paso"; };
             pasos.muestraPaso = [] {};
             vorazo::SalvarDatosComo(estado, d, pasos);
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.que);
        Escuela e;
        if (caso.sinIndice) {
            ASSERT_TRUE(fs::remove(*dbase::findFile(e.existente, std::string(caso.tabla) + ".mdx")));
        }
        const auto antes = foto(e.existente);
        prueba::OtroPrograma otro(e.existente, caso.tabla);
        ASSERT_TRUE(otro.abierta());
        const std::string m = error([&] { caso.accion(e); });
        EXPECT_EQ(m, "La tabla " + std::string(caso.tabla) + " está en uso por otro programa");
        EXPECT_EQ(foto(e.existente), antes);
    }
}

// What a crash in the middle of a swap of folders leaves is finished or
// undone when the program folder is next listed: the folder is never missing.
TEST(Integridad, CambioDeCarpetaInterrumpidoSeTerminaOSeDeshace) {
    struct Caso {
        const char* que;
        std::map<std::string, std::string> hay;  // folder -> the one file it holds
        std::string queda;                       // what "X" holds afterwards
    };
    const std::string X = "X", nueva = std::string(vorazo::kPrefijoNueva) + "X",
                      vieja = std::string(vorazo::kPrefijoVieja) + "X",
                      haciendo = std::string(vorazo::kPrefijoImportando) + "X";
    const std::vector<Caso> casos = {
        {"antes de apartar la vieja", {{X, "viejo"}, {nueva, "nuevo"}}, "viejo"},
        {"vieja apartada, nueva sin poner", {{vieja, "viejo"}, {nueva, "nuevo"}}, "nuevo"},
        {"nueva puesta, vieja sin borrar", {{X, "nuevo"}, {vieja, "viejo"}}, "nuevo"},
        {"solo la vieja apartada", {{vieja, "viejo"}}, "viejo"},
        {"a medio llenar", {{X, "viejo"}, {haciendo, "medio"}}, "viejo"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.que);
        CarpetaTemporal programa;
        for (const auto& [carpeta, contenido] : caso.hay) {
            fs::create_directories(programa.ruta() / carpeta);
            escribeTodo(programa.ruta() / carpeta / "tabla.dbf", contenido);
        }
        EXPECT_EQ(vorazo::ListaCarpetasDatos(programa.ruta()), Lista{"X"});
        Lista todas;
        for (const auto& x : fs::directory_iterator(programa.ruta())) todas.push_back(x.path().filename().string());
        EXPECT_EQ(todas, Lista{"X"});
        EXPECT_EQ(leeTodo(programa.ruta() / "X" / "tabla.dbf"), caso.queda);
    }
}

// A system error that reaches the default handler is shown in Spanish, the
// system's text only after it.
TEST(Integridad, ErroresDelSistemaEnEspanol) {
    const auto fs_error = std::make_exception_ptr(
        fs::filesystem_error("x", fs::path("/datos/alum.dbf"), std::make_error_code(std::errc::no_space_on_device)));
    EXPECT_EQ(vorazo::TextoExcepcion(fs_error).rfind(
                  "No se puede completar la operación con el fichero /datos/alum.dbf: el disco está lleno (", 0),
              0u)
        << vorazo::TextoExcepcion(fs_error);
    const auto sys_error =
        std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::permission_denied)));
    EXPECT_EQ(vorazo::TextoExcepcion(sys_error).rfind("Error del sistema: no hay permiso para hacerlo (", 0), 0u)
        << vorazo::TextoExcepcion(sys_error);
    // A folder that cannot be made: the import says why in Spanish.
    CarpetaTemporal raiz;
    demo::escribeIntercambio(escuelaPequena(), raiz.ruta() / "VTEMP");
    escribeTodo(raiz.ruta() / "fichero", "no soy una carpeta");
    const std::string m = error([&] { vorazo::ImportaCarpeta(raiz.ruta() / "VTEMP", raiz.ruta() / "fichero" / "X"); });
    EXPECT_EQ(m.rfind("No se puede crear la carpeta " + (raiz.ruta() / "fichero").string() +
                          ": una parte de la ruta no es una carpeta (",
                      0),
              0u)
        << m;
}

// A new folder whose filling fails leaves no folder made for it, parents included.
TEST(Integridad, CarpetaNuevaFallidaNoDejaNada) {
    CarpetaTemporal raiz;
    fs::create_directories(raiz.ruta() / "programa");
    const std::string m2 = error([&] {
        vorazo::ReemplazaCarpeta(raiz.ruta() / "programa" / "a" / "b", {}, [](const fs::path& dir) {
            escribeTodo(dir / "medio.dbf", "x");
            throw dbase::Error("el disco está lleno");
        });
    });
    EXPECT_EQ(m2, "el disco está lleno");
    Lista quedan;
    for (const auto& x : fs::directory_iterator(raiz.ruta() / "programa")) quedan.push_back(x.path().string());
    EXPECT_TRUE(quedan.empty()) << quedan.front();
}

}  // namespace
