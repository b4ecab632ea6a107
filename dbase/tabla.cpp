// Shared state of an open table: reading the .dbf, writing rows, the memo
// file, tag orders, the registry of open tables and the inter-process lock.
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

// ---- Small helpers -------------------------------------------------------------

std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string stripDbfExtension(std::string_view tableName)
{
    if (tableName.size() > 4 && upperAscii(tableName.substr(tableName.size() - 4)) == ".DBF")
        tableName.remove_suffix(4);
    return std::string(tableName);
}

std::string dirText(const fs::path& dir)
{
    std::string s = dir.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool parseNumber(std::string_view text, double& out)
{
    text = trimBlanks(text);
    if (text.empty()) {
        out = 0.0;
        return true;
    }
    if (text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double v = 0.0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size())
        return false;
    out = v;
    return true;
}

void throwDamaged(const fs::path& file, const std::string& what)
{
    throw Error("El fichero " + file.string() + " está dañado: " + what);
}

void throwWriteError(const fs::path& file, int err)
{
    throw Error("No se puede escribir en el fichero " + file.string() + ": " + systemErrorText(err));
}

std::string systemErrorText(int err)
{
    const char* es = nullptr;
    switch (err) {
    case ENOENT: es = "el fichero o la carpeta no existe"; break;
    case EACCES:
    case EPERM: es = "no hay permiso para hacerlo"; break;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        es = "el disco está lleno";
        break;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: es = "el fichero está en uso por otro programa"; break;
    case EROFS: es = "el disco es de solo lectura"; break;
    case EEXIST: es = "ya existe un fichero con ese nombre"; break;
    case ENOTDIR: es = "una parte de la ruta no es una carpeta"; break;
    case EISDIR: es = "es una carpeta, no un fichero"; break;
    case ENAMETOOLONG: es = "el nombre es demasiado largo"; break;
    case EFBIG: es = "el fichero ha llegado al tamaño máximo"; break;
    case EIO: es = "error de lectura o escritura en el disco"; break;
    case ENOTEMPTY: es = "la carpeta no está vacía"; break;
    case EMFILE:
    case ENFILE: es = "hay demasiados ficheros abiertos"; break;
    case ENOMEM: es = "no hay memoria suficiente"; break;
    case EXDEV: es = "no se puede mover entre discos distintos"; break;
    default: es = "error del sistema"; break;
    }
    return std::string(es) + " (" + std::strerror(err) + ")";
}

std::string systemErrorText(const std::error_code& ec)
{
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return systemErrorText(ec.value());
    return "error del sistema (" + ec.message() + ")";
}

std::string todayHeaderDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::string d(3, '\0');
    d[0] = char(tm.tm_year & 0xFF);
    d[1] = char(tm.tm_mon + 1);
    d[2] = char(tm.tm_mday);
    return d;
}

std::string temporaryName(const fs::path& file)
{
    return file.string() + ".tmp" + std::to_string(::getpid());
}

void syncDirectory(const fs::path& dir)
{
    const int dfd = ::open((dir.empty() ? fs::path(".") : dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void writeWholeFile(const fs::path& file, const std::string& bytes)
{
    // Written whole and synced under a temporary name, then renamed: a crash
    // leaves either no file or the complete one, never a short one. The
    // temporary file stays locked while it is written, so that a clean-up by
    // another process leaves it alone.
    const std::string temp = temporaryName(file);
    const int f = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (f < 0)
        throwWriteError(file, errno);
    ::flock(f, LOCK_EX | LOCK_NB);
    auto fail = [&](int err) {
        ::close(f);
        ::unlink(temp.c_str());
        throwWriteError(file, err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += std::size_t(n);
    }
    if (::fsync(f) != 0)
        fail(errno);
    if (::rename(temp.c_str(), file.c_str()) != 0)
        fail(errno);
    ::close(f);
    syncDirectory(file.parent_path());
}

// One fault per page costs far more than mapping a large buffer's pages in
// one call, above all under virtualisation. Only a hint: where the kernel
// lacks it, the pages fault in as they are written.
void prefault(char* p, std::size_t n)
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    if (n < 16 * page)
        return;
    const std::uintptr_t from = (std::uintptr_t(p) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (std::uintptr_t(p) + n) & ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

void ByteBuffer::reserve(std::size_t cap)
{
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    cap = (cap + page - 1) / page * page;
    void* p = p_ ? ::mremap(p_, cap_, cap, MREMAP_MAYMOVE)
                 : ::mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    p_ = static_cast<char*>(p);
    cap_ = cap;
}

void ByteBuffer::clear()
{
    if (p_)
        ::munmap(p_, cap_);
    p_ = nullptr;
    size_ = cap_ = 0;
}

namespace {

std::uint32_t get32(const char* p)
{
    return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8 |
           std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
}

std::uint16_t get16(const char* p) { return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8); }

void put32(char* p, std::uint32_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char((v >> 24) & 0xFF);
}

// Reads exactly n bytes at off; false when the file is shorter.
bool preadAll(int f, char* out, std::size_t n, std::uint64_t off)
{
    prefault(out, n);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(f, out + done, n - done, off_t(off + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

// Registry of open tables of this process, keyed by canonical .dbf path.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, std::weak_ptr<TableState>>& registry()
{
    static std::map<std::string, std::weak_ptr<TableState>> r;
    return r;
}

std::string canonicalKey(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.string() : c.string();
}

}  // namespace

// ---- Tag order ----------------------------------------------------------------------

void TagState::keyInto(const char* record, char* out) const
{
    if (!plainParts.empty()) {
        for (const auto& [off, width] : plainParts) {
            std::memcpy(out, record + off, std::size_t(width));
            out += width;
        }
        return;
    }
    if (numericOffset >= 0 && info.keyLength == 12 &&
        mdx::plainIntegerKey(std::string_view(record + numericOffset, std::size_t(numericWidth)), out))
        return;
    const std::string k = numericOffset >= 0
                              ? mdx::numericKey(std::string_view(record + numericOffset, std::size_t(numericWidth)))
                              : expr->key(record);
    std::memcpy(out, k.data(), std::min(k.size(), std::size_t(info.keyLength)));
}

// Recognises the expressions whose keys are the record's bytes as they are.
void preparePlainKey(TagState& tag, const std::vector<FieldDef>& fields, const std::vector<int>& offsets,
                     const std::function<int(std::string_view)>& indexOf)
{
    tag.plainParts.clear();
    tag.numericOffset = -1;
    if (!tag.expr)
        return;
    std::string_view e = tag.info.expression;
    std::vector<std::pair<int, int>> parts;
    int total = 0;
    bool plain = true;
    while (plain) {
        const std::size_t plus = e.find('+');
        const std::string_view term = trimBlanks(e.substr(0, plus));
        const int f = indexOf(term);
        if (f < 0) {
            plain = false;
            break;
        }
        const FieldDef& fd = fields[std::size_t(f)];
        if (fd.type == FieldType::Numeric || fd.type == FieldType::Float) {
            if (plus == std::string_view::npos && parts.empty() && tag.info.type == mdx::KeyType::Numeric) {
                tag.numericOffset = offsets[std::size_t(f)];
                tag.numericWidth = fd.width;
            }
            return;
        }
        if (fd.type != FieldType::Character) {
            plain = false;
            break;
        }
        parts.emplace_back(offsets[std::size_t(f)], fd.width);
        total += fd.width;
        if (plus == std::string_view::npos)
            break;
        e.remove_prefix(plus + 1);
    }
    if (plain && total == tag.info.keyLength && tag.info.type == mdx::KeyType::Character)
        tag.plainParts = std::move(parts);
}

int TagState::compareKey(std::uint8_t language, std::string_view key, std::uint32_t r) const
{
    int k = 0;
    if (expr)
        k = mdx::compareKeys(info.type, language, key, keyOf(r));
    return info.descending ? -k : k;
}

int TagState::compare(std::uint8_t language, std::uint32_t a, std::uint32_t b) const
{
    if (a == b)
        return 0;
    if (!expr) {
        const std::uint32_t ra = a <= rank.size() ? rank[a - 1] : 0xFFFFFFFFu;
        const std::uint32_t rb = b <= rank.size() ? rank[b - 1] : 0xFFFFFFFFu;
        if (ra != rb)
            return ra < rb ? -1 : 1;
        return a < b ? -1 : 1;
    }
    int k = mdx::compareKeys(info.type, language, keyOf(a), keyOf(b));
    if (info.descending)
        k = -k;
    if (k != 0)
        return k;
    return a < b ? -1 : 1;
}

// ---- Registry and opening ------------------------------------------------------------

std::shared_ptr<TableState> TableState::findOpen(const fs::path& dir, std::string_view tableName)
{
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

std::shared_ptr<TableState> TableState::acquire(const fs::path& dir, std::string_view tableName, OpenMode mode,
                                                bool forCursor)
{
    const std::string base = stripDbfExtension(tableName);
    const std::string upper = upperAscii(base);
    const auto found = findFile(dir, base + ".dbf");
    if (!found)
        throw Error("No se encuentra la tabla " + upper + " en " + dirText(dir));
    const std::string key = canonicalKey(*found);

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
            if (st->exclusive || (mode == OpenMode::Exclusive && st->cursors > 0))
                throw Error("La tabla " + upper + " está en uso");
        }
        st->upgradeLock(forCursor ? mode : OpenMode::Shared);
        if (!forCursor || mode != OpenMode::ReadOnly)
            st->ensureIndex();  // before anything is written
    } else {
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
    if (ownerPid == ::getpid()) {
        try {
            flush();
            writeCloseMark();
        } catch (...) {
            // A stale index is rebuilt on the next open; nothing better to do here.
        }
        std::lock_guard<std::mutex> guard(registryMutex());
        auto it = registry().find(key);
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
    const Lock need = mode == OpenMode::ReadOnly ? Lock::Shared : Lock::Exclusive;
    if (int(lock) >= int(need))
        return;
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
    fd = ::open(dbfPath.c_str(), O_RDWR | O_CLOEXEC);
    fileWritable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(dbfPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error("No se puede abrir el fichero " + dbfPath.string() + ": " + systemErrorText(errno));
    upgradeLock(mode);

    struct stat sb {};
    if (::fstat(fd, &sb) != 0)
        throw Error("No se puede leer el fichero " + dbfPath.string() + ": " + systemErrorText(errno));
    const std::uint64_t fileSize = std::uint64_t(sb.st_size);
    if (fileSize < 32)
        throwDamaged(dbfPath, "es demasiado corto para ser una tabla");

    char h[32];
    if (!preadAll(fd, h, 32, 0))
        throwDamaged(dbfPath, "no se puede leer la cabecera");
    versionByte = std::uint8_t(h[0]);
    if ((versionByte & 0x07) != 0x03 || versionByte == 0xFB || versionByte == 0xF5 || versionByte == 0x43 ||
        versionByte == 0x63 || versionByte == 0xCB)
        throwDamaged(dbfPath, "su versión (" + std::to_string(versionByte) + ") no es de dBASE III ni IV");
    const std::uint32_t declared = get32(h + 4);
    headerLength = get16(h + 8);
    recordLength = get16(h + 10);
    language = std::uint8_t(h[29]);
    codePage = codePageOf(language);
    if (headerLength < 32 + 32 + 1 || headerLength > fileSize)
        throwDamaged(dbfPath, "la longitud de la cabecera (" + std::to_string(headerLength) + ") no es válida");
    if (recordLength < 2)
        throwDamaged(dbfPath, "la longitud de las filas (" + std::to_string(recordLength) + ") no es válida");

    header.resize(headerLength);
    if (!preadAll(fd, header.data(), headerLength, 0))
        throwDamaged(dbfPath, "no se puede leer la cabecera");

    // Field descriptors up to the 0x0D terminator, which must lie inside the
    // header; only zeros may follow it there. Otherwise the header length
    // contradicts the descriptors and the rows would be read shifted.
    int offset = 1;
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
        std::string fname(d, strnlen(d, 11));
        for (char c : fname)
            if (std::uint8_t(c) < 0x20 || std::uint8_t(c) >= 0x7F)
                throwDamaged(dbfPath, "un campo tiene un nombre no válido");
        if (fname.empty())
            throwDamaged(dbfPath, "un campo no tiene nombre");
        FieldDef f;
        f.name = upperAscii(fname);
        const char type = d[11];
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
        if (f.width < 1)
            throwDamaged(dbfPath, "el campo " + f.name + " tiene anchura 0");
        if (fieldMap.count(f.name))
            throwDamaged(dbfPath, "el campo " + f.name + " está repetido");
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
    diskCount = count;
    data.reset(recordLength, count, [this](std::uint32_t first, std::uint32_t n, char* out) {
        if (!preadAll(fd, out, std::size_t(n) * recordLength, headerLength + std::uint64_t(first) * recordLength))
            throwDamaged(dbfPath, "no se pueden leer las filas");
    });
    readCloseMark();
    for (std::uint32_t r = 1; r <= count && !trusted; ++r) {
        const char mark = rec(r)[0];
        if (mark == '*')
            ++deletedCount;
        else if (mark != ' ')
            throwDamaged(dbfPath, "la fila " + std::to_string(r) +
                                      " no empieza con una marca de borrado válida; las filas están desplazadas");
        // Opened for reading, checked rows are read again when reached: the
        // check holds one chunk. Otherwise the tags' keys need them next.
        if (mode == OpenMode::ReadOnly && (r == count || data.chunkOf(r) != data.chunkOf(r - 1)))
            data.release(data.chunkOf(r - 1));
    }

    if (hasMemoFields || (versionByte & 0x80))
        openMemo();
    if (mode != OpenMode::ReadOnly)
        ensureIndex();
}

void TableState::ensureIndex()
{
    if (indexLoaded)
        return;
    indexLoaded = true;
    if (header[28] != 0)
        loadIndex();
    if (mdxDirty && readOnlyReason.empty() && lock == Lock::Exclusive && fileWritable)
        writeIndex();
}

void TableState::openMemo()
{
    memo.dbase4 = (versionByte & 0x08) != 0 || versionByte == 0x03;
    const fs::path stem = dbfPath.stem();
    const auto found = findFile(dbfPath.parent_path(), stem.string() + ".dbt");
    if (!found)
        return;  // memo reads then report the missing file
    memo.path = *found;
    memo.fd = ::open(found->c_str(), (fileWritable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (memo.fd < 0)
        memo.fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
    if (memo.fd < 0)
        throw Error("No se puede abrir el fichero " + found->string() + ": " + systemErrorText(errno));
    struct stat sb {};
    ::fstat(memo.fd, &sb);
    memo.size = std::uint64_t(sb.st_size);
    if (memo.dbase4) {
        char h[22];
        if (memo.size < 22 || !preadAll(memo.fd, h, 22, 0))
            throwDamaged(memo.path, "la cabecera es demasiado corta");
        std::uint32_t bs = get16(h + 20);
        if (bs == 0)
            bs = 512;
        if (bs < 64)
            throwDamaged(memo.path, "el tamaño de bloque (" + std::to_string(bs) + ") no es válido");
        memo.blockSize = bs;
    } else {
        memo.blockSize = 512;
    }
}

std::vector<mdx::KeyField> TableState::keyFields() const
{
    std::vector<mdx::KeyField> out;
    out.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        out.push_back({fields[i].name, char(fields[i].type), offsets[i], fields[i].width, fields[i].decimals});
    return out;
}

void TableState::computeKeys(TagState& tag)
{
    const std::size_t len = std::size_t(tag.info.keyLength);
    preparePlainKey(tag, fields, offsets, [this](std::string_view n) { return fieldIndex(n); });
    tag.keys.resize(std::size_t(count) * len);
    for (std::uint32_t r = 1; r <= count; ++r)
        tag.keyInto(rec(r), tag.keys.data() + std::size_t(r - 1) * len);
}

void TableState::loadIndex()
{
    const auto found = findFile(dbfPath.parent_path(), dbfPath.stem().string() + ".mdx");
    if (!found)
        return;  // the tags are unknown without the file: open without them
    mdxPath = *found;
    // One read of the whole file, then the index module parses it.
    ByteBuffer bytes;
    {
        const int f = ::open(mdxPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (f < 0) {
            readOnlyReason = "La tabla " + name + " no se puede modificar: no se puede abrir el índice " +
                             mdxPath.string() + ": " + systemErrorText(errno);
            return;
        }
        struct stat sb {};
        const bool ok = ::fstat(f, &sb) == 0 && sb.st_size >= 0 &&
                        (bytes.resize(std::size_t(sb.st_size)), preadAll(f, bytes.data(), bytes.size(), 0));
        ::close(f);
        if (!ok) {
            readOnlyReason = "La tabla " + name + " no se puede modificar: no se puede leer el índice " +
                             mdxPath.string();
            return;
        }
    }
    mdx::MdxRead file;
    try {
        file = mdx::parseMdxFlat(std::string_view(bytes.data(), bytes.size()), mdxPath.string(), count);
    } catch (const Error& e) {
        // The rows can still be read; without knowing the tags nothing may be
        // written, or the index would no longer match them.
        readOnlyReason = "La tabla " + name + " no se puede modificar: " + e.what();
        return;
    }
    if (file.language != 0 && file.language != language)
        mdxDirty = true;
    const auto kf = keyFields();
    // Every tag's own keys in one pass over the rows: each row is brought from
    // memory once, not once per tag.
    std::vector<TagState> read(file.tags.size());
    std::vector<TagState*> computed;
    for (std::size_t i = 0; i < file.tags.size(); ++i) {
        TagState& tag = read[i];
        tag.info = file.tags[i].info;
        tag.expr = mdx::KeyExpression::parse(tag.info.expression, kf, language);
        if (!tag.expr)
            continue;
        tag.info.type = tag.expr->type();
        tag.info.keyLength = tag.expr->keyLength();
        preparePlainKey(tag, fields, offsets, [this](std::string_view n) { return fieldIndex(n); });
        tag.keys.resize(std::size_t(count) * std::size_t(tag.info.keyLength));
        computed.push_back(&tag);
    }
    if (trusted && trustIndex(file, std::string_view(bytes.data(), bytes.size()), read)) {
        for (TagState& tag : read)
            tags.push_back(std::move(tag));
        return;
    }
    for (std::uint32_t r = 1; r <= count && !computed.empty(); ++r) {
        const char* row = rec(r);
        for (TagState* tag : computed)
            tag->keyInto(row, tag->keys.data() + std::size_t(r - 1) * std::size_t(tag->info.keyLength));
    }
    for (std::size_t ti = 0; ti < file.tags.size(); ++ti) {
        mdx::TagRead& t = file.tags[ti];
        TagState& tag = read[ti];
        if (!tag.expr) {
            if (readOnlyReason.empty())
                readOnlyReason = "La tabla " + name + " no se puede modificar: la expresión «" + t.info.expression +
                                 "» de su etiqueta " + t.info.name + " no la sabe mantener este programa";
            // Its order is the one in the file, for reading.
            tag.rank.assign(count, 0xFFFFFFFFu);
            for (std::uint32_t r : t.records)
                if (r >= 1 && r <= count && tag.rank[r - 1] == 0xFFFFFFFFu) {
                    tag.rank[r - 1] = std::uint32_t(tag.order.size());
                    tag.order.push_back(r);
                }
            tag.stale = true;  // records missing from the file's tree go last
            tags.push_back(std::move(tag));
            continue;
        }
        bool matches = tag.expr->type() == t.info.type && tag.expr->keyLength() == t.info.keyLength;
        const std::size_t len = std::size_t(tag.info.keyLength);
        // Where neighbouring file keys compare equal (their own keys then too):
        // such runs are put in record order below.
        std::vector<std::size_t> equalAfter;
        if (matches && t.records.size() == count && t.keyOffsets.size() == count) {
            std::vector<bool> seen(std::size_t(count) + 1, false);
            auto fileKey = [&](std::size_t i) {
                const std::size_t at = t.keyOffsets[i];
                return at + len <= bytes.size() ? std::string_view(bytes.data() + at, len) : std::string_view();
            };
            for (std::size_t i = 0; i < t.records.size() && matches; ++i) {
                const std::uint32_t r = t.records[i];
                const std::string_view key = fileKey(i);
                if (r < 1 || r > count || seen[r] || key.size() != len) {
                    matches = false;
                    break;
                }
                seen[r] = true;
                const std::string_view mine = tag.keyOf(r);
                if (tag.info.type == mdx::KeyType::Character ? mine != key
                                                             : mdx::compareKeys(tag.info.type, language, mine, key) != 0)
                    matches = false;
                else if (i > 0) {
                    int k = mdx::compareKeys(tag.info.type, language, fileKey(i - 1), key);
                    if (tag.info.descending)
                        k = -k;
                    if (k > 0)
                        matches = false;
                    else if (k == 0)
                        equalAfter.push_back(i - 1);
                }
            }
        } else {
            matches = false;
        }
        if (matches) {
            // The file's order, with equal keys put in record order. Own keys
            // compare as the file's do: for character keys they are the same
            // bytes, for the others they compared equal to them.
            std::vector<std::uint32_t>& order = t.records;
            std::size_t e = 0;
            while (e < equalAfter.size()) {
                const std::size_t i = equalAfter[e];
                std::size_t j = i + 1;
                while (e < equalAfter.size() && equalAfter[e] == j - 1) {
                    ++j;
                    ++e;
                }
                std::sort(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
            }
            tag.order.assign(order);
            tag.stale = false;
        } else {
            mdxDirty = true;
            tag.stale = true;
        }
        tags.push_back(std::move(tag));
    }
}


void TableState::buildFieldSlots()
{
    std::uint32_t size = 16;
    while (size < fields.size() * 4)
        size *= 2;
    fieldSlots.assign(size, FieldSlot{});
    fieldMask = size - 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint64_t w[2];
        if (!packFieldName(fields[i].name, w))
            continue;
        std::uint32_t at = fieldNameHash(w) & fieldMask;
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
    std::size_t done = 0;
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
    const std::string d = todayHeaderDate();
    std::memcpy(header.data() + 1, d.data(), 3);
    // A production-index flag without its file would stop other programs
    // opening the table once we have changed it: clear it with our first write.
    if (header[28] != 0 && tags.empty() && mdxPath.empty())
        header[28] = 0;
}

void TableState::writeHeaderPrefix()
{
    pwriteAll(fd, dbfPath, header.data(), 32, 0);
    dateWritten = true;
}

void TableState::recordChange(std::uint32_t r)
{
    ++version;
    log.emplace_back(version, r);
    while (log.size() > 512) {
        logStart = log.front().first;
        log.pop_front();
    }
}

void TableState::writePending()
{
    if (count <= diskCount)
        return;
    // The rows over the old end mark, a new end mark, then the count: a crash
    // loses at most these rows.
    std::string& out = appendBuffer;
    out.clear();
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
        dropPending();
        throw;
    }
    diskCount = count;
}

// The rows not written take their leave as in a crash: the table is again
// what its file holds.
void TableState::dropPending()
{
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
        tag.keys.resize(std::size_t(count) * std::size_t(tag.info.keyLength));
        std::vector<std::uint32_t> order = tag.order.toVector();
        order.erase(std::remove_if(order.begin(), order.end(), [&](std::uint32_t r) { return r > count; }),
                    order.end());
        tag.order.assign(order);
    }
    for (std::uint32_t r = count + 1; r <= was; ++r)
        recordChange(r);
}

void TableState::writeRecord(std::uint32_t r, const char* bytes)
{
    ensureIndex();
    checkWritable();
    writePending();
    if (r < 1 || r > count)
        throw Error("La fila " + std::to_string(r) + " de la tabla " + name + " ya no existe");
    clearCloseMark();
    pwriteAll(fd, dbfPath, bytes, recordLength, std::uint64_t(headerLength) + std::uint64_t(r - 1) * recordLength);
    if (!dateWritten) {
        touchDate();
        writeHeaderPrefix();
    }
    for (TagState& tag : tags) {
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
            tag.previousVersion = version + 1;  // the version this change gets
            auto cmp = [&](std::uint32_t a, std::uint32_t b) { return tag.compare(language, a, b) < 0; };
            auto it = std::lower_bound(tag.order.begin(), tag.order.end(), r, cmp);
            const bool found = it != tag.order.end() && *it == r;
            std::memcpy(tag.keys.data() + std::size_t(r - 1) * std::size_t(tag.info.keyLength), k.data(), k.size());
            if (!found) {
                tag.stale = true;
            } else if ((it != tag.order.begin() && !cmp(*(it - 1), r)) ||
                       (it + 1 != tag.order.end() && !cmp(r, *(it + 1)))) {
                // The new key moves the row: take it out and put it back in its place.
                tag.order.erase(it);
                tag.order.insert(std::lower_bound(tag.order.begin(), tag.order.end(), r, cmp), r);
            }
        } else {
            tag.stale = true;
            std::memcpy(tag.keys.data() + std::size_t(r - 1) * std::size_t(tag.info.keyLength), k.data(), k.size());
        }
    }
    std::memcpy(data.at(r - 1), bytes, recordLength);
    recordChange(r);
}

std::uint32_t TableState::appendRecord(const char* bytes)
{
    ensureIndex();
    checkWritable();
    if (count == 0xFFFFFFFEu)
        throw Error("La tabla " + name + " no admite más filas");
    const std::uint32_t r = count + 1;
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
    data.grow(1, true);
    std::memcpy(data.at(r - 1), bytes, recordLength);
    for (TagState& tag : tags) {
        const std::size_t len = std::size_t(tag.info.keyLength);
        tag.keys.resize(tag.keys.size() + len);
        tag.keyInto(bytes, tag.keys.data() + tag.keys.size() - len);
        mdxDirty = true;
        if (!tag.stale && tag.users > 0) {
            auto cmp = [&](std::uint32_t a, std::uint32_t b) { return tag.compare(language, a, b) < 0; };
            tag.order.insert(std::lower_bound(tag.order.begin(), tag.order.end(), r, cmp), r);
        } else {
            tag.stale = true;
        }
    }
    recordChange(r);
    if (batchDepth > 0 && std::uint64_t(count - diskCount) * recordLength >= (std::uint64_t(1) << 20))
        writePending();
    return r;
}

void TableState::markDeleted(std::uint32_t r)
{
    ensureIndex();
    checkWritable();
    writePending();
    if (r < 1 || r > count)
        return;
    const char mark = '*';
    clearCloseMark();
    pwriteAll(fd, dbfPath, &mark, 1, std::uint64_t(headerLength) + std::uint64_t(r - 1) * recordLength);
    if (!dateWritten) {
        touchDate();
        writeHeaderPrefix();
    }
    if (data.at(r - 1)[0] != mark)
        ++deletedCount;
    data.at(r - 1)[0] = mark;
    recordChange(r);
}

void TableState::emptyAll()
{
    ensureIndex();
    checkWritable();
    clearCloseMark();
    touchDate();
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
        tag.order.clear();
        tag.rank.clear();
        tag.stale = false;
    }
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

// ---- Memo file --------------------------------------------------------------------------

std::string TableState::readMemo(std::string_view pointerField) const
{
    const std::string_view p = trimBlanks(pointerField);
    if (p.empty())
        return {};
    std::uint64_t block = 0;
    for (char c : p) {
        if (c < '0' || c > '9')
            throwDamaged(dbfPath, "un puntero de memo no es un número («" + std::string(p) + "»)");
        block = block * 10 + std::uint64_t(c - '0');
    }
    if (block == 0)
        return {};
    if (memo.fd < 0)
        throw Error("No se encuentra el fichero de memos de la tabla " + name);
    const std::uint64_t off = block * memo.blockSize;
    if (off >= memo.size)
        throwDamaged(memo.path, "el memo del bloque " + std::to_string(block) + " está fuera del fichero");
    if (memo.dbase4) {
        char h[8];
        if (off + 8 <= memo.size && preadAll(memo.fd, h, 8, off) && std::uint8_t(h[0]) == 0xFF &&
            std::uint8_t(h[1]) == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
            const std::uint32_t len = get32(h + 4);
            if (len < 8 || off + len > memo.size)
                throwDamaged(memo.path, "el memo del bloque " + std::to_string(block) + " tiene una longitud no válida");
            std::string text(len - 8, '\0');
            if (!preadAll(memo.fd, text.data(), text.size(), off + 8))
                throwDamaged(memo.path, "no se puede leer el memo del bloque " + std::to_string(block));
            return text;
        }
    }
    // dBASE III memo: text up to the first 0x1A.
    std::string text;
    std::uint64_t at = off;
    char buf[512];
    while (at < memo.size) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(sizeof buf, memo.size - at));
        if (!preadAll(memo.fd, buf, n, at))
            break;
        const char* end = static_cast<const char*>(std::memchr(buf, 0x1A, n));
        if (end) {
            text.append(buf, std::size_t(end - buf));
            return text;
        }
        text.append(buf, n);
        at += n;
    }
    return text;
}

std::string TableState::writeMemo(std::string_view bytes, std::string_view oldPointerField)
{
    if (bytes.empty())
        return std::string(10, ' ');
    if (memo.fd < 0)
        throw Error("No se encuentra el fichero de memos de la tabla " + name);
    if (!memo.dbase4)
        throw Error("La tabla " + name + " guarda sus memos en el formato de dBASE III, que este programa no modifica");
    if (bytes.size() > 0x7FFFFFF0u)
        throw Error("El memo es demasiado largo para la tabla " + name);
    const std::uint64_t bs = memo.blockSize;
    const std::uint64_t total = 8 + bytes.size();
    const std::uint64_t need = (total + bs - 1) / bs;
    std::string out(std::size_t(need * bs), '\0');
    out[0] = char(0xFF);
    out[1] = char(0xFF);
    out[2] = 0x08;
    out[3] = 0x00;
    put32(out.data() + 4, std::uint32_t(total));
    std::memcpy(out.data() + 8, bytes.data(), bytes.size());

    // A replacement that fits in the old memo's blocks goes in place.
    std::uint64_t oldBlock = 0;
    const std::string_view op = trimBlanks(oldPointerField);
    bool digits = !op.empty() && op.size() <= 10;
    for (char c : op)
        if (c < '0' || c > '9')
            digits = false;
    if (digits)
        for (char c : op)
            oldBlock = oldBlock * 10 + std::uint64_t(c - '0');
    if (oldBlock > 0 && (oldBlock + 1) * bs <= memo.size) {
        char h[8];
        if (preadAll(memo.fd, h, 8, oldBlock * bs) && std::uint8_t(h[0]) == 0xFF && std::uint8_t(h[1]) == 0xFF &&
            h[2] == 0x08 && h[3] == 0x00) {
            const std::uint64_t oldBlocks = (std::uint64_t(get32(h + 4)) + bs - 1) / bs;
            if (need <= oldBlocks && (oldBlock + need) * bs <= memo.size) {
                pwriteAll(memo.fd, memo.path, out.data(), out.size(), oldBlock * bs);
                return oldPointerField.size() == 10 ? std::string(oldPointerField) : std::string(10, ' ');
            }
        }
    }

    // Otherwise at the end of the free chain, which is also the end of the file.
    const std::uint64_t fileBlocks = (memo.size + bs - 1) / bs;
    std::uint64_t linkAt = 0;
    char h[8];
    if (!preadAll(memo.fd, h, 4, 0))
        throwDamaged(memo.path, "no se puede leer la cabecera");
    std::uint64_t next = get32(h);
    for (std::uint64_t steps = 0; next != 0 && next < fileBlocks && steps <= fileBlocks; ++steps) {
        if (!preadAll(memo.fd, h, 8, next * bs))
            break;
        if (std::uint8_t(h[0]) == 0xFF && std::uint8_t(h[1]) == 0xFF)
            break;  // a memo in use, not a free area: the chain is broken here
        linkAt = next * bs;
        next = get32(h);
    }
    const std::uint64_t at = std::max(next, fileBlocks);
    if (at + need > 0xFFFFFFFFu)
        throw Error("El fichero de memos " + memo.path.string() + " está lleno");
    pwriteAll(memo.fd, memo.path, out.data(), out.size(), at * bs);
    memo.size = std::max(memo.size, (at + need) * bs);
    char link[4];
    put32(link, std::uint32_t(at + need));
    pwriteAll(memo.fd, memo.path, link, 4, linkAt);
    std::string ptr = std::to_string(at);
    return std::string(10 - ptr.size(), ' ') + ptr;
}

// ---- Tags --------------------------------------------------------------------------------

void TableState::ensureSorted(TagState& tag)
{
    if (!tag.stale)
        return;
    if (!tag.expr) {
        // Records the file's tree lacked go after the others, in record order.
        std::vector<std::uint32_t> order;
        order.reserve(count);
        for (std::uint32_t r = 1; r <= count; ++r)
            order.push_back(r);
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return tag.compare(language, a, b) < 0; });
        tag.order.assign(order);
        tag.stale = false;
        return;
    }
    // Sort on keys rewritten so that plain byte order is the tag's order: the
    // first sixteen rewritten bytes, as two big-endian numbers, decide most
    // comparisons; the rest of the key, rewritten as it is compared, then the
    // record number, settle ties.
    const std::size_t len = std::size_t(tag.info.keyLength);
    const char* k = tag.keys.data();
    const std::uint8_t* weights =
        tag.info.type == mdx::KeyType::Character ? mdx::collationWeights(language) : nullptr;
    const bool numeric = tag.info.type == mdx::KeyType::Numeric && len == 12;
    auto rewriteHead = [&](const char* in, std::uint8_t* out) {  // 16 bytes out
        std::memset(out, 0, 16);
        if (numeric) {
            const int digits = std::min((std::uint8_t(in[1]) >> 2) & 0x1F, 20);
            if (digits == 0) {
                out[0] = 1;  // zero
                return;
            }
            const bool negative = (std::uint8_t(in[1]) & 0x80) != 0;
            out[0] = negative ? 0 : 2;
            out[1] = std::uint8_t(negative ? 255 - std::uint8_t(in[0]) : std::uint8_t(in[0]));
            for (int i = 0; i < 10; ++i) {
                std::uint8_t b = std::uint8_t(in[2 + i]);
                if (2 * i >= digits)
                    b = 0;
                else if (2 * i + 1 >= digits)
                    b &= 0xF0;
                out[2 + i] = std::uint8_t(negative ? 255 - b : b);
            }
            return;
        }
        const std::size_t head = std::min<std::size_t>(len, 16);
        for (std::size_t i = 0; i < head; ++i)
            out[i] = weights ? weights[std::uint8_t(in[i])] : std::uint8_t(in[i]);
    };
    // Bytes 16.. of two keys, compared rewritten; equal bytes weigh the same.
    auto compareRest = [&](const char* x, const char* y) {
        std::size_t i = 16;
        for (; i + 8 <= len; i += 8) {
            std::uint64_t u, v;
            std::memcpy(&u, x + i, 8);
            std::memcpy(&v, y + i, 8);
            if (u != v)
                break;
        }
        for (; i < len; ++i) {
            int c = std::uint8_t(x[i]);
            int d = std::uint8_t(y[i]);
            if (weights) {
                c = weights[c];
                d = weights[d];
            }
            if (c != d)
                return c < d ? -1 : 1;
        }
        return 0;
    };
    const bool desc = tag.info.descending;
    struct Item {
        std::uint64_t first, second;
        std::uint32_t record;
    };
    std::vector<Item> items(count);
    for (std::uint32_t r = 1; r <= count; ++r) {
        std::uint8_t head[16];
        rewriteHead(k + std::size_t(r - 1) * len, head);
        std::uint64_t p = 0, q = 0;
        for (int i = 0; i < 8; ++i) {
            p = (p << 8) | head[i];
            q = (q << 8) | head[8 + i];
        }
        items[r - 1] = {desc ? ~p : p, desc ? ~q : q, r};
    }
    const bool rest = !numeric && len > 16;
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        if (rest) {
            int c = compareRest(k + std::size_t(a.record - 1) * len, k + std::size_t(b.record - 1) * len);
            if (desc)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return a.record < b.record;
    });
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].record;
    tag.order.assign(order);
    tag.stale = false;
}

int TableState::tagIndex(std::string_view tagName) const
{
    const std::string wanted = upperAscii(tagName);
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (upperAscii(tags[i].info.name) == wanted)
            return int(i);
    return -1;
}

void TableState::writeIndex()
{
    std::vector<mdx::TagWriteFlat> out;
    std::vector<std::vector<std::uint32_t>> orders(tags.size());
    out.reserve(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        TagState& tag = tags[i];
        ensureSorted(tag);
        mdx::TagWriteFlat w;
        w.info = tag.info;
        if (tag.expr) {
            orders[i] = tag.order.toVector();
            w.keys = tag.keys.data();
            w.order = &orders[i];
        }
        out.push_back(std::move(w));
    }
    if (mdxPath.empty()) {
        const std::string ext = dbfPath.extension().string();
        const bool lower = !ext.empty() && ext[1] == 'd';
        mdxPath = dbfPath.parent_path() / (dbfPath.stem().string() + (lower ? ".mdx" : ".MDX"));
    }
    mdx::writeMdxFlat(mdxPath, upperAscii(dbfPath.stem().string()), language, out);
    mdxDirty = false;
    markOnDisk = false;  // the new file has none
}

void TableState::flush()
{
    if (fd >= 0 && lock == Lock::Exclusive)
        writePending();
    if (mdxDirty && readOnlyReason.empty() && fileWritable && lock == Lock::Exclusive && fd >= 0)
        writeIndex();
}

void TableState::addTag(const TagDef& def)
{
    ensureIndex();
    checkWritable();
    writePending();
    clearCloseMark();
    const std::string tagName = upperAscii(def.name);
    if (tagName.empty() || tagName.size() > 10)
        throw Error("El nombre de etiqueta «" + def.name + "» no es válido para la tabla " + name);
    if (tagIndex(tagName) >= 0)
        throw Error("La tabla " + name + " ya tiene la etiqueta " + tagName);
    if (tags.size() >= 47)
        throw Error("La tabla " + name + " no admite más etiquetas");
    TagState tag;
    tag.expr = mdx::KeyExpression::parse(def.expression, keyFields(), language);
    if (!tag.expr)
        throw Error("La expresión «" + def.expression + "» de la etiqueta " + tagName +
                    " no es válida para la tabla " + name);
    tag.info.name = tagName;
    tag.info.expression = upperAscii(def.expression);
    tag.info.descending = def.descending;
    tag.info.type = tag.expr->type();
    tag.info.keyLength = tag.expr->keyLength();
    computeKeys(tag);
    tags.push_back(std::move(tag));
    try {
        writeIndex();
    } catch (...) {
        tags.pop_back();
        throw;
    }
    // The table now has a production index; mark the indexed field too.
    header[28] = 1;
    const int f = fieldIndex(def.expression);
    if (f >= 0)
        header[32 + std::size_t(f) * 32 + 31] = 1;
    touchDate();
    pwriteAll(fd, dbfPath, header.data(), header.size(), 0);
    dateWritten = true;
}

// ---- Checking a table made by another program -----------------------------------

void checkTable(const fs::path& dir, std::string_view tableName)
{
    auto t = TableState::acquire(dir, tableName, OpenMode::ReadOnly, true);
    struct Release {
        TableState& t;
        ~Release() { --t.cursors; }
    } release{*t};
    const std::string file = t->dbfPath.filename().string();
    auto damaged = [&](const std::string& what) {
        throw Error("La tabla " + file + " de " + dirText(t->dbfPath.parent_path()) + " está dañada: " + what);
    };
    if (t->declaredCount > t->count)
        damaged("el fichero acaba antes de su último registro (la cabecera dice " +
                std::to_string(t->declaredCount) + " filas y solo hay " + std::to_string(t->count) + " completas)");
    for (std::uint32_t r = 1; r <= t->count; ++r) {
        const char* row = t->rec(r);
        for (std::size_t f = 0; f < t->fields.size(); ++f) {
            const FieldDef& fd = t->fields[f];
            const std::string_view v = t->raw(row, int(f));
            auto bad = [&](const std::string& what) {
                damaged("el campo " + fd.name + " de la fila " + std::to_string(r) + " " + what);
            };
            switch (fd.type) {
            case FieldType::Character: break;
            case FieldType::Numeric:
            case FieldType::Float: {
                double x = 0;
                if (!parseNumber(v, x))
                    bad("no es un número («" + std::string(trimBlanks(v)) + "»)");
                break;
            }
            case FieldType::Date: {
                const std::string_view d = trimBlanks(v);
                bool ok = d.empty() || d.size() == 8;
                for (char c : d)
                    ok = ok && c >= '0' && c <= '9';
                if (!ok)
                    bad("no es una fecha («" + std::string(d) + "»)");
                break;
            }
            case FieldType::Logical:
                if (std::string_view(" ?TtFfYyNn").find(v[0]) == std::string_view::npos)
                    bad("no es un valor lógico («" + std::string(1, v[0]) + "»)");
                break;
            case FieldType::Memo: {
                const std::string_view p = trimBlanks(v);
                std::uint64_t block = 0;
                for (char c : p) {
                    if (c < '0' || c > '9')
                        bad("no es una referencia de memo («" + std::string(p) + "»)");
                    block = block * 10 + std::uint64_t(c - '0');
                }
                if (block == 0)
                    break;
                if (t->memo.fd < 0)
                    bad("apunta a un memo y falta el fichero de memos");
                const std::uint64_t off = block * t->memo.blockSize;
                if (off >= t->memo.size)
                    bad("apunta al bloque " + std::to_string(block) + ", fuera del fichero de memos");
                char h[8];
                if (t->memo.dbase4 && off + 8 <= t->memo.size && preadAll(t->memo.fd, h, 8, off) &&
                    std::uint8_t(h[0]) == 0xFF && std::uint8_t(h[1]) == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
                    const std::uint32_t len = get32(h + 4);
                    if (len < 8 || off + len > t->memo.size)
                        bad("apunta a un memo de " + std::to_string(len) +
                            " bytes que no cabe en el fichero de memos");
                }
                break;
            }
            }
        }
    }
}

}  // namespace dbase
