// Times the engine on the student table's layout (48 fields, tags N, EXPED,
// NOMBRE and TNC): writing and reading back a large table with and without its
// tags, and opening it at the first row in NOMBRE order. The same work is timed
// with xbase64 (NDX indexes; it cannot write MDX) and shapelib (no index) when
// they were found at build time.
//
//   dbase_bench [ROWS] [FOLDER]     (100000 rows; a temporary folder)
#include "dbase/dbase.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#ifdef HAVE_XBASE64
#include <xbase64/xbase64.h>
#endif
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
    r.n = i;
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
    std::optional<double> writeTags, writePlain, readRecord, readNombre, open;
};

void engineWrite(const fs::path& dir, const char* table, bool tags, int rows) {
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
    const std::vector<Row>& all = allRows(rows);
    static const auto names = [] {
        std::vector<std::string> v;
        for (const Field& f : alumLayout()) v.push_back(f.name);
        return v;
    }();
    for (const Row& r : all) {
        c.append();
        c.setInt("N", r.n);
        c.setString("EXPED", r.exped);
        c.setString("NOMBRE", r.nombre);
        c.setString("GRUPO", r.grupo);
        c.setString("TNC", r.tnc);
        c.setString("OPCION", r.opcion);
        c.setBool("REPITE", r.repite);
        c.setBool("ANULAR", r.anular);
        for (std::size_t k = 0; k < 20; ++k) {
            c.setString(names[8 + 2 * k], r.asig[k]);
            c.setString(names[9 + 2 * k], r.div[k].data());
        }
        c.post();
    }
    dbase::flushAll();
}

void engineRead(const fs::path& dir, const char* table, const char* tag, int rows) {
    dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
    c.setTag(tag);
    const auto& fields = c.fields();
    int n = 0;
    for (c.first(); !c.eof(); c.next(), ++n) {
        for (const dbase::FieldDef& f : fields) {
            if (f.type == dbase::FieldType::Numeric) sink += static_cast<std::size_t>(c.getInt(f.name));
            else if (f.type == dbase::FieldType::Logical) sink += c.getBool(f.name);
            else sink += c.getString(f.name).size();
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

// ---- xbase64 ----------------------------------------------------------------

#ifdef HAVE_XBASE64
// Debian's libxbase64 (3.1.2) builds its objects larger than its headers
// declare, so objects of the declared size get their neighbours overwritten:
// each one gets ample zeroed storage of its own. On 64-bit systems it also
// writes each field descriptor straight from a struct laid out for 32-bit
// pointers (the width lands outside the 18 bytes written, so it reads 0) and
// then fails to append; the checks below report that and leave it out.
template <class T>
class Roomy {
public:
    template <class... A>
    explicit Roomy(A&&... a) : storage_(new unsigned char[kSize]()) {
        object_ = new (storage_.get()) T(std::forward<A>(a)...);
    }
    ~Roomy() { object_->~T(); }
    Roomy(const Roomy&) = delete;
    Roomy& operator=(const Roomy&) = delete;
    T* operator->() { return object_; }
    T* get() { return object_; }

private:
    static constexpr std::size_t kSize = 256 * 1024;
    std::unique_ptr<unsigned char[]> storage_;
    T* object_;
};

bool xbOk = true;
std::string xbProblem;

bool check(xbShort rc, const char* what) {
    if (rc != XB_NO_ERROR && xbOk) {
        xbOk = false;
        xbProblem = std::string(what) + " devolvió " + std::to_string(rc);
    }
    return rc == XB_NO_ERROR;
}

std::vector<xbSchema> xbLayout() {
    std::vector<xbSchema> s;
    for (const Field& f : alumLayout()) {
        xbSchema e{};
        std::snprintf(e.FieldName, sizeof e.FieldName, "%s", f.name.c_str());
        e.Type = f.type == 'N' ? XB_NUMERIC_FLD : f.type == 'L' ? XB_LOGICAL_FLD : XB_CHAR_FLD;
        e.FieldLen = static_cast<unsigned char>(f.width);
        e.NoOfDecs = 0;
        s.push_back(e);
    }
    s.push_back(xbSchema{});
    return s;
}

// The written header must carry the field widths (this build of xbase64 has
// been seen writing them as 0, which no reader accepts).
void xbCheckHeader(const fs::path& dbf) {
    std::FILE* f = std::fopen(dbf.c_str(), "rb");
    unsigned char d[49] = {};
    const bool read = f && std::fread(d, 1, sizeof d, f) == sizeof d;
    if (f) std::fclose(f);
    if (xbOk && (!read || d[48] != 6)) {
        xbOk = false;
        xbProblem = "escribe anchos de campo no válidos en la cabecera";
    }
}

void xbWrite(const fs::path& dir, const char* table, bool tags, int rows) {
    Roomy<xbXBase> x;
    Roomy<xbDbf> d(x.get());
    auto schema = xbLayout();
    const fs::path dbf = dir / (std::string(table) + ".dbf");
    if (!check(d->CreateDatabase(dbf.c_str(), schema.data(), XB_OVERLAY), "CreateDatabase")) return;
    d->AutoLockOff();
    std::vector<std::unique_ptr<Roomy<xbNdx>>> ix;
    if (tags)
        for (const char* t : {"N", "EXPED", "NOMBRE", "TNC"}) {
            ix.push_back(std::make_unique<Roomy<xbNdx>>(d.get()));
            if (!check((*ix.back())->CreateIndex((dir / (std::string(table) + t + ".ndx")).c_str(), t,
                                                 XB_NOT_UNIQUE, XB_OVERLAY),
                       "CreateIndex"))
                return;
        }
    for (const Row& r : allRows(rows)) {
        d->BlankRecord();
        d->PutLongField(xbShort(0), r.n);
        d->PutField(xbShort(1), r.exped);
        d->PutField(xbShort(2), r.nombre);
        d->PutField(xbShort(3), r.grupo);
        d->PutField(xbShort(4), r.tnc);
        d->PutField(xbShort(5), r.opcion);
        d->PutField(xbShort(6), r.repite ? "T" : "F");
        d->PutField(xbShort(7), r.anular ? "T" : "F");
        for (std::size_t k = 0; k < 20; ++k) {
            d->PutField(static_cast<xbShort>(8 + 2 * k), r.asig[k]);
            d->PutField(static_cast<xbShort>(9 + 2 * k), r.div[k].data());
        }
        if (!check(d->AppendRecord(), "AppendRecord")) return;
    }
    for (auto& i : ix) (*i)->CloseIndex();
    d->CloseDatabase();
    xbCheckHeader(dbf);
}

void xbReadRecord(const fs::path& dir, const char* table, int rows) {
    Roomy<xbXBase> x;
    Roomy<xbDbf> d(x.get());
    if (!check(d->OpenDatabase((dir / (std::string(table) + ".dbf")).c_str()), "OpenDatabase")) return;
    d->AutoLockOff();
    char buf[256];
    int n = 0;
    for (xbShort rc = d->GetFirstRecord(); rc == XB_NO_ERROR; rc = d->GetNextRecord(), ++n) {
        sink += static_cast<std::size_t>(d->GetLongField(xbShort(0)));
        for (xbShort k = 1; k < 48; ++k) sink += static_cast<std::size_t>(d->GetField(k, buf));
    }
    d->CloseDatabase();
    if (n != rows && xbOk) {
        xbOk = false;
        xbProblem = "lee " + std::to_string(n) + " filas de " + std::to_string(rows);
    }
}

void xbReadNombre(const fs::path& dir, const char* table, int rows, bool all) {
    Roomy<xbXBase> x;
    Roomy<xbDbf> d(x.get());
    if (!check(d->OpenDatabase((dir / (std::string(table) + ".dbf")).c_str()), "OpenDatabase")) return;
    d->AutoLockOff();
    Roomy<xbNdx> ix(d.get());
    if (!check(ix->OpenIndex((dir / (std::string(table) + "NOMBRE.ndx")).c_str()), "OpenIndex")) return;
    char buf[256];
    int n = 0;
    for (xbShort rc = ix->GetFirstKey(); rc == XB_NO_ERROR; rc = ix->GetNextKey(), ++n) {
        sink += static_cast<std::size_t>(d->GetLongField(xbShort(0)));
        for (xbShort k = 1; k < 48; ++k) sink += static_cast<std::size_t>(d->GetField(k, buf));
        if (!all) break;
    }
    ix->CloseIndex();
    d->CloseDatabase();
    if (all && n != rows && xbOk) {
        xbOk = false;
        xbProblem = "recorre " + std::to_string(n) + " filas de " + std::to_string(rows) + " por su índice NOMBRE";
    }
}
#endif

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

}  // namespace

int main(int argc, char** argv) {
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
    Times ours, xb, shp;
    try {
        ours.writeTags = seconds([&] { engineWrite(dir, "ALUM", true, rows); });
        ours.writePlain = seconds([&] { engineWrite(dir, "ALUMSIN", false, rows); });
        ours.readRecord = seconds([&] { engineRead(dir, "ALUMSIN", "", rows); });
        ours.readNombre = seconds([&] { engineRead(dir, "ALUM", "NOMBRE", rows); });
        ours.open = bestOf(5, [&] { engineOpen(dir, "ALUM"); });
    } catch (const std::exception& e) {
        std::cerr << "motor: " << e.what() << "\n";
        return 1;
    }
#ifdef HAVE_XBASE64
    xb.writeTags = seconds([&] { xbWrite(dir, "xbalum", true, rows); });
    xb.writePlain = seconds([&] { xbWrite(dir, "xbsin", false, rows); });
    xb.readRecord = seconds([&] { xbReadRecord(dir, "xbsin", rows); });
    xb.readNombre = seconds([&] { xbReadNombre(dir, "xbalum", rows, true); });
    xb.open = bestOf(5, [&] { xbReadNombre(dir, "xbalum", rows, false); });
    if (!xbOk) {
        std::printf("xbase64 descartado: %s (su columna queda vacía)\n\n", xbProblem.c_str());
        xb = Times{};
    }
#endif
#ifdef HAVE_SHAPELIB
    shp.writePlain = seconds([&] { shpWrite(dir, rows); });
    shp.readRecord = seconds([&] { shpRead(dir, rows); });
#endif

    struct Line {
        const char* what;
        std::optional<double> Times::*member;
        double scale;
        const char* unit;
    };
    const Line lines[] = {
        {"escribir, con 4 etiquetas (xbase64: 4 NDX)", &Times::writeTags, 1, "s"},
        {"escribir, sin índice", &Times::writePlain, 1, "s"},
        {"leer todo en orden de registro", &Times::readRecord, 1, "s"},
        {"leer todo en orden de NOMBRE", &Times::readNombre, 1, "s"},
        {"abrir y primera fila por NOMBRE", &Times::open, 1000, "ms"},
    };
    std::printf("%s %12s %12s %12s %14s %14s\n", pad("trabajo", 44).c_str(), "motor", "xbase64", "shapelib", "xbase64/motor",
                "shapelib/motor");
    for (const Line& l : lines)
        std::printf("%s %12s %12s %12s %14s %14s\n", pad(l.what, 44).c_str(), cell(ours.*l.member, l.scale, l.unit).c_str(),
                    cell(xb.*l.member, l.scale, l.unit).c_str(), cell(shp.*l.member, l.scale, l.unit).c_str(),
                    ratio(xb.*l.member, ours.*l.member).c_str(), ratio(shp.*l.member, ours.*l.member).c_str());
    std::printf("\nobjetivo: abrir la tabla con su índice en menos de 100 ms: %s\n",
                *ours.open < 0.1 ? "cumplido" : "NO cumplido");
#if !defined(HAVE_XBASE64) || !defined(HAVE_SHAPELIB)
    std::printf("(sin xbase64 o shapelib al compilar: su columna queda vacía)\n");
#endif
    std::printf("(ratio > 1: el motor es más rápido)\n");
    if (sink == 42) std::printf(" ");
    if (temporary) fs::remove_all(dir);
    return 0;
}
