// Times the engine on the student table's layout (48 fields, tags N, EXPED,
// NOMBRE and TNC): writing and reading back a large table with and without its
// tags, and opening it at the first row in NOMBRE order; the same work is
// timed with shapelib (no index) when it was found at build time. Then, at
// ROWS and ten times ROWS: the cost of one post under an active tag, the time
// and memory of opening (at the first row, and at a NOMBRE looked up), and
// the memory of reading every row.
//
//   dbase_bench [ROWS] [FOLDER]     (100000 rows; a temporary folder)
//
// xbase64 is not compared: on 64-bit systems Debian's libxbase64 (3.1.2)
// writes field widths of 0 and keeps its record count in a 64-bit member of
// which it fills only 4 bytes, so every append seeks to a wild offset and
// fails (XB_SEEK_ERROR, -112), even on a table written by another library.
#include "dbase/dbase.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef HAVE_SHAPELIB
#include <shapefil.h>
#endif

namespace fs = std::filesystem;

namespace {

// ---- The rows ---------------------------------------------------------------

struct Field {
    std::string name;
    char type;  // C N L
    int width;
};

// The student table: N, EXPED, NOMBRE, GRUPO, TNC, OPCION, REPITE, ANULAR, then ASIGn and DIVn.
std::vector<Field> alumLayout() {
    std::vector<Field> f = {{"N", 'N', 6},     {"EXPED", 'C', 20}, {"NOMBRE", 'C', 50}, {"GRUPO", 'C', 2},
                            {"TNC", 'C', 9},   {"OPCION", 'C', 1}, {"REPITE", 'L', 1},  {"ANULAR", 'L', 1}};
    for (int n = 1; n <= 20; ++n) {
        f.push_back({"ASIG" + std::to_string(n), 'C', 4});
        f.push_back({"DIV" + std::to_string(n), 'C', 1});
    }
    return f;
}

const char* const kApellidos[] = {"GARCIA", "MARTINEZ", "LOPEZ", "SANCHEZ", "PEREZ", "GOMEZ", "MARTIN",
                                  "JIMENEZ", "RUIZ", "HERNANDEZ", "DIAZ", "MORENO", "ALVAREZ", "MUNOZ",
                                  "ROMERO", "ALONSO", "GUTIERREZ", "NAVARRO", "TORRES", "DOMINGUEZ"};
const char* const kNombres[] = {"ANA", "LUCIA", "PABLO", "HUGO", "MARIA", "DANIEL", "SOFIA", "ALBA",
                                "DIEGO", "PAULA", "ADRIAN", "CARLA", "MARCOS", "SARA", "JAVIER", "IRENE"};
const char* const kTnc[] = {"M1ESO", "M2ESO", "M3ESO", "M4ESO", "M1BAC", "M2BAC", "T1ESO", "T2ESO"};
const char* const kAsig[] = {"LCL", "MAT", "ING", "FRA", "GEH", "BIO", "FQ", "TEC", "EF", "MUS", "PLA", "REL"};

// One row's values, flat, so that a whole table of them is generated before
// the clocks start: the timings are the libraries' work, not the test data's.
struct Row {
    int n = 0;
    char exped[12] = {}, nombre[48] = {}, grupo[2] = {}, opcion[2] = {};
    const char* tnc = "";
    bool repite = false, anular = false;
    std::array<const char*, 20> asig{};
    std::array<std::array<char, 2>, 20> div{};
};

// Deterministic and varied: many distinct names and file numbers, few courses.
void makeRow(int i, Row& r) {
    unsigned h = static_cast<unsigned>(i) * 2654435761u;
    r.n = i % 1000000;  // the field holds six digits
    std::snprintf(r.exped, sizeof r.exped, "E%08u", (h >> 3) % 100000000u);
    std::snprintf(r.nombre, sizeof r.nombre, "%s %s, %s", kApellidos[h % 20], kApellidos[(h >> 5) % 20],
                  kNombres[(h >> 10) % 16]);
    r.grupo[0] = static_cast<char>('A' + (h >> 14) % 6);
    r.tnc = kTnc[(h >> 17) % 8];
    r.opcion[0] = static_cast<char>('1' + (h >> 20) % 3);
    r.repite = (h >> 22) % 10 == 0;
    r.anular = (h >> 23) % 50 == 0;
    for (int k = 0; k < 20; ++k) {
        bool used = k < 9 + static_cast<int>((h >> 24) % 4);
        r.asig[static_cast<std::size_t>(k)] = used ? kAsig[(static_cast<unsigned>(k) + (h >> 26)) % 12] : "";
        r.div[static_cast<std::size_t>(k)][0] = used ? static_cast<char>('A' + k % 3) : '\0';
    }
}

// The rows 1..count, made once for every writer.
const std::vector<Row>& allRows(int count) {
    static std::vector<Row> rows;
    if (rows.size() != static_cast<std::size_t>(count)) {
        rows.assign(static_cast<std::size_t>(count), Row{});
        for (int i = 1; i <= count; ++i) makeRow(i, rows[static_cast<std::size_t>(i - 1)]);
    }
    return rows;
}

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& work) {
    auto t0 = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The shortest of a few runs: opening is short enough to be noisy.
double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) best = std::min(best, seconds(work));
    return best;
}

std::size_t sink = 0;  // keeps the reads from being optimised away

// ---- Our engine ---------------------------------------------------------------

struct Times {
    std::optional<double> writeTags, writePlain, writeBatch, readRecord, readNombre, open;
};

// Every row posted on its own (each in the file when post() returns), or the
// whole load as one batch.
void engineWrite(const fs::path& dir, const char* table, bool tags, int rows, bool batch = false) {
    dbase::TableDef def;
    for (const Field& f : alumLayout()) {
        if (f.type == 'N') def.fields.push_back(dbase::smallIntField(f.name));
        else if (f.type == 'L') def.fields.push_back(dbase::logicalField(f.name));
        else def.fields.push_back(dbase::charField(f.name, f.width));
    }
    if (tags)
        for (const char* t : {"N", "EXPED", "NOMBRE", "TNC"}) def.tags.push_back({t, t, false});
    dbase::createTable(dir, table, def);
    dbase::Cursor c(dir, table, dbase::OpenMode::Exclusive);
    if (batch) c.beginBatch();
    for (const Row& r : allRows(rows)) {
        c.append();
        c.setInt(0, r.n);
        c.setString(1, r.exped);
        c.setString(2, r.nombre);
        c.setString(3, r.grupo);
        c.setString(4, r.tnc);
        c.setString(5, r.opcion);
        c.setBool(6, r.repite);
        c.setBool(7, r.anular);
        for (int k = 0; k < 20; ++k) {
            c.setString(8 + 2 * k, r.asig[static_cast<std::size_t>(k)]);
            c.setString(9 + 2 * k, r.div[static_cast<std::size_t>(k)].data());
        }
        c.post();
    }
    if (batch) c.endBatch();
    dbase::flushAll();
}

void engineRead(const fs::path& dir, const char* table, const char* tag, int rows) {
    dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
    c.setTag(tag);
    const auto& fields = c.fields();
    const int count = static_cast<int>(fields.size());
    int n = 0;
    for (c.first(); !c.eof(); c.next(), ++n) {
        for (int f = 0; f < count; ++f) {
            const dbase::FieldType type = fields[static_cast<std::size_t>(f)].type;
            if (type == dbase::FieldType::Numeric) sink += static_cast<std::size_t>(c.getInt(f));
            else if (type == dbase::FieldType::Logical) sink += c.getBool(f);
            else sink += c.getView(f).size();
        }
    }
    if (n != rows) {
        std::cerr << "el motor leyó " << n << " filas de " << rows << "\n";
        std::exit(1);
    }
}

void engineOpen(const fs::path& dir, const char* table) {
    dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
    c.setTag("NOMBRE");
    c.first();
    sink += c.getString("NOMBRE").size();
}

// ---- shapelib -----------------------------------------------------------------

#ifdef HAVE_SHAPELIB
void shpWrite(const fs::path& dir, int rows) {
    DBFHandle h = DBFCreateEx((dir / "alumshp.dbf").c_str(), "LDID/87");
    if (!h) {
        std::cerr << "shapelib: DBFCreate falló\n";
        std::exit(1);
    }
    for (const Field& f : alumLayout())
        DBFAddField(h, f.name.c_str(), f.type == 'N' ? FTInteger : f.type == 'L' ? FTLogical : FTString, f.width, 0);
    const std::vector<Row>& all = allRows(rows);
    for (int s = 0; s < rows; ++s) {
        const Row& r = all[static_cast<std::size_t>(s)];
        DBFWriteIntegerAttribute(h, s, 0, r.n);
        DBFWriteStringAttribute(h, s, 1, r.exped);
        DBFWriteStringAttribute(h, s, 2, r.nombre);
        DBFWriteStringAttribute(h, s, 3, r.grupo);
        DBFWriteStringAttribute(h, s, 4, r.tnc);
        DBFWriteStringAttribute(h, s, 5, r.opcion);
        DBFWriteLogicalAttribute(h, s, 6, r.repite ? 'T' : 'F');
        DBFWriteLogicalAttribute(h, s, 7, r.anular ? 'T' : 'F');
        for (int k = 0; k < 20; ++k) {
            DBFWriteStringAttribute(h, s, 8 + 2 * k, r.asig[static_cast<std::size_t>(k)]);
            DBFWriteStringAttribute(h, s, 9 + 2 * k, r.div[static_cast<std::size_t>(k)].data());
        }
    }
    DBFClose(h);
}

void shpRead(const fs::path& dir, int rows) {
    DBFHandle h = DBFOpen((dir / "alumshp.dbf").c_str(), "rb");
    if (!h || DBFGetRecordCount(h) != rows) {
        std::cerr << "shapelib: no lee la tabla\n";
        std::exit(1);
    }
    for (int s = 0; s < rows; ++s) {
        sink += static_cast<std::size_t>(DBFReadIntegerAttribute(h, s, 0));
        for (int k = 1; k < 48; ++k) {
            if (k == 6 || k == 7) sink += static_cast<std::size_t>(*DBFReadLogicalAttribute(h, s, k) == 'T');
            else sink += std::strlen(DBFReadStringAttribute(h, s, k));
        }
    }
    DBFClose(h);
}
#endif

// ---- Growth with the table ---------------------------------------------------

// The process's resident and peak memory (kB), from /proc.
std::pair<long, long> memoryKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    long rss = 0, hwm = 0;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) hwm = std::atol(line.c_str() + 6);
    }
    return {rss, hwm};
}

// What the child process started by inChild does: open the table at its
// first row by NOMBRE, open it at the first row of a NOMBRE (key), or read
// every row in record order.
void childWork(const std::string& what, const fs::path& dir, const std::string& table, const std::string& key) {
    dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
    if (what == "abrir") {
        c.setTag("NOMBRE");
        c.first();
        sink += c.getView(2).size();
    } else if (what == "buscar") {
        c.setTag("NOMBRE");
        if (!c.findKey(key)) throw std::runtime_error("no se encuentra " + key);
        sink += c.getView(2).size();
    } else {
        for (c.first(); !c.eof(); c.next()) sink += c.getView(2).size();
    }
}

// Bytes this process has read from files so far (/proc/self/io).
double bytesRead() {
    std::ifstream in("/proc/self/io");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("rchar:", 0) == 0) return std::atof(line.c_str() + 6);
    return 0;
}

// Runs childWork in a fresh process (this program again) and returns (seconds,
// growth of its peak memory in MB): memory measured apart from everything
// this process holds or has freed.
struct ChildResult {
    double secs = -1, mb = -1, readMb = -1;  // time, growth of peak memory, bytes read from files
};

ChildResult inChild(const std::string& what, const fs::path& dir, const std::string& table,
                    const std::string& key = "") {
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --hijo " + what + " '" + dir.string() +
                                "' " + table + " '" + key + "'";
    std::FILE* p = popen(command.c_str(), "r");
    ChildResult r;
    const bool got = p && std::fscanf(p, "%lf %lf %lf", &r.secs, &r.mb, &r.readMb) == 3;
    if (!p || pclose(p) != 0 || !got) {
        std::cerr << "el proceso de medida falló\n";
        std::exit(1);
    }
    return r;
}

// The same work in a few fresh processes: the shortest time (an opening
// takes about a millisecond, below the machine's noise), and the most memory
// and bytes read of any of them.
ChildResult inChildBest(const std::string& what, const fs::path& dir, const std::string& table,
                        const std::string& key = "") {
    ChildResult best;
    for (int run = 0; run < 5; ++run) {
        const ChildResult r = inChild(what, dir, table, key);
        best.secs = run == 0 ? r.secs : std::min(best.secs, r.secs);
        best.mb = std::max(best.mb, r.mb);
        best.readMb = std::max(best.readMb, r.readMb);
    }
    return best;
}

struct Growth {
    int rows = 0;
    double appendUs = 0, editUs = 0;  // one post under the active tag NOMBRE
    double openMs = 0, openMb = 0;    // opening at the first row by NOMBRE
    double openReadMb = 0, dbfMb = 0, mdxMb = 0;  // read from files by the opening; the table's files
    double findMs = 0, findMb = 0;    // opening at the first row of the middle row's NOMBRE
    double readS = 0, readMb = 0;     // reading every row in record order
};

// The table ALUM of `rows` rows (written in one batch), then each measure.
Growth measureAt(const fs::path& dir, int rows) {
    Growth g;
    g.rows = rows;
    const std::string table = "CRECE" + std::to_string(rows);
    engineWrite(dir, table.c_str(), true, rows, true);
    constexpr int posts = 2000;
    {
        dbase::Cursor c(dir, table, dbase::OpenMode::Exclusive);
        c.setTag("NOMBRE");
        const std::vector<Row>& all = allRows(rows);
        g.appendUs = 1e6 / posts * seconds([&] {
            for (int i = 0; i < posts; ++i) {
                const Row& r = all[static_cast<std::size_t>((i * 7919) % rows)];
                c.append();
                c.setInt(0, (rows + i + 1) % 1000000);
                c.setString(1, r.exped);
                c.setString(2, r.nombre);
                c.post();
            }
        });
        // The rows to change are reached once first: reading a row from the
        // file the first time is not the post's cost.
        for (int i = 0; i < posts; ++i) {
            c.moveTo(static_cast<std::size_t>((i * 104729) % rows));
            sink += c.getView(2).size();
        }
        g.editUs = 1e6 / posts * seconds([&] {
            for (int i = 0; i < posts; ++i) {
                c.moveTo(static_cast<std::size_t>((i * 104729) % rows));
                c.edit();
                c.setString(2, allRows(rows)[static_cast<std::size_t>((i * 7919 + 13) % rows)].nombre);
                c.post();
            }
        });
    }
    dbase::flushAll();
    const auto open = inChildBest("abrir", dir, table);
    g.openMs = open.secs * 1000;
    g.openMb = open.mb;
    g.openReadMb = open.readMb;
    g.dbfMb = static_cast<double>(fs::file_size(*dbase::findFile(dir, table + ".dbf"))) / (1024.0 * 1024.0);
    g.mdxMb = static_cast<double>(fs::file_size(*dbase::findFile(dir, table + ".mdx"))) / (1024.0 * 1024.0);
    const auto find = inChildBest("buscar", dir, table, allRows(rows)[static_cast<std::size_t>(rows / 2)].nombre);
    g.findMs = find.secs * 1000;
    g.findMb = find.mb;
    const auto read = inChild("leer", dir, table);
    g.readS = read.secs;
    g.readMb = read.mb;
    dbase::deleteTable(dir, table);
    return g;
}

// ---- Report -----------------------------------------------------------------

std::string cell(const std::optional<double>& v, double scale, const char* unit) {
    if (!v) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f %s", *v * scale, unit);
    return buf;
}

// Pads to a width counted in characters, not bytes (the labels are UTF-8).
std::string pad(const std::string& s, std::size_t width) {
    std::size_t chars = 0;
    for (char ch : s) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return s + std::string(chars < width ? width - chars : 0, ' ');
}

std::string ratio(const std::optional<double>& other, const std::optional<double>& ours) {
    if (!other || !ours || *ours <= 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2fx", *other / *ours);
    return buf;
}

const char* verdict(bool met) { return met ? "cumplido" : "NO cumplido"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--hijo") {
        try {
            const long before = memoryKb().first;
            const double read = bytesRead();
            const double secs = seconds([&] { childWork(argv[2], argv[3], argv[4], argv[5]); });
            std::printf("%.6f %.3f %.3f\n", secs, static_cast<double>(memoryKb().second - before) / 1024.0,
                        (bytesRead() - read) / (1024.0 * 1024.0));
        } catch (const std::exception& e) {
            std::cerr << "motor: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    fs::path dir;
    bool temporary = false;
    if (argc > 2) {
        dir = argv[2];
        fs::create_directories(dir);
    } else {
        std::string tmpl = (fs::temp_directory_path() / "dbase-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return 1;
        dir = tmpl;
        temporary = true;
    }
    std::cout << rows << " filas con la estructura de ALUM (48 campos) en " << dir.string() << "\n\n";

    allRows(rows);  // before any clock starts
    Times ours, shp;
    try {
        ours.writeTags = seconds([&] { engineWrite(dir, "ALUM", true, rows); });
        ours.writePlain = seconds([&] { engineWrite(dir, "ALUMSIN", false, rows); });
        ours.writeBatch = seconds([&] { engineWrite(dir, "ALUMLOTE", false, rows, true); });
        ours.readRecord = seconds([&] { engineRead(dir, "ALUMSIN", "", rows); });
        ours.readNombre = seconds([&] { engineRead(dir, "ALUM", "NOMBRE", rows); });
        ours.open = bestOf(5, [&] { engineOpen(dir, "ALUM"); });
    } catch (const std::exception& e) {
        std::cerr << "motor: " << e.what() << "\n";
        return 1;
    }
#ifdef HAVE_SHAPELIB
    shp.writePlain = seconds([&] { shpWrite(dir, rows); });
    shp.writeBatch = shp.writePlain;  // shapelib writes only when it closes or moves on: the same run
    shp.readRecord = seconds([&] { shpRead(dir, rows); });
#endif

    struct Line {
        const char* what;
        std::optional<double> Times::*member;
        double scale;
        const char* unit;
    };
    const Line lines[] = {
        {"escribir, con 4 etiquetas", &Times::writeTags, 1, "s"},
        {"escribir, sin índice (cada fila al fichero)", &Times::writePlain, 1, "s"},
        {"escribir, sin índice, en un lote", &Times::writeBatch, 1, "s"},
        {"leer todo en orden de registro", &Times::readRecord, 1, "s"},
        {"leer todo en orden de NOMBRE", &Times::readNombre, 1, "s"},
        {"abrir y primera fila por NOMBRE", &Times::open, 1000, "ms"},
    };
    std::printf("%s %12s %12s %14s\n", pad("trabajo", 46).c_str(), "motor", "shapelib", "shapelib/motor");
    for (const Line& l : lines)
        std::printf("%s %12s %12s %14s\n", pad(l.what, 46).c_str(), cell(ours.*l.member, l.scale, l.unit).c_str(),
                    cell(shp.*l.member, l.scale, l.unit).c_str(), ratio(shp.*l.member, ours.*l.member).c_str());

    std::vector<Growth> growth;
    try {
        for (int n : {rows, rows * 10}) growth.push_back(measureAt(dir, n));
    } catch (const std::exception& e) {
        std::cerr << "motor: " << e.what() << "\n";
        return 1;
    }
    std::printf("\n%10s %14s %14s %12s %12s %12s %12s %12s %12s\n", "filas", "añadir (etq.)", "cambiar clave",
                "abrir", "mem. abrir", "buscar", "mem. buscar", "leer todo", "mem. leer");
    for (const Growth& g : growth)
        std::printf("%10d %11.2f µs %11.2f µs %9.1f ms %9.1f MB %9.1f ms %9.1f MB %10.3f s %9.1f MB\n", g.rows,
                    g.appendUs, g.editUs, g.openMs, g.openMb, g.findMs, g.findMb, g.readS, g.readMb);

    const Growth& s = growth[0];
    const Growth& b = growth[1];
    std::printf("\nobjetivos:\n");
#ifdef HAVE_SHAPELIB
    const double w = *shp.writePlain / *ours.writeBatch, r = *shp.readRecord / *ours.readRecord;
    std::printf("  escribir y leer al menos el doble de rápido que shapelib (%.2fx y %.2fx): %s\n", w, r,
                verdict(w >= 2 && r >= 2));
#endif
    const double post = std::max(b.appendUs / s.appendUs, b.editUs / s.editUs);
    std::printf("  un post con etiqueta activa crece menos de 5 veces con 10 veces las filas (%.2fx; en tiempo lineal, 10): "
                "%s\n",
                post, verdict(post < 5));
    // The opening reads the .dbf's header and the parts of the index file the
    // tag it uses needs: all it reads stays under the index file's size, far
    // below the rows'.
    std::printf("  abrir una tabla cerrada limpiamente no lee sus filas (%.1f MB leídos en total; el .dbf, %.1f MB; el "
                "índice, %.1f MB): %s\n",
                b.openReadMb, b.dbfMb, b.mdxMb, verdict(b.openReadMb < b.mdxMb + 1));
    const double open = b.openMs / s.openMs, openMb = b.openMb / s.openMb;
    std::printf("  abrir crece menos de 3 veces en tiempo y en memoria con 10 veces las filas (%.2fx y %.2fx): %s\n",
                open, openMb, verdict(open < 3 && openMb < 3));
    const double find = b.findMs / s.findMs, findMb = b.findMb / s.findMb;
    std::printf("  abrir y buscar un NOMBRE del medio crece menos de 3 veces en tiempo y en memoria con 10 veces las "
                "filas (%.2fx y %.2fx): %s\n",
                find, findMb, verdict(find < 3 && findMb < 3));
    std::printf("  leer todo en orden de registro sin que la memoria crezca con la tabla (%.1f MB y %.1f MB): %s\n",
                s.readMb, b.readMb, verdict(b.readMb < 16));
    std::printf("  abrir la tabla con su índice en menos de 100 ms: %s\n", verdict(*ours.open < 0.1));
#if !defined(HAVE_SHAPELIB)
    std::printf("(sin shapelib al compilar: su columna queda vacía)\n");
#endif
    std::printf("(ratio > 1: el motor es más rápido)\n");
    if (sink == 42) std::printf(" ");
    if (temporary) fs::remove_all(dir);
    return 0;
}
