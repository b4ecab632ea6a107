// Shared state of an open table: the registry of open tables, the lock
// against other processes, opening the .dbf and writing its rows.
#include "dbase/tabla.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace dbase {

namespace fs = std::filesystem;

namespace {

// Registry of open tables of this process, keyed by canonical .dbf path.
std::mutex& registryMutex()
{
    // A function-local static is built on first call, and C++ makes that initialisation
    // thread-safe; the registry below uses the same pattern.
    static std::mutex m;
    return m;
}

// Entries are weak, so the registry never keeps a table open by itself; a state's destructor
// removes its entry once it has expired.
std::map<std::string, std::weak_ptr<TableState>>& registry()
{
    static std::map<std::string, std::weak_ptr<TableState>> r;
    return r;
}

// weakly_canonical resolves the parts of the path that exist, so two spellings of one file share a
// key; on error the path is used as given.
std::string canonicalKey(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.string() : c.string();
}

}  // namespace

// ---- Registry and opening ------------------------------------------------------------

std::shared_ptr<TableState> TableState::findOpen(const fs::path& dir, std::string_view tableName)
{
    // Only looks the table up and never opens it: returns null when the file is absent, when
    // nothing is registered, when the state has expired, or when it belongs to another process.
    const std::string base = stripDbfExtension(tableName);
    const auto found = findFile(dir, base + ".dbf");
    if (!found)
        return nullptr;
    const std::string key = canonicalKey(*found);
    std::lock_guard<std::mutex> guard(registryMutex());
    auto it = registry().find(key);
    if (it == registry().end())
        return nullptr;
    auto st = it->second.lock();
    if (!st || st->ownerPid != ::getpid())
        return nullptr;
    return st;
}

// Cursor opens use their own mode and count towards cursors; any other use asks for Shared and
// skips the in-use checks.
std::shared_ptr<TableState> TableState::acquire(const fs::path& dir, std::string_view tableName, OpenMode mode,
                                                bool forCursor)
{
    const std::string base = stripDbfExtension(tableName);
    const std::string upper = upperAscii(base);
    const auto found = findFile(dir, base + ".dbf");
    if (!found)
        throw Error("No se encuentra la tabla " + upper + " en " + dirText(dir));
    const std::string key = canonicalKey(*found);

    // The registry mutex is held only for the lookup, so load, which reads the whole file, runs
    // without it.
    std::shared_ptr<TableState> st;
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        auto it = registry().find(key);
        if (it != registry().end()) {
            st = it->second.lock();
            if (st && st->ownerPid != ::getpid())
                st.reset();  // inherited across fork: that state belongs to the parent
        }
    }
    if (st) {
        if (forCursor) {
            // An exclusive cursor shuts out every other cursor, and an exclusive request fails
            // while any cursor is open; other processes are kept out by the file lock.
            if (st->exclusive || (mode == OpenMode::Exclusive && st->cursors > 0))
                throw Error("La tabla " + upper + " está en uso");
        }
        // Only ReadOnly maps to a shared file lock; Shared and Exclusive both need the exclusive
        // one, so a table that may be written is locked against other processes.
        st->upgradeLock(forCursor ? mode : OpenMode::Shared);
        if (!forCursor || mode != OpenMode::ReadOnly)
            st->ensureTagsForWriting();  // before anything is written
    } else {
        // A new state is loaded before it is registered, so a load that throws leaves no entry
        // behind.
        st = std::make_shared<TableState>();
        st->dir = dir;
        st->dbfPath = *found;
        st->key = key;
        st->name = upper;
        st->ownerPid = ::getpid();
        st->load(forCursor ? mode : OpenMode::Shared);
        std::lock_guard<std::mutex> guard(registryMutex());
        registry()[key] = st;
    }
    if (forCursor) {
        ++st->cursors;
        if (mode == OpenMode::Exclusive)
            st->exclusive = true;
    }
    return st;
}

void TableState::flushAllOpen()
{
    // Strong pointers are collected under the mutex and flushed after it is released, so the
    // writes in flush never hold the registry and no state can die mid-flush.
    std::vector<std::shared_ptr<TableState>> open;
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        for (auto& [k, w] : registry())
            if (auto st = w.lock(); st && st->ownerPid == ::getpid())
                open.push_back(st);
    }
    for (auto& st : open)
        st->flush();
}

TableState::~TableState()
{
    // A child that inherited this state across fork only closes its descriptors; flushing and the
    // close mark are left to the owning process.
    if (ownerPid == ::getpid()) {
        try {
            flush();
            writeCloseMark();
        } catch (...) {
            // A stale index is rebuilt on the next open; nothing better to do here.
        }
        std::lock_guard<std::mutex> guard(registryMutex());
        auto it = registry().find(key);
        // The expired test keeps a newer live state registered under the same key from being
        // removed.
        if (it != registry().end() && it->second.expired())
            registry().erase(it);
    }
    if (memo.fd >= 0)
        ::close(memo.fd);
    if (fd >= 0)
        ::close(fd);  // releases the lock
}

void TableState::upgradeLock(OpenMode mode)
{
    // Lock values are ordered, so a held lock at least as strong as the need returns early and the
    // lock is never downgraded.
    const Lock need = mode == OpenMode::ReadOnly ? Lock::Shared : Lock::Exclusive;
    if (int(lock) >= int(need))
        return;
    // LOCK_NB makes a table held by another program fail at once rather than wait.
    if (::flock(fd, (need == Lock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // A failed conversion may have dropped the lock we had: take it back.
        if (lock == Lock::Shared)
            ::flock(fd, LOCK_SH | LOCK_NB);
        throw Error("La tabla " + name + " está en uso por otro programa");
    }
    lock = need;
}

void TableState::load(OpenMode mode)
{
    // Opened read-write when possible; on a permission or read-only-filesystem error it falls back
    // to read-only, and fileWritable records which one succeeded.
    fd = ::open(dbfPath.c_str(), O_RDWR | O_CLOEXEC);
    fileWritable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(dbfPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error("No se puede abrir el fichero " + dbfPath.string() + ": " + systemErrorText(errno));
    // The lock is taken before any byte is read, so the header and rows come from a file that no
    // other writer is changing.
    upgradeLock(mode);

    struct stat sb {};
    if (::fstat(fd, &sb) != 0)
        throw Error("No se puede leer el fichero " + dbfPath.string() + ": " + systemErrorText(errno));
    const std::uint64_t fileSize = std::uint64_t(sb.st_size);
    // Less than the 32-byte fixed header cannot be a table.
    if (fileSize < 32)
        throwDamaged(dbfPath, "es demasiado corto para ser una tabla");

    char h[32];
    if (!preadAll(fd, h, 32, 0))
        throwDamaged(dbfPath, "no se puede leer la cabecera");
    versionByte = std::uint8_t(h[0]);
    // The low three bits must be 3; a handful of specific bytes that also pass that test are still
    // refused.
    if ((versionByte & 0x07) != 0x03 || versionByte == 0xFB || versionByte == 0xF5 || versionByte == 0x43 ||
        versionByte == 0x63 || versionByte == 0xCB)
        throwDamaged(dbfPath, "su versión (" + std::to_string(versionByte) + ") no es de dBASE III ni IV");
    // Fixed header fields: row count at 4, header length at 8, row length at 10, language byte at
    // 29.
    const std::uint32_t declared = get32(h + 4);
    headerLength = get16(h + 8);
    recordLength = get16(h + 10);
    language = std::uint8_t(h[29]);
    codePage = codePageOf(language);
    // The minimum of 65 is the 32-byte header, one 32-byte field descriptor and the terminator
    // byte.
    if (headerLength < 32 + 32 + 1 || headerLength > fileSize)
        throwDamaged(dbfPath, "la longitud de la cabecera (" + std::to_string(headerLength) + ") no es válida");
    // A row needs at least its deletion mark and one byte of field data.
    if (recordLength < 2)
        throwDamaged(dbfPath, "la longitud de las filas (" + std::to_string(recordLength) + ") no es válida");

    header.resize(headerLength);
    if (!preadAll(fd, header.data(), headerLength, 0))
        throwDamaged(dbfPath, "no se puede leer la cabecera");

    // Field descriptors up to the 0x0D terminator, which must lie inside the
    // header; only zeros may follow it there. Otherwise the header length
    // contradicts the descriptors and the rows would be read shifted.
    int offset = 1;
    // The terminator is looked for only at 32-byte steps. For example, with header length 97 and
    // two fields, the descriptors sit at 32 and 64 and byte 96 must be 0x0D; if it is not, the
    // scan reaches 128 and throws.
    std::uint32_t terminator = 32;
    while (terminator < headerLength && header[terminator] != '\r')
        terminator += 32;
    if (terminator >= headerLength)
        throwDamaged(dbfPath, "la longitud de la cabecera (" + std::to_string(headerLength) +
                                  ") no llega al final de la lista de campos");
    for (std::uint32_t at = terminator + 1; at < headerLength; ++at)
        if (header[at] != '\0')
            throwDamaged(dbfPath, "la longitud de la cabecera (" + std::to_string(headerLength) +
                                      ") va más allá del final de la lista de campos");
    for (std::uint32_t at = 32; at < headerLength && header[at] != '\r'; at += 32) {
        if (at + 32 > headerLength)
            throwDamaged(dbfPath, "la lista de campos no termina");
        const char* d = header.data() + at;
        // A name fills up to 11 bytes, NUL-ended when shorter, and only printable ASCII is
        // accepted.
        std::string fname(d, strnlen(d, 11));
        for (char c : fname)
            if (std::uint8_t(c) < 0x20 || std::uint8_t(c) >= 0x7F)
                throwDamaged(dbfPath, "un campo tiene un nombre no válido");
        if (fname.empty())
            throwDamaged(dbfPath, "un campo no tiene nombre");
        FieldDef f;
        f.name = upperAscii(fname);
        const char type = d[11];
        // Descriptor layout: type at byte 11, width at 16, decimals at 17.
        f.width = std::uint8_t(d[16]);
        f.decimals = std::uint8_t(d[17]);
        switch (type) {
        case 'C':
            f.type = FieldType::Character;
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            f.type = type == 'N' ? FieldType::Numeric : FieldType::Float;
            // Numbers are at most 32 wide, and decimals must be smaller than the width: width 5
            // with 2 decimals passes, width 5 with 5 fails. Width 0 is caught after the switch.
            if (f.width > 32 || (f.decimals > 0 && f.decimals >= f.width))
                throwDamaged(dbfPath, "el campo " + f.name + " tiene una anchura no válida");
            break;
        case 'L':
            f.type = FieldType::Logical;
            f.decimals = 0;
            if (f.width != 1)
                throwDamaged(dbfPath, "el campo " + f.name + " tiene una anchura no válida");
            break;
        case 'M':
            f.type = FieldType::Memo;
            f.decimals = 0;
            if (f.width != 10)
                throwDamaged(dbfPath, "el campo " + f.name + " tiene una anchura no válida");
            hasMemoFields = true;
            break;
        case 'D':
            f.type = FieldType::Date;
            f.decimals = 0;
            if (f.width != 8)
                throwDamaged(dbfPath, "el campo " + f.name + " tiene una anchura no válida");
            break;
        default:
            throwDamaged(dbfPath, "el campo " + f.name + " es de un tipo desconocido");
        }
        // Only C, N and F can reach this with width 0, because the other types have fixed widths.
        if (f.width < 1)
            throwDamaged(dbfPath, "el campo " + f.name + " tiene anchura 0");
        // Names are compared after upper-casing, so "abc" and "ABC" count as a repeat.
        if (fieldMap.count(f.name))
            throwDamaged(dbfPath, "el campo " + f.name + " está repetido");
        // Offsets start at 1, after the deletion mark: fields C10 and N5 get offsets 1 and 11, and
        // the sum 16 must equal the header's row length.
        fieldMap.emplace(f.name, int(fields.size()));
        offsets.push_back(offset);
        offset += f.width;
        fields.push_back(std::move(f));
    }
    if (fields.empty())
        throwDamaged(dbfPath, "no tiene campos");
    if (std::uint32_t(offset) != recordLength)
        throwDamaged(dbfPath, "la longitud de las filas (" + std::to_string(recordLength) +
                                  ") no es la suma de sus campos (" + std::to_string(offset) + ")");
    // A blank row is all spaces, its mark included, which means not deleted.
    blankRecord.assign(recordLength, ' ');
    buildFieldSlots();

    // Rows: a truncated last row leaves the whole rows, read-only.
    const std::uint64_t room = (fileSize - headerLength) / recordLength;
    count = declared;
    declaredCount = declared;
    if (std::uint64_t(declared) > room) {
        count = std::uint32_t(room);
        readOnlyReason = "El fichero " + dbfPath.string() + " está dañado: declara " + std::to_string(declared) +
                         " filas y solo tiene " + std::to_string(count) + " completas; se abre solo para lectura";
    }
    // diskCount is the number of rows on disk; any count above it means appended rows still held
    // only in memory.
    diskCount = count;
    // The loader reads n rows from zero-based row first, with the file offset computed in 64 bits;
    // a short read reports the table as damaged.
    data.reset(recordLength, count, [this](std::uint32_t first, std::uint32_t n, char* out) {
        if (!preadAll(fd, out, std::size_t(n) * recordLength, headerLength + std::uint64_t(first) * recordLength))
            throwDamaged(dbfPath, "no se pueden leer las filas");
    });
    readCloseMark();
    // With trusted set, the scan and the deleted count it builds are skipped. Otherwise each mark
    // must be a space or '*', and anything else means the header length is off.
    for (std::uint32_t r = 1; r <= count && !trusted; ++r) {
        const char mark = rec(r)[0];
        if (mark == '*')
            ++deletedCount;
        else if (mark != ' ')
            throwDamaged(dbfPath, "la fila " + std::to_string(r) +
                                      " no empieza con una marca de borrado válida; las filas están desplazadas");
        // Opened for reading, checked rows are read again when reached: the
        // check holds one chunk, whose memory the next one reuses. Keeping
        // them costs more than the second read from the system's cache (a
        // page fault for every 4 KB, and rows read back from memory rather
        // than from a chunk still in the processor's cache). Otherwise the
        // tags' keys need them next.
        if (mode == OpenMode::ReadOnly && (r == count || data.chunkOf(r) != data.chunkOf(r - 1)))
            data.release(data.chunkOf(r - 1));
    }

    // The memo file is opened when a memo field exists or the version byte has its high bit set.
    if (hasMemoFields || (versionByte & 0x80))
        openMemo();
    // Any mode that may write loads every tag now, as acquire does for a state already open.
    if (mode != OpenMode::ReadOnly)
        ensureTagsForWriting();
}

void TableState::ensureTagsForWriting()
{
    ensureIndex();
    // The first write needs every tag: read now rather than in that write.
    for (TagState& tag : tags)
        loadTag(tag);
}

void TableState::ensureIndex()
{
    if (indexLoaded)
        return;
    // The flag is set before loading, so a second call, or one after loadIndex has thrown, does
    // nothing.
    indexLoaded = true;
    // Byte 28 is the header's production-index flag; when it is 0 no index is read.
    if (header[28] != 0)
        loadIndex();
    // An index found out of date is rewritten only when this process can and may write: no damage,
    // an exclusive lock and a writable file.
    if (mdxDirty && readOnlyReason.empty() && lock == Lock::Exclusive && fileWritable)
        writeIndex();
}

void TableState::buildFieldSlots()
{
    // The table size is a power of two, at least 16 and at least four times the field count, so it
    // is never more than a quarter full. For example, 10 fields give 16 → 32 → 64 slots, with mask
    // 63.
    std::uint32_t size = 16;
    while (size < fields.size() * 4)
        size *= 2;
    fieldSlots.assign(size, FieldSlot{});
    fieldMask = size - 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint64_t w[2];
        // Names that packFieldName cannot pack get no slot.
        if (!packFieldName(fields[i].name, w))
            continue;
        std::uint32_t at = fieldNameHash(w) & fieldMask;
        // Linear probing: a slot with a negative index is free, and the mask wraps past the end.
        while (fieldSlots[at].index >= 0)
            at = (at + 1) & fieldMask;
        fieldSlots[at].name[0] = w[0];
        fieldSlots[at].name[1] = w[1];
        fieldSlots[at].index = int(i);
    }
}

void TableState::throwMissingField(std::string_view fieldName) const
{
    throw Error("La tabla " + name + " no tiene el campo " + upperAscii(fieldName));
}

void TableState::checkWritable() const
{
    // Damage is reported first, then missing permission, then a lock that is not exclusive.
    if (!readOnlyReason.empty())
        throw Error(readOnlyReason);
    if (!fileWritable)
        throw Error("No se puede escribir en el fichero " + dbfPath.string() + ": no hay permiso de escritura");
    if (lock != Lock::Exclusive)
        throw Error("La tabla " + name + " está abierta solo para lectura");
}

// ---- Writing rows -------------------------------------------------------------------

void TableState::pwriteAll(int file, const fs::path& path, const char* bytes, std::size_t n, std::uint64_t off)
{
    // writtenHere is set before the first byte, so even a failed write counts.
    writtenHere = true;
    std::size_t done = 0;
    // pwrite may write less than asked: the loop continues from where it stopped, retries on EINTR
    // and throws on any other error.
    while (done < n) {
        const ssize_t w = ::pwrite(file, bytes + done, n - done, off_t(off + done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            throwWriteError(path, errno);
        }
        done += std::size_t(w);
    }
}

void TableState::touchDate()
{
    if (dateWritten)
        return;
    // Only the in-memory header gets the three date bytes; writeHeaderPrefix puts them on disk and
    // sets dateWritten, so the date is stamped once per open.
    const std::string d = todayHeaderDate();
    std::memcpy(header.data() + 1, d.data(), 3);
    // A production-index flag without its file would stop other programs
    // opening the table once we have changed it: clear it with our first write.
    if (header[28] != 0 && tags.empty() && mdxPath.empty())
        header[28] = 0;
}

void TableState::writeHeaderPrefix()
{
    // Only the fixed 32 bytes are rewritten, never the field descriptors.
    pwriteAll(fd, dbfPath, header.data(), 32, 0);
    dateWritten = true;
}

void TableState::recordChange(std::uint32_t r)
{
    // Each change gets a new version, and the log keeps the last 512; logStart is then the newest
    // version no longer in the log, so every later change can still be found there.
    ++version;
    log.emplace_back(version, r);
    while (log.size() > 512) {
        logStart = log.front().first;
        log.pop_front();
    }
}

void TableState::writePending()
{
    // Nothing is pending unless rows were appended in a batch.
    if (count <= diskCount)
        return;
    // The rows over the old end mark, a new end mark, then the count: a crash
    // loses at most these rows.
    std::string& out = appendBuffer;
    out.clear();
    // For example, diskCount 100, count 103 and 16-byte rows give 49 bytes written at headerLength
    // + 1600, over the old end byte.
    out.reserve(std::size_t(count - diskCount) * recordLength + 1);
    for (std::uint32_t r = diskCount + 1; r <= count; ++r)
        out.append(rec(r), recordLength);
    out += '\x1A';
    try {
        clearCloseMark();
        pwriteAll(fd, dbfPath, out.data(), out.size(),
                  std::uint64_t(headerLength) + std::uint64_t(diskCount) * recordLength);
        touchDate();
        put32(header.data() + 4, count);
        writeHeaderPrefix();
    } catch (...) {
        // On failure the unwritten rows are discarded from memory and the error goes on to the
        // caller.
        dropPending();
        throw;
    }
    diskCount = count;
}

// The rows not written take their leave as in a crash: the table is again
// what its file holds.
void TableState::dropPending()
{
    // Deleted rows among those dropped are taken off deletedCount before the rows go.
    const std::uint32_t was = count;
    for (std::uint32_t r = diskCount + 1; r <= was; ++r)
        if (deleted(r))
            --deletedCount;
    count = diskCount;
    data.shrink(count);
    put32(header.data() + 4, count);
    for (TagState& tag : tags) {
        if (!tag.expr)
            continue;
        // Keys are trimmed to count rows, and each tag's order loses every row number above count.
        if (tag.keysReady)
            tag.keys.resize(std::size_t(count) * std::size_t(tag.info.keyLength));
        std::vector<std::uint32_t> order = tag.order.toVector();
        order.erase(std::remove_if(order.begin(), order.end(), [&](std::uint32_t r) { return r > count; }),
                    order.end());
        tag.order.assign(order);
    }
    // Each dropped row is logged as a change, so anything holding a version sees it disappear.
    for (std::uint32_t r = count + 1; r <= was; ++r)
        recordChange(r);
}

void TableState::writeRecord(std::uint32_t r, const char* bytes)
{
    // Pending rows are written before the range check, and every tag's keys are built from the
    // rows as they stand before this one changes.
    ensureIndex();
    checkWritable();
    writePending();
    for (TagState& tag : tags)
        if (tag.expr)
            ensureKeys(tag);
    if (r < 1 || r > count)
        throw Error("La fila " + std::to_string(r) + " de la tabla " + name + " ya no existe");
    clearCloseMark();
    pwriteAll(fd, dbfPath, bytes, recordLength, std::uint64_t(headerLength) + std::uint64_t(r - 1) * recordLength);
    if (!dateWritten) {
        touchDate();
        writeHeaderPrefix();
    }
    for (TagState& tag : tags) {
        // The new key is built, space-padded, into appendBuffer and compared with the stored one;
        // a tag whose key did not change is left alone.
        std::string& k = appendBuffer;
        k.assign(std::size_t(tag.info.keyLength), ' ');
        tag.keyInto(bytes, k.data());
        const std::string_view old = tag.keyOf(r);
        if (old == k)
            continue;
        mdxDirty = true;
        if (!tag.stale && tag.users > 0) {
            tag.previousKey.assign(old);
            tag.previousRecord = r;
            // recordChange at the end bumps version, so version + 1 is the number this change will
            // get.
            tag.previousVersion = version + 1;  // the version this change gets
            auto cmp = [&](std::uint32_t a, std::uint32_t b) { return tag.compare(language, a, b) < 0; };
            // lowerBound runs while the stored key is still the old one, so it finds r where it
            // sits now; after the memcpy, cmp uses the new key to test r's neighbours.
            auto it = tag.order.lowerBound(r, cmp);
            const bool found = it != tag.order.end() && *it == r;
            std::memcpy(tag.keys.data() + std::size_t(r - 1) * std::size_t(tag.info.keyLength), k.data(), k.size());
            if (!found) {
                // A row missing from the order leaves the order unusable, so the tag is marked
                // stale rather than repaired.
                tag.stale = true;
            } else if ((it != tag.order.begin() && !cmp(*(it - 1), r)) ||
                       (it + 1 != tag.order.end() && !cmp(r, *(it + 1)))) {
                // The new key moves the row: take it out and put it back in its place.
                tag.order.erase(it);
                // The second lowerBound, made after the erase, places r by its new key.
                tag.order.insert(tag.order.lowerBound(r, cmp), r);
            }
        } else {
            // A stale or unused tag only gets the new key, and marking it stale leaves the
            // ordering for later.
            tag.stale = true;
            std::memcpy(tag.keys.data() + std::size_t(r - 1) * std::size_t(tag.info.keyLength), k.data(), k.size());
        }
    }
    // The cached row is updated last, since the keys above were taken from bytes and not from the
    // cache.
    std::memcpy(data.at(r - 1), bytes, recordLength);
    recordChange(r);
}

std::uint32_t TableState::appendRecord(const char* bytes)
{
    ensureIndex();
    checkWritable();
    for (TagState& tag : tags)
        if (tag.expr)
            ensureKeys(tag);
    // The largest row number is therefore 0xFFFFFFFE.
    if (count == 0xFFFFFFFEu)
        throw Error("La tabla " + name + " no admite más filas");
    const std::uint32_t r = count + 1;
    // Outside a batch each row reaches disk at once; inside one, rows stay in memory until
    // writePending.
    if (batchDepth == 0) {
        writePending();
        // The row over the old end mark, a new end mark, then the count: a
        // crash loses at most this row.
        std::string& out = appendBuffer;
        out.assign(bytes, recordLength);
        out += '\x1A';
        clearCloseMark();
        pwriteAll(fd, dbfPath, out.data(), out.size(),
                  std::uint64_t(headerLength) + std::uint64_t(count) * recordLength);
        touchDate();
        put32(header.data() + 4, r);
        writeHeaderPrefix();
        diskCount = r;
    }

    count = r;
    // The row is in memory before the tags' loop, and each tag's keys grow by one key.
    data.grow(1, true);
    std::memcpy(data.at(r - 1), bytes, recordLength);
    for (TagState& tag : tags) {
        const std::size_t len = std::size_t(tag.info.keyLength);
        tag.keys.resize(tag.keys.size() + len);
        tag.keyInto(bytes, tag.keys.data() + tag.keys.size() - len);
        mdxDirty = true;
        if (!tag.stale && tag.users > 0) {
            auto cmp = [&](std::uint32_t a, std::uint32_t b) { return tag.compare(language, a, b) < 0; };
            // The key is already stored for r, so lowerBound places the new row by it.
            tag.order.insert(tag.order.lowerBound(r, cmp), r);
        } else {
            tag.stale = true;
        }
    }
    recordChange(r);
    // A batch is written out once 1 MiB is pending: with 100-byte rows that happens at 10,486 rows
    // (1,048,600 bytes).
    if (batchDepth > 0 && std::uint64_t(count - diskCount) * recordLength >= (std::uint64_t(1) << 20))
        writePending();
    return r;
}

void TableState::markDeleted(std::uint32_t r)
{
    ensureIndex();
    checkWritable();
    writePending();
    // Unlike writeRecord, a row outside 1..count is ignored rather than reported.
    if (r < 1 || r > count)
        return;
    const char mark = '*';
    char* row = data.at(r - 1);  // read before the file changes: a row read after would already be marked
    clearCloseMark();
    // Only the one mark byte at the row's start is written; the tags' keys are not touched.
    pwriteAll(fd, dbfPath, &mark, 1, std::uint64_t(headerLength) + std::uint64_t(r - 1) * recordLength);
    if (!dateWritten) {
        touchDate();
        writeHeaderPrefix();
    }
    // A row that was already marked does not count twice.
    if (row[0] != mark)
        ++deletedCount;
    row[0] = mark;
    recordChange(r);
}

void TableState::emptyAll()
{
    ensureIndex();
    checkWritable();
    clearCloseMark();
    touchDate();
    // The header goes to 0 rows and one end byte follows it, and the file is cut just after that
    // byte.
    put32(header.data() + 4, 0);
    writeHeaderPrefix();
    const char eof = '\x1A';
    pwriteAll(fd, dbfPath, &eof, 1, headerLength);
    if (::ftruncate(fd, off_t(headerLength) + 1) != 0)
        throwWriteError(dbfPath, errno);
    count = 0;
    diskCount = 0;
    deletedCount = 0;
    data.clear();
    for (TagState& tag : tags) {
        tag.keys.clear();
        tag.keysReady = true;
        tag.order.clear();
        tag.rank.clear();
        tag.stale = false;
    }
    // A dBASE IV memo file keeps its first block with 1 in its first four bytes and is cut to that
    // one block; if the first block cannot be read, zeros stand in for it.
    if (memo.fd >= 0 && memo.dbase4 && fileWritable) {
        std::string block(memo.blockSize, '\0');
        if (!preadAll(memo.fd, block.data(), std::min<std::uint64_t>(memo.blockSize, memo.size), 0))
            block.assign(memo.blockSize, '\0');
        put32(block.data(), 1);
        pwriteAll(memo.fd, memo.path, block.data(), block.size(), 0);
        if (::ftruncate(memo.fd, off_t(memo.blockSize)) != 0)
            throwWriteError(memo.path, errno);
        memo.size = memo.blockSize;
    }
    ++version;
    // resetVersion and logStart both move to the new version and the log is cleared, so no earlier
    // change can be found in the log.
    resetVersion = version;
    logStart = version;
    log.clear();
    mdxDirty = !tags.empty();
    if (mdxDirty)
        writeIndex();
}

void TableState::notify()
{
    // Listeners may add or remove listeners: call a copy.
    const auto copy = listeners;
    for (const auto& l : copy)
        if (l.fn)
            l.fn();
}

// Pending rows are written only under an exclusive lock, and the index only when it has changed
// and the table may be written.
void TableState::flush()
{
    if (fd >= 0 && lock == Lock::Exclusive)
        writePending();
    if (mdxDirty && readOnlyReason.empty() && fileWritable && lock == Lock::Exclusive && fd >= 0)
        writeIndex();
}

}  // namespace dbase
