// The memo file (.dbt): opening it, reading a memo, writing one in place or
// at the end of the free chain.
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

// Looks for a .dbt file with the table's stem beside the table and opens it, trying read-write
// when the table is writable and read-only otherwise or when that fails. It then records the file
// size and the block size that readMemo and writeMemo use to turn block numbers into byte offsets.
void TableState::openMemo()
{
    // The dBASE IV memo layout is assumed when bit 0x08 of the version byte is set or the byte is
    // exactly 0x03; every other version is read as dBASE III.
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
        // The block size is the 16-bit field at header byte 20. A stored 0 is taken as 512, and
        // anything below 64 is rejected as damage.
        std::uint32_t bs = get16(h + 20);
        if (bs == 0)
            bs = 512;
        if (bs < 64)
            throwDamaged(memo.path, "el tamaño de bloque (" + std::to_string(bs) + ") no es válido");
        memo.blockSize = bs;
    } else {
        // dBASE III memo files always use 512-byte blocks here, whatever their header holds.
        memo.blockSize = 512;
    }
}

std::string TableState::readMemo(std::string_view pointerField) const
{
    const std::string_view p = trimBlanks(pointerField);
    if (p.empty())
        return {};
    // The pointer must be all decimal digits once blanks are trimmed. A blank or zero pointer
    // means no memo and gives empty text.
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
    // For example, block 3 with 512-byte blocks starts at byte 1536.
    const std::uint64_t off = block * memo.blockSize;
    if (off >= memo.size)
        throwDamaged(memo.path, "el memo del bloque " + std::to_string(block) + " está fuera del fichero");
    if (memo.dbase4) {
        char h[8];
        // A dBASE IV memo starts with FF FF 08 00 and a 32-bit length that counts those 8 header
        // bytes, so the text is len - 8 bytes. A block without this signature falls through to the
        // dBASE III reading below.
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
    // Reads in 512-byte pieces until a 0x1A byte or the end of the file. A failed read ends the
    // loop and returns the text gathered so far.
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
    // An empty memo writes no blocks and returns a blank 10-character pointer.
    if (bytes.empty())
        return std::string(10, ' ');
    if (memo.fd < 0)
        throw Error("No se encuentra el fichero de memos de la tabla " + name);
    if (!memo.dbase4)
        throw Error("La tabla " + name + " guarda sus memos en el formato de dBASE III, que este programa no modifica");
    if (bytes.size() > 0x7FFFFFF0u)
        throw Error("El memo es demasiado largo para la tabla " + name);
    const std::uint64_t bs = memo.blockSize;
    // For example, 1000 bytes of text in 512-byte blocks gives total 1008 and need 2, so out is
    // 1024 bytes with zero padding.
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
    // The old pointer counts only when it is 1 to 10 digits.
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
            // The old memo's block count is its stored length rounded up to whole blocks. The new
            // memo goes in place only if it needs no more blocks than that and they lie inside the
            // file.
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
    // The header's first 4 bytes hold the first free block. Each free area's first 4 bytes hold
    // the next one, and linkAt keeps the offset of the last link read (0 for the header).
    std::uint64_t next = get32(h);
    // The walk stops past the end of the file, at a block in use, or after fileBlocks + 1 steps,
    // so a chain that loops ends.
    for (std::uint64_t steps = 0; next != 0 && next < fileBlocks && steps <= fileBlocks; ++steps) {
        if (!preadAll(memo.fd, h, 8, next * bs))
            break;
        if (std::uint8_t(h[0]) == 0xFF && std::uint8_t(h[1]) == 0xFF)
            break;  // a memo in use, not a free area: the chain is broken here
        linkAt = next * bs;
        next = get32(h);
    }
    // The new memo never starts before the end of the file.
    const std::uint64_t at = std::max(next, fileBlocks);
    if (at + need > 0xFFFFFFFFu)
        throw Error("El fichero de memos " + memo.path.string() + " está lleno");
    pwriteAll(memo.fd, memo.path, out.data(), out.size(), at * bs);
    memo.size = std::max(memo.size, (at + need) * bs);
    char link[4];
    // The last link is pointed past the new memo, so the next append starts after it.
    put32(link, std::uint32_t(at + need));
    pwriteAll(memo.fd, memo.path, link, 4, linkAt);
    // The block number is right-aligned in 10 characters: block 42 gives eight blanks then "42".
    std::string ptr = std::to_string(at);
    return std::string(10 - ptr.size(), ' ') + ptr;
}

}  // namespace dbase
