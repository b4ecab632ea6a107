// Writes tables with the engine for the outside readers (TDbf, Perl XBase) and
// checks, after TDbf has written to them, that the engine still reads them whole.
//
//   dbase_compat write DIR SAMPLES   tables COMPAT (ours, language 0x59) and PEOPLE
//                                    (a copy of a TDbf sample, language 0x57), with
//                                    what the readers must show in DIR/expected/
//   dbase_compat verify DIR TABLE BEFORE ADDED
//                                    after `tdbfappend TABLE.dbf ADDED`: every row
//                                    there, every tag complete and in the order
//                                    TDbf stored in its index file
//   dbase_compat rewrite DIR TABLE   the engine appends, changes and deletes rows in
//                                    a table TDbf has just written to
//   dbase_compat sameorder DIR TABLE TAG FILE
//                                    FILE (record numbers, one a line, as another
//                                    reader walks TAG) gives the engine's order; equal
//                                    keys may come in any order
#include "dbase/dbase.h"
#include "dbase/mdx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts failed checks. fail() does not stop the run, so one run reports every failure, and main
// turns a nonzero count into exit status 1.
int failures = 0;

void fail(const std::string& what) {
    std::cerr << "FALLO: " << what << "\n";
    ++failures;
}

// One value per field, as UTF-8 text; std::nullopt leaves the field blank.
struct Row {
    std::string nombre;
    std::optional<long long> codigo;
    std::optional<double> nota;
    std::optional<bool> activo;
    std::string obs;
    std::string ciudad;
    std::string hist;
    // Rows marked here are removed from the table and listed in the .deleted file instead of the
    // dump.
    bool deleted = false;
};

// One index tag: its name, the field it keys on and whether it sorts descending. The same list
// builds the tags and drives every order check.
struct TagSpec {
    std::string tag;
    std::string field;
    bool descending;
};

const std::vector<TagSpec>& tagsOf(const std::string& table) {
    static const std::vector<TagSpec> compat = {{"NOMBRE", "NOMBRE", false}, {"CODIGO", "CODIGO", false},
                                                {"CODIGOD", "CODIGO", true},  {"NOTA", "NOTA", false},
                                                {"CIUDAD", "CIUDAD", true}};
    static const std::vector<TagSpec> people = {
        {"NAME", "NAME", false}, {"CODE", "CODE", false}, {"RANK", "RANK", true}};
    // Any table name other than COMPAT gets the PEOPLE list.
    return table == "COMPAT" ? compat : people;
}

// Perl prints numbers with 15 significant digits and no trailing zeros.
std::string perlNumber(double v) {
    char buf[64];
    // %.15g drops trailing zeros, so 2.25 prints as "2.25" and 100.0 prints as "100".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
    // The stream state is tested after writing, so both a failed open and a failed write throw.
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::string repeat(const std::string& s, int times) {
    std::string r;
    for (int i = 0; i < times; ++i) r += s;
    return r;
}

// ---- COMPAT: our own table ---------------------------------------------------

const char* const kNombres[] = {"Ángel", "ana", "Ana", "José", "Zoe", "María", "Íñigo", "Óscar", "úrsula", "Beñat", "zacarías"};
const char* const kApellidos[] = {"Núñez", "Peña", "Álvarez", "Ibáñez", "Ortiz", "Muñoz", "Güell", "Zubía", "abad", "Écija"};
const char* const kCiudades[] = {"Ávila", "Cádiz", "León", "Málaga", "Córdoba", "Logroño", "", "Jaén", "Segovia", "Ourense"};

std::vector<Row> compatRows() {
    std::vector<Row> rows;
    const int n = 320;  // several leaves per tag, so every tag has a branch root
    for (int i = 1; i <= n; ++i) {
        Row r;
        if (i % 23 != 0)  // some blank names: they sort first
            r.nombre = std::string(kNombres[i % 11]) + " " + kApellidos[(i * 7) % 10];
        // 32767 and -32768 are the two ends of the signed 16-bit range.
        if (i == 5) r.codigo = 32767;
        else if (i == 6) r.codigo = -32768;
        else if (i % 17 != 0) r.codigo = (i * 37) % 601 - 300;  // duplicates and negatives; some blank
        if (i % 50 == 0) r.nota = 99.99;
        else if (i % 13 != 0) r.nota = (i % 41) * 0.25 - 3 + (i % 3) * 0.1;
        // When i % 3 == 2, ACTIVO stays blank, so true, false and blank all appear.
        if (i % 3 == 0) r.activo = true;
        else if (i % 3 == 1) r.activo = false;
        r.ciudad = kCiudades[i % 10];
        // Later assignments win: i=124 is a multiple of both 4 and 31, so it ends up with the long
        // text.
        if (i % 4 == 0) r.obs = "Observación " + std::to_string(i) + ": €, ñ, ü";
        if (i % 31 == 0) r.obs = repeat("Texto largo con acentos áéíóú y € ", 40);  // several blocks
        if (i == 14) r.obs = std::string(504, 'x');  // text and block header fill one block exactly
        if (i % 9 == 0) r.hist = "Línea uno\r\nLínea dos";
        rows.push_back(r);
    }
    return rows;
}

// Writes every field of the current record. An absent optional is set blank rather than left as
// the record had it, which matters when existing rows are edited.
void setRow(dbase::Cursor& c, const Row& r) {
    c.setString("NOMBRE", r.nombre);
    if (r.codigo) c.setInt("CODIGO", *r.codigo); else c.setBlank("CODIGO");
    if (r.nota) c.setDouble("NOTA", *r.nota); else c.setBlank("NOTA");
    if (r.activo) c.setBool("ACTIVO", *r.activo); else c.setBlank("ACTIVO");
    c.setString("OBS", r.obs);
    c.setString("CIUDAD", r.ciudad);
    c.setString("HIST", r.hist);
}

// Joins the fields with ':' in field order: blank for an absent optional, 1 or 0 for a boolean,
// and perlNumber for a number. This is the line the outside readers' dumps are compared against.
std::string dumpLine(const Row& r) {
    std::string s = r.nombre + ":";
    s += (r.codigo ? std::to_string(*r.codigo) : "") + ":";
    s += (r.nota ? perlNumber(*r.nota) : "") + ":";
    s += std::string(r.activo ? (*r.activo ? "1" : "0") : "") + ":";
    s += r.obs + ":" + r.ciudad + ":" + r.hist + "\n";
    return s;
}

// Decimal values TDbf cannot find: it builds its search key through a double.
bool inexactInBinary(double v) {
    // Multiplying by 16 keeps four binary fraction bits. 2.25 * 16 = 36 is whole, but -2.65 * 16 =
    // -42.4 is not, so -2.65 counts as inexact.
    double scaled = v * 16;
    return std::fabs(scaled - std::round(scaled)) > 1e-9;
}

void writeCompat(const fs::path& dir, const fs::path& expected) {
    dbase::TableDef def;
    def.fields = {dbase::charField("NOMBRE", 30), dbase::smallIntField("CODIGO"), dbase::floatField("NOTA"),
                  dbase::logicalField("ACTIVO"),  dbase::memoField("OBS"),       dbase::charField("CIUDAD", 20),
                  dbase::memoField("HIST")};
    for (const auto& t : tagsOf("COMPAT")) def.tags.push_back({t.tag, t.field, t.descending});
    // The tags are declared when the table is created; the rows are added afterwards through a
    // Cursor.
    dbase::createTable(dir, "COMPAT", def);

    std::vector<Row> rows = compatRows();
    {
        // The block scope closes the cursor before flushAll runs and before the expected files are
        // written.
        dbase::Cursor c(dir, "COMPAT");
        for (const auto& r : rows) {
            c.append();
            setRow(c, r);
            c.post();
        }
        // Later changes: keys moved, memos replaced by longer and by empty ones, rows deleted.
        std::map<std::uint32_t, Row> edits;
        // These changes are made before the edits map copies the rows, so the map holds their
        // final values.
        rows[1].nombre = "Zoe Último";
        rows[1].obs = repeat("Memo sustituido por uno más largo. ", 30);
        rows[3].obs = "";
        rows[3].codigo = -1;
        rows[9].nombre = "aaa primero";
        rows[9].nota = 0.5;
        rows[11].hist = "Historia nueva";
        for (int i : {2, 7, 10, 26, 40, 41, 99, 150, 151, 200, 319})  // 0-based: recno - 1
            rows[static_cast<std::size_t>(i)].deleted = true;
        // The map keys are record numbers (index + 1), matching recNo() in the walk below.
        for (std::size_t i : {1u, 3u, 9u, 11u}) edits[static_cast<std::uint32_t>(i + 1)] = rows[i];

        // Record order lets the record number index the rows vector directly.
        c.setTag("");
        c.first();
        while (!c.eof()) {
            std::uint32_t rec = c.recNo();
            if (rows[rec - 1].deleted) {
                // No next() follows: the loop treats the position left after remove() as the next
                // record to examine.
                c.remove();
                continue;
            }
            if (auto e = edits.find(rec); e != edits.end()) {
                c.edit();
                setRow(c, e->second);
                c.post();
            }
            c.next();
        }
    }
    // Pending writes go to disk here; the outside readers open the files after this program ends.
    dbase::flushAll();

    std::string dump, deleted, inexact;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A deleted row contributes only its record number to the .deleted file.
        if (rows[i].deleted) {
            deleted += std::to_string(i + 1) + "\n";
            continue;
        }
        dump += dumpLine(rows[i]);
        // Only notes that are present and not exact in binary are listed, one "NOTA value" line
        // each.
        if (rows[i].nota && inexactInBinary(*rows[i].nota)) inexact += "NOTA " + perlNumber(*rows[i].nota) + "\n";
    }
    writeFile(expected / "COMPAT.dump", dump);
    writeFile(expected / "COMPAT.deleted", deleted);
    writeFile(expected / "COMPAT.inexact", inexact);
}

// ---- PEOPLE: a TDbf sample (language 0x57) that the engine adds to ---------

struct PeopleRow {
    std::string name;
    std::optional<long long> code, rank;
    std::optional<double> score;
    std::optional<bool> active;
    std::string notes;
    bool deleted = false;
};

void writePeople(const fs::path& dir, const fs::path& samples, const fs::path& expected) {
    // Copies the sample's table, memo and index files, then adds owner read and write permission.
    // Without it the engine would open the table read-only, which is checked below.
    for (const char* ext : {"DBF", "DBT", "MDX"}) {
        fs::path to = dir / (std::string("PEOPLE.") + ext);
        fs::copy_file(samples / "reference-writer" / (std::string("PEOPLE.") + ext), to,
                      fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    }
    // The sample's rows (see the samples' README).
    std::vector<PeopleRow> rows = {
        {"Miller", 17, 2, 1.5, false, "First memo line", false},
        {"adams", 3, 5, 2.25, true, "", false},
        {"Baker", 250, 1, 100.0, false, "A longer memo text that is still short", false},
        {"Zimmer", -4, 9, -7.125, true, "", true},
        {"Baker", 3, 5, 0.0, false, "x", false},
        {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", false},
    };
    // The first six rows already exist in the sample; every row from here on is appended by the
    // engine.
    const std::size_t original = rows.size();
    const char* const names[] = {"Ñandú", "Óscar", "Zimmer", "zorro", "Éboli", "Baker", "árbol", "Álvaro", "Miller"};
    for (int i = 1; i <= 40; ++i) {
        PeopleRow r;
        // For example, i=5 gives "Baker 5", and i=4 gives "Éboli" with no suffix.
        r.name = std::string(names[i % 9]) + (i % 4 == 0 ? "" : " " + std::to_string(i % 7));
        // The code always falls within -200..200.
        r.code = (i * 53) % 401 - 200;
        // Every eleventh row has a blank rank; the other ranks fall within -9..9.
        r.rank = i % 11 == 0 ? std::optional<long long>() : std::optional<long long>((i * 7) % 19 - 9);
        // The scores are multiples of 1.125 from -2 to 5.875. All are exact in binary, which
        // matches the empty PEOPLE.inexact.
        r.score = (i % 8) * 1.125 - 2;
        r.active = i % 2 == 0;
        if (i % 5 == 0) r.notes = "Nota " + std::to_string(i) + " con eñe y €";
        rows.push_back(r);
    }
    {
        dbase::Cursor c(dir, "PEOPLE");
        if (c.readOnly()) fail("PEOPLE se abre sólo lectura");
        auto put = [&](const PeopleRow& r) {
            c.setString("NAME", r.name);
            if (r.code) c.setInt("CODE", *r.code); else c.setBlank("CODE");
            if (r.rank) c.setInt("RANK", *r.rank); else c.setBlank("RANK");
            if (r.score) c.setDouble("SCORE", *r.score); else c.setBlank("SCORE");
            if (r.active) c.setBool("ACTIVE", *r.active); else c.setBlank("ACTIVE");
            c.setString("NOTES", r.notes);
        };
        for (std::size_t i = original; i < rows.size(); ++i) {
            c.append();
            put(rows[i]);
            c.post();
        }
        rows[1].name = "Ádams";
        rows[1].notes = repeat("Un memo nuevo que ocupa varios bloques. ", 20);
        rows[2].notes = "";
        rows[2].code = -250;
        rows[4].deleted = true;
        // Index original + 3 is record 10, and original + 4 below is record 11.
        rows[original + 3].deleted = true;
        rows[original + 4].rank = 9;
        c.setTag("");
        c.first();
        while (!c.eof()) {
            std::uint32_t rec = c.recNo();
            const PeopleRow& r = rows[rec - 1];
            // Record 4 is already marked deleted in the sample's own list, so only the rows
            // deleted here are removed.
            if (r.deleted && rec != 4) {
                c.remove();
                continue;
            }
            // Records 2, 3 and 11 are the rows changed above; each is rewritten with its final
            // values.
            if (rec == 2 || rec == 3 || rec == original + 5) {
                c.edit();
                put(r);
                c.post();
            }
            c.next();
        }
    }
    dbase::flushAll();

    std::string dump, deleted;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PeopleRow& r = rows[i];
        if (r.deleted) {
            deleted += std::to_string(i + 1) + "\n";
            continue;
        }
        // This uses the same layout as dumpLine, but with PEOPLE's fields.
        dump += r.name + ":" + (r.code ? std::to_string(*r.code) : "") + ":" + (r.rank ? std::to_string(*r.rank) : "") +
                ":" + (r.score ? perlNumber(*r.score) : "") + ":" + std::string(r.active ? (*r.active ? "1" : "0") : "") + ":" +
                r.notes + "\n";
    }
    writeFile(expected / "PEOPLE.dump", dump);
    writeFile(expected / "PEOPLE.deleted", deleted);
    // No PEOPLE score is inexact, so this file is written empty.
    writeFile(expected / "PEOPLE.inexact", "");
}

// The engine's view: visible rows in each tag's order, and every row as text.
void writeEngineView(const fs::path& dir, const std::string& table, const fs::path& expected) {
    dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
    for (const auto& t : tagsOf(table)) {
        std::string order;
        c.setTag(t.tag);
        // Writes one record number per line in the tag's walk. Other readers' orders are checked
        // against these files.
        for (c.first(); !c.eof(); c.next()) order += std::to_string(c.recNo()) + "\n";
        writeFile(expected / (table + "." + t.tag + ".order"), order);
    }
}

// The record number, then each field as getString returns it, separated by '|'. CR and LF are
// escaped so that a multi-line memo stays on one line.
std::string rowText(const dbase::Cursor& c) {
    std::string s = std::to_string(c.recNo());
    for (const auto& f : c.fields()) {
        std::string v = c.getString(f.name);
        std::string esc;
        for (char ch : v) esc += ch == '\n' ? std::string("\\n") : ch == '\r' ? std::string("\\r") : std::string(1, ch);
        s += "|" + esc;
    }
    return s;
}

void writeRows(const fs::path& dir, const std::string& table, const fs::path& out) {
    dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
    std::string text;
    c.setTag("");
    for (c.first(); !c.eof(); c.next()) text += rowText(c) + "\n";
    writeFile(out, text);
}

// ---- After TDbf's append -----------------------------------------------------

std::vector<std::string> readLines(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::vector<std::string> lines;
    // getline drops the '\n' but leaves any '\r' at the end of the line.
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
}

std::string keyText(const dbase::Cursor& c, const std::string& field) {
    const auto& f = c.fields().at(static_cast<std::size_t>(c.fieldIndex(field)));
    // Numeric and float keys are compared as perlNumber text, so the same value read from
    // different spellings gives the same key. Other types are compared as their strings.
    if (f.type == dbase::FieldType::Numeric || f.type == dbase::FieldType::Float) return perlNumber(c.getDouble(field));
    return c.getString(field);
}

// LISTED (record numbers of TAG as `who` gives them, deleted rows included or
// not) against the engine's walk of TAG: the same visible rows, and at each
// position a row with the same key; equal keys may come in any order.
void compareOrder(const fs::path& dir, const std::string& table, const std::string& tag,
                  const std::vector<std::uint32_t>& listed, const std::string& who) {
    const TagSpec* forma = nullptr;
    for (const auto& t : tagsOf(table))
        if (t.tag == tag) forma = &t;
    // A tag not listed by tagsOf throws, and main reports it as a failure.
    if (!forma) throw std::runtime_error("etiqueta desconocida " + tag);
    dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
    std::map<std::uint32_t, std::string> keyOf;
    std::vector<std::uint32_t> ours;
    c.setTag(tag);
    for (c.first(); !c.eof(); c.next()) {
        ours.push_back(c.recNo());
        keyOf[c.recNo()] = keyText(c, forma->field);
    }
    std::uint32_t physical = 0;
    {
        std::ifstream f(c.path(), std::ios::binary);
        unsigned char h[8] = {};
        f.read(reinterpret_cast<char*>(h), 8);
        // Bytes 4 to 7 of a dBASE header hold the record count in little-endian order. The top
        // byte is widened before the shift so that the shift cannot overflow a signed int.
        physical = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<std::uint32_t>(h[7]) << 24);
    }
    std::vector<std::uint32_t> theirs;
    // A listed number the engine does not show is accepted silently when it lies within
    // 1..physical. Outside that range it is reported.
    for (std::uint32_t r : listed) {
        if (keyOf.count(r)) theirs.push_back(r);
        else if (r == 0 || r > physical)
            fail(table + "." + tag + ": " + who + " da el registro " + std::to_string(r) + ", que no existe");
        // otherwise a deleted row: the engine hides it
    }
    if (theirs.size() != ours.size())
        fail(table + "." + tag + ": " + std::to_string(theirs.size()) + " filas visibles en " + who + ", " +
             std::to_string(ours.size()) + " en el motor");
    // Mismatches are reported for at most ten positions; shown++ runs only when the keys differ.
    int shown = 0;
    // Comparing keys rather than record numbers lets rows with equal keys appear in any order.
    for (std::size_t i = 0; i < std::min(theirs.size(), ours.size()); ++i)
        if (keyOf[theirs[i]] != keyOf[ours[i]] && shown++ < 10)
            fail(table + "." + tag + ": posición " + std::to_string(i) + ": " + who + " da el registro " +
                 std::to_string(theirs[i]) + " (clave \"" + keyOf[theirs[i]] + "\"), el motor el " +
                 std::to_string(ours[i]) + " (clave \"" + keyOf[ours[i]] + "\")");
}

// FILE: one record number a line, as another reader walks TAG.
void sameOrder(const fs::path& dir, const std::string& table, const std::string& tag, const fs::path& list) {
    std::vector<std::uint32_t> listed;
    for (const auto& l : readLines(list))
        if (!l.empty()) listed.push_back(static_cast<std::uint32_t>(std::stoul(l)));
    compareOrder(dir, table, tag, listed, "el otro lector");
}

void verifyAfterAppend(const fs::path& dir, const std::string& table, const fs::path& rowsBefore, int added) {
    // The tag orders TDbf left in the index file, read before the engine opens
    // the table (the engine keeps its own order in step with the rows).
    const auto mdxFile = dbase::findFile(dir, table + ".mdx");
    if (!mdxFile) throw std::runtime_error(table + ": no está el índice que escribió TDbf");
    // The stored index is read before the Cursor below opens the table.
    const dbase::mdx::MdxRead storedIndex = dbase::mdx::readMdx(*mdxFile);
    dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
    const std::vector<std::string> before = readLines(rowsBefore);
    // Records TDbf found: the header count now, less what it appended.
    std::uint32_t physicalBefore = 0;
    {
        std::ifstream f(c.path(), std::ios::binary);
        unsigned char h[8] = {};
        f.read(reinterpret_cast<char*>(h), 8);
        std::uint32_t now = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<std::uint32_t>(h[7]) << 24);
        // For example, a header count of 330 with 10 added gives 320. Any record number above 320
        // in the before file means the header count does not match.
        physicalBefore = now - static_cast<std::uint32_t>(added);
        for (const auto& l : before)
            if (std::stoul(l) > physicalBefore) fail(table + ": la cabecera dice " + std::to_string(now) + " registros");
    }

    // The visible rows must be the old rows listed in the before file plus every row appended.
    if (c.recordCount() != before.size() + static_cast<std::size_t>(added))
        fail(table + ": " + std::to_string(c.recordCount()) + " filas visibles, se esperaban " +
             std::to_string(before.size() + static_cast<std::size_t>(added)));

    // The appended rows are checked through the first two fields by position, whatever those
    // fields are called.
    const std::string f0 = c.fields().at(0).name, f1 = c.fields().at(1).name;
    std::set<std::uint32_t> visible;
    std::size_t i = 0;
    c.setTag("");
    for (c.first(); !c.eof(); c.next()) {
        std::uint32_t rec = c.recNo();
        visible.insert(rec);
        if (rec <= physicalBefore) {
            // An old row beyond the before list is reported. continue still runs the loop's
            // next(), so the walk goes on.
            if (i >= before.size()) {
                fail(table + ": fila de más " + std::to_string(rec));
                continue;
            }
            std::string expect = before[i++];
            // i has already been incremented, so i == 1 means the first old row.
            if (i == 1) {
                // TDbf changed the first two fields of the first row.
                std::vector<std::string> parts(1);
                for (char ch : expect) {
                    if (ch == '|') parts.emplace_back();
                    else parts.back() += ch;
                }
                // The line is padded to at least three parts, so fields 1 and 2 can be set even
                // when it had fewer.
                parts.resize(std::max<std::size_t>(parts.size(), 3));
                parts[1] = "AAAA";
                parts[2] = "5";
                expect.clear();
                for (std::size_t k = 0; k < parts.size(); ++k) expect += (k ? "|" : "") + parts[k];
            }
            std::string got = rowText(c);
            if (got != expect) fail(table + ": fila distinta\n  esperada: " + expect + "\n  leída:    " + got);
        } else {
            std::uint32_t n = rec - physicalBefore;
            char key[16];
            // %.5u pads with zeros to five digits. For n=3 the key is (21 % 1000) → "K00021", and
            // the number is 39 % 200 - 100 = -61.
            std::snprintf(key, sizeof key, "K%.5u", (n * 7) % 1000);
            long long num = static_cast<long long>((n * 13) % 200) - 100;
            if (c.getString(f0) != key || c.getInt(f1) != num)
                fail(table + ": registro añadido " + std::to_string(rec) + " = " + rowText(c) + ", se esperaba " +
                     key + " y " + std::to_string(num));
        }
    }
    // Counts the distinct records the record-order walk reached.
    if (visible.size() != before.size() + static_cast<std::size_t>(added))
        fail(table + ": el orden de registro recorre " + std::to_string(visible.size()) + " filas");

    // Each tag walks every visible row once, in the order TDbf stored in its index.
    for (const auto& t : tagsOf(table)) {
        // Under each tag, every visible row must appear exactly once and match the record-order
        // set.
        c.setTag(t.tag);
        std::set<std::uint32_t> seen;
        for (c.first(); !c.eof(); c.next())
            if (!seen.insert(c.recNo()).second)
                fail(table + "." + t.tag + ": el registro " + std::to_string(c.recNo()) + " sale dos veces");
        if (seen != visible)
            fail(table + "." + t.tag + ": recorre " + std::to_string(seen.size()) + " filas de " +
                 std::to_string(visible.size()));
        // The stored tag is found by exact name.
        const auto stored = std::find_if(storedIndex.tags.begin(), storedIndex.tags.end(),
                                         [&](const dbase::mdx::TagRead& s) { return s.info.name == t.tag; });
        if (stored == storedIndex.tags.end())
            fail(table + ": el índice de TDbf no tiene la etiqueta " + t.tag);
        else
            compareOrder(dir, table, t.tag, stored->records, "el índice de TDbf");
    }
    std::cout << "   el motor lee " << visible.size() << " filas de " << table
              << " y recorre en el orden que guardó TDbf las etiquetas";
    for (const auto& t : tagsOf(table)) std::cout << " " << t.tag;
    std::cout << "\n";
}

// ---- The engine writes to a table TDbf has written to ------------------------

void rewriteAfterTdbf(const fs::path& dir, const std::string& table) {
    // Opened read-write: a read-only open after TDbf's write is reported as a failure.
    dbase::Cursor c(dir, table);
    if (c.readOnly()) fail(table + ": se abre sólo lectura tras escribir TDbf");
    const std::string f0 = c.fields().at(0).name, f1 = c.fields().at(1).name;
    // The values have the same form as those TDbf wrote (K-numbers, "AAAA"), so equal keys mix old
    // and new rows.
    const char* const names[] = {"Ñu", "árbol", "K00500", "Zoe", "AAAA", "Éxito"};
    for (int i = 0; i < 24; ++i) {
        c.append();
        // Even i gets a numeric suffix: i=0 gives "Ñu 0", and i=1 gives "árbol".
        c.setString(f0, std::string(names[i % 6]) + (i % 2 ? "" : " " + std::to_string(i)));
        // The second field stays within -45..44.
        c.setInt(f1, (i * 17) % 90 - 45);
        c.post();
    }
    // A key TDbf placed, moved again; some of its rows deleted.
    c.setTag("");
    int edited = 0;
    for (c.first(); !c.eof();) {
        std::uint32_t rec = c.recNo();
        // Records 7, 57, 107 and so on are removed. No next() follows, so the position after
        // remove() is examined next.
        if (rec % 50 == 7) {
            c.remove();
            continue;
        }
        // Records 3, 43, 83 and so on get the key K00014 and the value 5, but only the first three
        // such records are changed.
        if (rec % 40 == 3 && edited < 3) {
            c.edit();
            c.setString(f0, "K00014");
            c.setInt(f1, 5);
            c.post();
            ++edited;
        }
        c.next();
    }
    dbase::flushAll();
    std::cout << "   el motor añade 24 filas, cambia " << edited << " y borra algunas\n";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // The arguments exclude the program name.
        std::vector<std::string> a(argv + 1, argv + argc);
        if (a.size() == 3 && a[0] == "write") {
            fs::path dir = a[1], expected = dir / "expected";
            fs::create_directories(expected);
            writeCompat(dir, expected);
            writePeople(dir, a[2], expected);
            // The engine's views are written only after both tables have reached their final
            // state.
            for (const char* t : {"COMPAT", "PEOPLE"}) {
                writeEngineView(dir, t, expected);
                writeRows(dir, t, expected / (std::string(t) + ".rows"));
            }
        } else if (a.size() == 5 && a[0] == "verify") {
            verifyAfterAppend(a[1], a[2], a[3], std::stoi(a[4]));
        } else if (a.size() == 3 && a[0] == "rewrite") {
            rewriteAfterTdbf(a[1], a[2]);
        } else if (a.size() == 5 && a[0] == "sameorder") {
            sameOrder(a[1], a[2], a[3], a[4]);
        } else {
            std::cerr << "uso: dbase_compat write DIR MUESTRAS | verify DIR TABLA FILAS_ANTES AÑADIDAS | rewrite DIR TABLA"
                         " | sameorder DIR TABLA ETIQUETA LISTA\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "FALLO: " << e.what() << "\n";
        return 1;
    }
    // Exit status 0 means no check failed. 1 means a failed check or an exception, and 2 means bad
    // usage.
    return failures ? 1 : 0;
}
