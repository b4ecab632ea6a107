// Table files as a whole: finding them whatever the letter case, creating,
// emptying, renaming and deleting tables, and flushing every open table.
#include "dbase/tabla.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace dbase {

namespace fs = std::filesystem;

namespace {

// Sizes are compared first, so names of different lengths are rejected without converting either
// one.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && upperAscii(a) == upperAscii(b);
}

// Every entry of dir whose name equals fileName ignoring letter case.
std::vector<fs::path> allMatches(const fs::path& dir, std::string_view fileName)
{
    std::vector<fs::path> out;
    std::error_code ec;
    // Any error while opening or stepping through the directory ends the loop quietly, so a
    // missing or unreadable directory yields an empty list rather than an exception.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (sameIgnoringCase(it->path().filename().string(), fileName))
            out.push_back(it->path());
    return out;
}

// Deletes every spelling of the name, not only one. It throws on the first failure, and spellings
// already removed stay removed. No match means nothing happens.
void removeAll(const fs::path& dir, const std::string& fileName)
{
    for (const fs::path& p : allMatches(dir, fileName)) {
        std::error_code ec;
        fs::remove(p, ec);
        if (ec)
            throw Error("No se puede borrar el fichero " + p.string() + ": " + systemErrorText(ec));
    }
}

// Gives the key used in held(), so one .dbf reached through different relative paths counts once.
// If weakly_canonical fails, the path text as given becomes the key.
std::string canonicalText(const fs::path& p)
{
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.string() : c.string();
}

// The .dbf files whose lock a TableLock of this process holds.
std::mutex& heldMutex()
{
    static std::mutex m;
    return m;
}

// Counts, per canonical .dbf path, the TableLock entries of this process holding it. The entry is
// erased when its count reaches zero.
std::map<std::string, int>& held()
{
    static std::map<std::string, int> h;
    return h;
}

// Each count is dropped under the mutex before the descriptor is closed, and closing it releases
// the flock taken on it. The list is cleared, so a second call does nothing.
void releaseHeld(std::vector<std::pair<std::string, int>>& locks)
{
    for (const auto& [key, fd] : locks) {
        {
            std::lock_guard<std::mutex> g(heldMutex());
            auto it = held().find(key);
            if (it != held().end() && --it->second <= 0)
                held().erase(it);
        }
        ::close(fd);
    }
    locks.clear();
}

bool heldHere(const fs::path& dbf)
{
    std::lock_guard<std::mutex> g(heldMutex());
    return held().count(canonicalText(dbf)) > 0;
}

// Holds the inter-process lock on an existing .dbf while its files are
// replaced, renamed or deleted (unless a TableLock of this process has it).
class FileLock {
public:
    // A lock this process already holds through TableLock is trusted instead. A fresh open() gives
    // a separate open file description, and an exclusive flock on it would clash with the
    // process's own lock. If the file cannot be opened, no lock is taken and no error is raised.
    // LOCK_NB makes a busy table fail at once instead of waiting.
    FileLock(const fs::path& dbf, const std::string& tableName)
    {
        if (heldHere(dbf))
            return;
        fd_ = ::open(dbf.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            throw Error("La tabla " + tableName + " está en uso por otro programa");
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is forbidden because each copy would close the same descriptor in its destructor.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

void checkNotOpen(const fs::path& dir, std::string_view tableName)
{
    // Refuses any table that TableState::findOpen reports as open in this process. The message
    // shows the name upper-cased, without the .dbf ending.
    if (TableState::findOpen(dir, tableName))
        throw Error("La tabla " + upperAscii(stripDbfExtension(tableName)) + " está en uso");
}

// Stores v little-endian. For example, v = 0x1234 gives b[at] = 0x34 and b[at+1] = 0x12. Higher
// bits are dropped.
void put16(std::string& b, std::size_t at, std::uint32_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

// The low half goes first. put32(m, 0, 1) writes the bytes 01 00 00 00.
void put32(std::string& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Everything here is checked before createTable touches the disk, so a bad definition leaves any
// existing table as it was.
void validate(const std::string& table, const TableDef& def)
{
    if (def.fields.empty())
        throw Error("La tabla " + table + " necesita al menos un campo");
    if (def.fields.size() > 255)
        throw Error("La tabla " + table + " no puede tener más de 255 campos");
    if (def.tags.size() > 47)
        throw Error("La tabla " + table + " no puede tener más de 47 etiquetas");
    std::set<std::string> names;
    // Starts at 1 because each row carries one byte before the first field, matching the offset of
    // 1 in createTable.
    int length = 1;
    for (const FieldDef& f : def.fields) {
        const std::string n = upperAscii(f.name);
        // A name needs 1 to 10 characters from A–Z, 0–9 or _, and may not start with a digit.
        // Since it is upper-cased first, "nombre" and "NOMBRE" count as the same name.
        bool ok = !n.empty() && n.size() <= 10 && !(n[0] >= '0' && n[0] <= '9');
        for (char c : n)
            ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        if (!ok)
            throw Error("El nombre de campo «" + f.name + "» no es válido para la tabla " + table);
        if (!names.insert(n).second)
            throw Error("La tabla " + table + " tiene el campo " + n + " repetido");
        bool width = true;
        switch (f.type) {
        case FieldType::Character: width = f.width >= 1 && f.width <= 254; break;
        case FieldType::Numeric:
        case FieldType::Float:
            // Decimals must leave at least two places of the width. Width 5 allows up to 3
            // decimals, and width 1 only 0.
            width = f.width >= 1 && f.width <= 20 && f.decimals >= 0 &&
                    (f.decimals == 0 || (f.decimals <= 18 && f.decimals <= f.width - 2));
            break;
        case FieldType::Logical: width = f.width == 1; break;
        case FieldType::Memo: width = f.width == 10; break;
        case FieldType::Date: width = f.width == 8; break;
        }
        if (!width)
            throw Error("El campo " + n + " de la tabla " + table + " tiene una anchura no válida");
        length += f.width;
    }
    if (length > 4000)
        throw Error("Las filas de la tabla " + table + " superan los 4000 caracteres");
}

}  // namespace

// Returns nullopt when no regular file matches. Directories and other entries with a matching name
// are skipped.
std::optional<fs::path> findFile(const fs::path& dir, std::string_view fileName)
{
    std::error_code ec;
    // A name containing '/' is first tried as an exact, case-sensitive path below dir.
    if (fileName.find('/') != std::string_view::npos) {
        const fs::path exact = dir / std::string(fileName);
        if (fs::is_regular_file(exact, ec))
            return exact;
    }
    // Whatever spelling is asked for, the same file answers: with several
    // spellings on disk (possible only outside Windows) the smallest name.
    std::optional<fs::path> found;
    for (const fs::path& p : allMatches(dir, fileName)) {
        if (!fs::is_regular_file(p, ec))
            continue;
        // Several spellings: prefer a stable choice (the smallest name).
        if (!found || p.filename().string() < found->filename().string())
            found = p;
    }
    return found;
}

bool tableExists(const fs::path& dir, std::string_view tableName)
{
    // The name goes through stripDbfExtension and gets ".dbf" appended, so the name given with or
    // without the ending checks the same file.
    return findFile(dir, stripDbfExtension(tableName) + ".dbf").has_value();
}

void createTable(const fs::path& dir, std::string_view tableName, const TableDef& def)
{
    const std::string base = stripDbfExtension(tableName);
    const std::string upper = upperAscii(base);
    // The open check, field validation and the tag checks below all run before any file is removed
    // or written.
    checkNotOpen(dir, base);
    validate(upper, def);

    // Our own tables: Windows ANSI with the Spanish driver.
    const std::uint8_t language = 0x59;
    // Gives the key-expression parser each field's name, type, offset and width. With fields A of
    // width 10 and B of width 8, A sits at offset 1 and B at 11. The loop leaves offset at 19, the
    // row length stored at bytes 10–11.
    std::vector<mdx::KeyField> keyFields;
    int offset = 1;
    bool memo = false;
    for (const FieldDef& f : def.fields) {
        keyFields.push_back({upperAscii(f.name), char(f.type), offset, f.width, f.decimals});
        offset += f.width;
        memo = memo || f.type == FieldType::Memo;
    }
    std::vector<mdx::TagWrite> tags;
    std::set<std::string> tagNames;
    std::set<std::string> indexed;
    for (const TagDef& t : def.tags) {
        const std::string n = upperAscii(t.name);
        // A tag name needs 1 to 10 characters and must be unique ignoring case. Its expression
        // must also parse against the fields.
        if (n.empty() || n.size() > 10 || !tagNames.insert(n).second)
            throw Error("La etiqueta «" + t.name + "» no es válida para la tabla " + upper);
        const auto expr = mdx::KeyExpression::parse(t.expression, keyFields, language);
        if (!expr)
            throw Error("La expresión «" + t.expression + "» de la etiqueta " + n + " no es válida para la tabla " +
                        upper);
        mdx::TagWrite w;
        w.info.name = n;
        w.info.expression = upperAscii(t.expression);
        w.info.descending = t.descending;
        w.info.type = expr->type();
        w.info.keyLength = expr->keyLength();
        tags.push_back(std::move(w));
        // Only an expression that is exactly a field name later marks that field as indexed at
        // byte 31. An expression like "A+B" marks neither field.
        indexed.insert(upperAscii(t.expression));
    }

    const auto existing = findFile(dir, base + ".dbf");
    std::optional<FileLock> lock;
    // The lock stays held while the old files are deleted and the new ones written, and is
    // released when createTable returns.
    if (existing)
        lock.emplace(*existing, upper);
    // The old .dbf goes first and the new one comes last: in between the
    // table is absent, never a new .dbf beside an old index or memo file.
    removeAll(dir, base + ".dbf");
    removeAll(dir, base + ".mdx");
    removeAll(dir, base + ".dbt");

    // This is a 32-byte header, plus 32 bytes per field, plus a terminator byte. Two fields give
    // 97. The string has one byte more for the 0x1A that follows.
    const std::uint32_t headerLength = 32 + 32 * std::uint32_t(def.fields.size()) + 1;
    std::string h(headerLength + 1, '\0');
    // The first byte differs depending on whether any field is a memo field.
    h[0] = char(memo ? 0x8B : 0x03);
    const std::string date = todayHeaderDate();
    // Bytes 1–3 take the text returned by todayHeaderDate.
    h.replace(1, 3, date);
    put16(h, 8, headerLength);
    put16(h, 10, std::uint32_t(offset));
    // Byte 28 records whether an index file accompanies the table, and byte 29 holds the language
    // code.
    h[28] = tags.empty() ? 0 : 1;
    h[29] = char(language);
    std::size_t at = 32;
    for (const FieldDef& f : def.fields) {
        const std::string n = upperAscii(f.name);
        // Names occupy the start of each 32-byte field entry. The zero fill of h terminates any
        // name shorter than the entry's name area.
        h.replace(at, n.size(), n);
        h[at + 11] = char(f.type);
        h[at + 16] = char(f.width);
        h[at + 17] = char(f.decimals);
        h[at + 31] = indexed.count(n) ? 1 : 0;
        at += 32;
    }
    h[at] = '\r';
    h[at + 1] = '\x1A';

    // The memo file is a 512-byte header block. It holds 1 in its first four bytes, the first
    // eight letters of the upper-case name at byte 8, and 512 at bytes 20–21.
    if (memo) {
        std::string m(512, '\0');
        put32(m, 0, 1);
        const std::string stem = upper.substr(0, 8);
        m.replace(8, stem.size(), stem);
        m[18] = 0x02;
        m[19] = 0x01;
        put16(m, 20, 512);
        writeWholeFile(dir / (upper + ".DBT"), m);
    }
    if (!tags.empty())
        mdx::writeMdx(dir / (upper + ".MDX"), upper, language, tags);
    // The .dbf is written after its memo and index files, so an interrupted creation leaves no
    // .dbf pointing at missing files.
    writeWholeFile(dir / (upper + ".DBF"), h);
}

void emptyTable(const fs::path& dir, std::string_view tableName)
{
    // This goes through TableState instead of the files. Unlike the other operations here, it does
    // not call checkNotOpen first.
    auto st = TableState::acquire(dir, tableName, OpenMode::Shared, false);
    st->emptyAll();
    st->notify();
}

namespace {

// Moves table `from` to the name `to`. The .dbf moves last, in one rename: a
// failure or a crash before it leaves `from` whole (and `to` as it was, when
// it is being replaced); the old index file goes only after it.
void moveTable(const fs::path& dir, std::string_view from, std::string_view to, bool replace)
{
    const std::string fromBase = stripDbfExtension(from);
    const std::string toBase = stripDbfExtension(to);
    const std::string toUpper = upperAscii(toBase);
    checkNotOpen(dir, fromBase);
    checkNotOpen(dir, toBase);
    const auto dbf = findFile(dir, fromBase + ".dbf");
    if (!dbf)
        throw Error("No se encuentra la tabla " + upperAscii(fromBase) + " en " + dirText(dir));
    // True when the rename only changes letter case, for example "ventas" to "VENTAS".
    const bool same = sameIgnoringCase(fromBase, toBase);
    if (same && replace)
        throw Error("No se puede sustituir la tabla " + toUpper + " por sí misma");
    // The target is not looked up when only the case changes, since the lookup would find the
    // source table itself.
    const auto oldDbf = same ? std::nullopt : findFile(dir, toBase + ".dbf");
    if (oldDbf && !replace)
        throw Error("Ya existe la tabla " + toUpper + " en " + dirText(dir));
    FileLock lock(*dbf, upperAscii(fromBase));
    std::optional<FileLock> oldLock;
    if (oldDbf)
        oldLock.emplace(*oldDbf, toUpper);

    const auto dbt = findFile(dir, fromBase + ".dbt");
    const auto mdxFile = findFile(dir, fromBase + ".mdx");
    // The files take the names the table being replaced has, so that no two
    // files of one table differ only in case; otherwise upper-case names.
    auto targetOf = [&](const char* extension, const char* upperExtension) {
        if (!same) {
            if (const auto existing = findFile(dir, toBase + extension))
                return *existing;
        }
        return dir / (toUpper + upperExtension);
    };
    const fs::path dbfTarget = targetOf(".dbf", ".DBF");
    const fs::path mdxTarget = targetOf(".mdx", ".MDX");
    const fs::path dbtTarget = targetOf(".dbt", ".DBT");
    if (!same && !oldDbf) {
        // Leftovers of a table of the new name without its .dbf would be taken for its files.
        removeAll(dir, toBase + ".mdx");
        removeAll(dir, toBase + ".dbt");
    }
    // On POSIX, std::filesystem::rename replaces an existing target file, which is how the
    // replaced table's files are overwritten.
    auto move = [](const fs::path& a, const fs::path& b) {
        std::error_code ec;
        fs::rename(a, b, ec);
        if (ec)
            throw Error("No se puede cambiar el nombre del fichero " + a.string() + ": " + systemErrorText(ec));
    };
    // The source index is written afresh under its new name. The old one is removed only after the
    // .dbf has moved, so a failure before then leaves `from` with its index.
    bool indexRewritten = false;
    if (mdxFile) {
        // The index records the table's name: write it again under the new one.
        std::optional<mdx::MdxRead> read;
        try {
            read = mdx::readMdx(*mdxFile);
        } catch (const Error&) {
            read.reset();  // a damaged index is moved as it is; opening the table reports it
        }
        if (read) {
            std::vector<mdx::TagWrite> tags;
            for (const mdx::TagRead& t : read->tags) {
                mdx::TagWrite w;
                w.info = t.info;
                // Keys and record numbers are paired up to the shorter of the two lists.
                for (std::size_t i = 0; i < t.records.size() && i < t.keys.size(); ++i)
                    w.entries.emplace_back(t.keys[i], t.records[i]);
                tags.push_back(std::move(w));
            }
            mdx::writeMdx(mdxTarget, toUpper, read->language, tags);
            indexRewritten = true;
        } else {
            move(*mdxFile, mdxTarget);
        }
    } else if (oldDbf) {
        // A replacing table without an index must not inherit the tags of the table it replaces.
        removeAll(dir, toBase + ".mdx");  // the replaced table's tags are not the new one's
    }
    if (dbt)
        move(*dbt, dbtTarget);
    else if (oldDbf)
        removeAll(dir, toBase + ".dbt");
    move(*dbf, dbfTarget);
    // Errors are ignored here because the table has already moved completely. A copy of the old
    // index left behind does no harm to it.
    if (indexRewritten && *mdxFile != mdxTarget) {
        std::error_code ec;
        fs::remove(*mdxFile, ec);
    }
}

}  // namespace

void renameTable(const fs::path& dir, std::string_view from, std::string_view to)
{
    moveTable(dir, from, to, false);
}

void replaceTable(const fs::path& dir, std::string_view from, std::string_view to)
{
    moveTable(dir, from, to, true);
}

void deleteTable(const fs::path& dir, std::string_view tableName)
{
    const std::string base = stripDbfExtension(tableName);
    checkNotOpen(dir, base);
    // The .dbf goes last, so an interrupted deletion leaves the table findable by tableExists and
    // the deletion can be repeated. With no .dbf, leftover files are removed without taking a
    // lock.
    const auto dbf = findFile(dir, base + ".dbf");
    std::optional<FileLock> lock;
    if (dbf)
        lock.emplace(*dbf, upperAscii(base));
    removeAll(dir, base + ".mdx");
    removeAll(dir, base + ".dbt");
    removeAll(dir, base + ".dbf");
}

// This is all-or-nothing: on any failure the locks already taken are released and the error is
// rethrown. Missing tables are skipped. So is a .dbf already held in this process or named twice
// in tableNames.
TableLock::TableLock(const fs::path& dir, const std::vector<std::string>& tableNames)
{
    try {
        for (const std::string& name : tableNames) {
            const std::string base = stripDbfExtension(name);
            const std::string upper = upperAscii(base);
            checkNotOpen(dir, base);
            const auto dbf = findFile(dir, base + ".dbf");
            if (!dbf)
                continue;
            const std::string key = canonicalText(*dbf);
            if (heldHere(*dbf) || std::any_of(held_.begin(), held_.end(), [&](const auto& h) { return h.first == key; }))
                continue;
            const int fd = ::open(dbf->c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw Error("No se puede abrir el fichero " + dbf->string() + ": " + systemErrorText(errno));
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                throw Error("La tabla " + upper + " está en uso por otro programa");
            }
            // The descriptor is recorded before the count is raised, so the catch below releases
            // it even if the count update throws.
            held_.emplace_back(key, fd);
            std::lock_guard<std::mutex> g(heldMutex());
            ++held()[key];
        }
    } catch (...) {
        releaseHeld(held_);
        throw;
    }
}

// Releases every lock, each closed descriptor freeing its flock.
TableLock::~TableLock() { releaseHeld(held_); }

void removeTemporaryFiles(const fs::path& dir)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t tmp = name.rfind(".tmp");
        // Names like "A.dbf.tmp42" qualify. The ".tmp" must be preceded by at least five
        // characters and followed by at least one.
        if (tmp == std::string::npos || tmp < 5 || tmp + 4 == name.size())
            continue;
        const std::string ext = upperAscii(name.substr(tmp - 4, 4));
        if (ext != ".DBF" && ext != ".MDX" && ext != ".DBT")
            continue;
        long long pid = 0;
        // At most nine digits are allowed, so pid stays below 1,000,000,000 and cannot overflow.
        bool digits = name.size() - tmp - 4 <= 9;
        for (std::size_t i = tmp + 4; i < name.size() && digits; ++i) {
            digits = name[i] >= '0' && name[i] <= '9';
            pid = pid * 10 + (name[i] - '0');
        }
        std::error_code e2;
        if (!digits || !it->is_regular_file(e2))
            continue;
        // A process that is still running may be writing it.
        if (pid != ::getpid() && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A file still flocked by another holder is left in place.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

// Delegates to TableState, which knows the open tables.
void flushAll() { TableState::flushAllOpen(); }

}  // namespace dbase
