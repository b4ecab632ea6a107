// The dBASE IV engine: .dbf tables, .dbt memo files and .mdx production indexes.
//
// Everything in the programs reaches a table through this header. Text crosses
// this boundary as UTF-8; inside the files it is in the table's code page.
// Widths are counted in the file's characters.
//
// One process may open the same table through many cursors: they share one
// in-memory state, so a post through one cursor is seen at once by the others.
// A table open in this process is locked against other processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace dbase {

// Every failure of the engine: the message is Spanish and names the table and,
// where it applies, the field or the file.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A system error in Spanish, with the system's own text after it as a detail:
// "el fichero o la carpeta no existe (No such file or directory)". Every
// message of the engine that carries a system error words it through here.
std::string systemErrorText(int err);
std::string systemErrorText(const std::error_code& ec);

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Logical = 'L',
    Memo = 'M',
    Date = 'D',  // read only
};

struct FieldDef {
    std::string name;  // upper case, at most 10 characters
    FieldType type = FieldType::Character;
    int width = 0;     // C: 1..254, N/F: 1..20, L: 1, M: 10 (L and M widths are fixed)
    int decimals = 0;  // N/F only
};

// The field kinds of the programs' own tables.
FieldDef charField(std::string name, int width);
FieldDef smallIntField(std::string name);  // whole numbers in the signed 16-bit range
FieldDef floatField(std::string name);     // floating-point number
FieldDef logicalField(std::string name);
FieldDef memoField(std::string name);

struct TagDef {
    std::string name;        // at most 10 characters
    std::string expression;  // a field name for our own tags
    bool descending = false;
};

struct TableDef {
    std::vector<FieldDef> fields;
    std::vector<TagDef> tags;
};

// ---- Files and folders -----------------------------------------------------

// Finds `fileName` in `dir` whatever the letter case of the name on disk.
std::optional<std::filesystem::path> findFile(const std::filesystem::path& dir, std::string_view fileName);

// A table name is the file's base name ("Cursos", "alum"); a trailing ".dbf"
// (any case) is accepted and ignored.
bool tableExists(const std::filesystem::path& dir, std::string_view tableName);

// Creates (replacing any .dbf, .mdx and .dbt of that name) an empty table in
// code page 1252 with the Spanish ANSI language driver and the given tags.
// Every file is written whole under a temporary name and renamed into place,
// the .dbf last: after a crash the table is either absent or complete.
void createTable(const std::filesystem::path& dir, std::string_view tableName, const TableDef& def);

// Removes every row (the only time rows are really removed) and empties the
// tags and the memo file. Cursors of this process open on it see it empty.
void emptyTable(const std::filesystem::path& dir, std::string_view tableName);

// Renames the .dbf, .mdx and .dbt; the index file records the new name.
// The table must not be open in this process.
void renameTable(const std::filesystem::path& dir, std::string_view from, std::string_view to);

// The same over an existing table `to`, whose files `from`'s take the place
// of; the .dbf is replaced in one rename, so that after a crash `to` holds
// either its old rows or the new ones. Neither table may be open.
void replaceTable(const std::filesystem::path& dir, std::string_view from, std::string_view to);

// Deletes the table's files that exist. The table must not be open.
void deleteTable(const std::filesystem::path& dir, std::string_view tableName);

// Checks a table made by another program before its rows are used, and throws
// the Error that says what is wrong ("La tabla alumnost.dbf de ... está dañada:
// el fichero acaba antes de su último registro"): a file shorter than its row
// count, a row whose deletion mark is neither blank nor "*", a numeric, date or
// logical field holding something else, a memo pointer outside the memo file.
void checkTable(const std::filesystem::path& dir, std::string_view tableName);

// Removes what an interrupted write of this engine left in `dir`: files named
// like a table's file followed by ".tmp" and a process number
// ("ALUM.MDX.tmp4711") that no process is writing any more.
void removeTemporaryFiles(const std::filesystem::path& dir);

// Holds, while it lives, the lock of every named table of `dir` that exists,
// as a program must before it deletes, replaces or renames their files: no
// other program can open them meanwhile, while this process's own engine
// operations on them go ahead. Throws, holding none, while one is open in
// another program ("La tabla X está en uso por otro programa") or in this
// process ("La tabla X está en uso").
class TableLock {
public:
    TableLock(const std::filesystem::path& dir, const std::vector<std::string>& tableNames);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    std::vector<std::pair<std::string, int>> held_;  // canonical .dbf path, descriptor
};

// Brings every table open in this process up to date on disk (rows, header,
// memo file and every tag), so that a byte copy of its files is whole.
void flushAll();

// ---- Cursors ---------------------------------------------------------------

enum class OpenMode {
    Shared,     // read and write; other cursors of this process may share it
    Exclusive,  // fails while any other cursor of this process has the table open
    ReadOnly,
};

// A filter is a conjunction of conditions "field equals value" (or "differs").
// Character fields compare their value without trailing blanks, exactly;
// numeric fields compare by number, logical fields by truth value.
struct Condition {
    enum class Op { Equal, NotEqual };
    std::string field;
    std::variant<std::string, double, bool> value;
    Op op = Op::Equal;
};
using Filter = std::vector<Condition>;

class TableState;  // the shared state of one open table (internal)

class Cursor {
public:
    Cursor(const std::filesystem::path& dir, std::string_view tableName, OpenMode mode = OpenMode::Shared);
    ~Cursor();  // a pending edit or insert is cancelled
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const std::string& tableName() const;  // as given to the constructor, without extension
    const std::filesystem::path& path() const;  // the .dbf file on disk
    bool readOnly() const;  // opened read-only, or a tag's expression cannot be maintained

    const std::vector<FieldDef>& fields() const;
    int fieldIndex(std::string_view name) const;  // letter case ignored; -1 when missing
    bool hasField(std::string_view name) const;

    // Values of the current row (of the edit buffer while editing or inserting).
    // A missing field throws. Character values come without trailing blanks;
    // numeric text without blanks. A blank field reads as "", 0 or false.
    std::string getString(std::string_view field) const;
    long long getInt(std::string_view field) const;  // numeric fields; a character field must hold a number
    double getDouble(std::string_view field) const;
    bool getBool(std::string_view field) const;
    bool isBlank(std::string_view field) const;
    // A value as getString gives it, without copying it: a view into the row
    // when its bytes need no conversion, otherwise into a buffer of the
    // cursor. Valid until the cursor moves, the row changes or getView is
    // called again.
    std::string_view getView(std::string_view field) const;

    // The same by field number (the place in fields()), for loops over many
    // rows: no name is looked up. A number out of range throws.
    std::string_view getView(int field) const;
    long long getInt(int field) const;
    bool getBool(int field) const;
    void setString(int field, std::string_view value);
    void setInt(int field, long long value);
    void setBool(int field, bool value);

    // Setting needs Edit or Insert state. A text longer than a character field
    // is cut to its width; a number that does not fit a numeric field throws.
    // A character the table's code page lacks is stored as '?': fitsCodePage()
    // tells beforehand whether a text keeps every character.
    bool fitsCodePage(std::string_view text) const;
    void setString(std::string_view field, std::string_view value);
    void setInt(std::string_view field, long long value);
    void setDouble(std::string_view field, double value);
    void setBool(std::string_view field, bool value);
    void setBlank(std::string_view field);

    // Navigation over the visible rows: not deleted, passing the filter, in the
    // current order (the active tag, a multi-field order, or record order).
    void first();
    void last();
    void next();   // past the last row: eof() becomes true, the cursor stays on the last row
    void prior();  // before the first row: bof() becomes true
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    std::size_t recordCount() const;  // visible rows
    std::size_t position() const;     // 0-based index of the current row among the visible rows
    void moveTo(std::size_t position);
    std::uint32_t recNo() const;      // 1-based record number of the current row, 0 when none

    using Bookmark = std::uint32_t;
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);  // false when the row is no longer visible

    enum class State { Browse, Edit, Insert };
    State state() const;
    void append();  // a blank new row in the edit buffer; written by post()
    void edit();
    // The row is in the .dbf when this returns (inside a batch, a new row when
    // the batch is written: see beginBatch()); the cursor stays on it. A row
    // that no longer passes the filter gives way to the row that follows it,
    // on which the next call of next() lands. Moving the cursor, setting an
    // order or a filter, or appending posts a pending edit or insert first.
    // An edit that leaves the row as it was writes nothing to the files.
    void post();
    void cancel();

    // Appending many rows in one operation. From beginBatch() to endBatch()
    // the new rows posted through this cursor are held and written to the
    // file together (every megabyte of rows, at endBatch(), before any other
    // change of the table, and by flushAll()): a crash loses the rows of the
    // unwritten part of the batch, never a row written before it. A cursor
    // destroyed inside a batch ends it.
    void beginBatch();
    void endBatch();
    void remove();  // marks the current row deleted; the cursor moves to the next visible row

    // Orders and lookups.
    std::vector<std::string> tagNames() const;
    void setTag(std::string_view tagName);  // "" = record order; letter case ignored
    const std::string& tag() const;
    void setOrder(const std::vector<std::string>& fields);  // ascending by these fields, then record order
    // Exact lookup on the active tag: positions on the first visible row, in tag
    // order, whose key equals the value; otherwise returns false and stays.
    bool findKey(std::string_view value);
    bool findKey(double value);
    void addTag(const TagDef& tag);  // needs OpenMode::Exclusive

    // Compares two texts (UTF-8) as this table's character keys sort, by the
    // collation of its language driver: negative, 0 or positive.
    int compareText(std::string_view a, std::string_view b) const;

    void setFilter(Filter filter);  // the cursor goes to the first row that passes
    void clearFilter();
    const Filter& filter() const;

    // Changes by any cursor of this process on this table: a counter, and
    // listeners called after each post, deletion or emptying.
    std::uint64_t version() const;
    int addChangeListener(std::function<void()> listener);
    void removeChangeListener(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace dbase
