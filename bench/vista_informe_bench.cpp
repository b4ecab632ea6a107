// Measures the grouped report view over a table shaped like the group
// subtypes of a large course: 600 rows in 30 groups, each with a memo of 400
// characters shown through a calculated column, as the groups view of the
// types window shows them. Prints the time of a rebuild (what every command
// of the window ends with), of a sort by a title and of the enumeration of
// every row.
//
//   vista_informe_bench [CARPETA_DE_TRABAJO]
#include "dbase/dbase.h"
#include "widgets/vista_informe.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

template <class F>
double ms(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void creaTabla(const fs::path& dir) {
    dbase::TableDef def;
    def.fields = {dbase::smallIntField("N"), dbase::smallIntField("NALUM"), dbase::charField("GRUPO", 2),
                  dbase::memoField("ASIGSDCM3"), dbase::logicalField("SELEC")};
    def.tags = {{"N", "N"}};
    dbase::createTable(dir, "tipgrup2", def);
    dbase::Cursor c(dir, "tipgrup2");
    for (int n = 1; n <= 600; ++n) {
        c.append();
        c.setInt("N", n);
        c.setInt("NALUM", 1 + n % 7);
        c.setString("GRUPO", std::to_string(1 + n % 30));
        std::string memo = "Op:A Rep:NO--";
        while (memo.size() < 400) memo += "AS" + std::to_string((n + memo.size()) % 97) + " .A:1 ";
        c.setString("ASIGSDCM3", memo);
        c.post();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const fs::path dir = argc > 1 ? fs::path(argv[1])
                                  : fs::temp_directory_path() / ("vista-informe-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    creaTabla(dir);
    {
        dbase::Cursor tabla(dir, "tipgrup2");
        tabla.setTag("N");
        widgets::VistaInforme vista;
        vista.resize(1000, 400);
        vista.setVistas({{"C_1", "Solo Conex en Columnas", "GRUPO",
                          {{"NALUM", 29, "Alum", widgets::OrdenColumna::Ambos},
                           {"ASIGSDC3", 2000, "Asignatura.Division:Conexion", widgets::OrdenColumna::Ambos}},
                          "NALUM"}});
        vista.setCalculaCampos([](const dbase::Cursor& c, widgets::CamposCalculados& v) {
            v["ASIGSDC3"] = c.getString("ASIGSDCM3");
        });
        vista.show();
        const double primera = ms([&] { vista.setCursor(&tabla); });
        constexpr int kVeces = 20;
        const double rehacer = ms([&] {
                                   for (int i = 0; i < kVeces; ++i) {
                                       vista.refresca();
                                       vista.expandeTodo(false);
                                   }
                               }) / kVeces;
        const double ordenar = ms([&] {
                                   for (int i = 0; i < kVeces; ++i) vista.pulsaTitulo(0);
                               }) / kVeces;
        vista.selectAll();
        int n = 0;
        const double enumerar = ms([&] { n = vista.enumeraSeleccionadas([](dbase::Cursor&) {}); });
        std::printf("Vista agrupada, 600 filas en 30 grupos con un memo de 400 caracteres:\n");
        std::printf("  primera lectura            %7.2f ms\n", primera);
        std::printf("  reconstruir y plegar       %7.2f ms (media de %d)\n", rehacer, kVeces);
        std::printf("  ordenar por un titulo      %7.2f ms (media de %d)\n", ordenar, kVeces);
        std::printf("  enumerar %d filas         %7.2f ms\n", n, enumerar);
        vista.setCursor(nullptr);
    }
    if (argc <= 1) fs::remove_all(dir);
    return 0;
}
