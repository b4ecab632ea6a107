// Small helpers of the engine: names, numbers, system errors in Spanish,
// whole-file writes, mapped buffers and raw reads of the files.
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

// The suffix is dropped in any case only when something precedes it: "clientes.Dbf" gives
// "clientes", while ".DBF" alone stays as it is.
std::string stripDbfExtension(std::string_view tableName)
{
    if (tableName.size() > 4 && upperAscii(tableName.substr(tableName.size() - 4)) == ".DBF")
        tableName.remove_suffix(4);
    return std::string(tableName);
}

std::string dirText(const fs::path& dir)
{
    std::string s = dir.string();
    // Trailing slashes are removed but a lone "/" is kept, since the loop stops at size 1.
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
    // from_chars does not accept a leading '+', so one is skipped here. A '+' with nothing after
    // it is rejected, and so is any trailing text, as in "12abc".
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

// Returns the Spanish phrase followed by the system's own text in parentheses. Codes not listed
// get the generic phrase.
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
    // Only errno-based categories carry numbers that the switch knows. Other categories fall back
    // to their own message.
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
    // tm_year counts years from 1900, so the stored byte is that count modulo 256, followed by the
    // month from 1 to 12 and the day.
    d[0] = char(tm.tm_year & 0xFF);
    d[1] = char(tm.tm_mon + 1);
    d[2] = char(tm.tm_mday);
    return d;
}

std::string temporaryName(const fs::path& file)
{
    // The process id keeps two processes writing the same file from sharing a temporary name.
    return file.string() + ".tmp" + std::to_string(::getpid());
}

void syncDirectory(const fs::path& dir)
{
    // An empty parent path means the current directory. Failure to open or sync the directory is
    // ignored.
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
    // O_TRUNC restarts any temporary file left behind under this same name.
    const int f = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (f < 0)
        throwWriteError(file, errno);
    ::flock(f, LOCK_EX | LOCK_NB);
    // fail closes and removes the temporary file, then throws, so it never returns to the loop.
    auto fail = [&](int err) {
        ::close(f);
        ::unlink(temp.c_str());
        throwWriteError(file, err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // Writes interrupted by a signal are retried, and short writes continue from done.
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += std::size_t(n);
    }
    if (::fsync(f) != 0)
        fail(errno);
    // rename replaces any existing file in one step, so readers see either the old bytes or the
    // new ones.
    if (::rename(temp.c_str(), file.c_str()) != 0)
        fail(errno);
    ::close(f);
    // Syncing the directory makes the rename itself survive a crash.
    syncDirectory(file.parent_path());
}

// One fault per page costs far more than mapping a large buffer's pages in
// one call, above all under virtualisation. Only a hint: where the kernel
// lacks it, the pages fault in as they are written.
void prefault(char* p, std::size_t n)
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    // Buffers under 16 pages are left alone. from is rounded up and to rounded down so only whole
    // pages inside the buffer are touched: with 4096-byte pages, p=0x1010 and n=0x20000 give
    // 0x2000 to 0x21000.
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
    // The capacity is rounded up to whole pages: 5000 becomes 8192 with 4096-byte pages. mremap
    // may move the mapping, so p_ is taken from its result; size_ is not changed here.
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
    // Unmaps the buffer and zeroes everything, leaving it ready for a new reserve.
    if (p_)
        ::munmap(p_, cap_);
    p_ = nullptr;
    size_ = cap_ = 0;
}
std::uint32_t get32(const char* p)
{
    // Little-endian byte order, read byte by byte so alignment does not matter.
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
    // prefault is only a hint for large reads. The loop then reads until n bytes arrive: a return
    // of 0 means end of file, and any error other than EINTR returns false.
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

}  // namespace dbase
