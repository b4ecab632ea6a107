// The clean-close mark. When this engine closes a table whose index file
// matches its rows, it writes into the index file's header (bytes the format
// leaves zero) what the .dbf then is: its size, modification and change
// times, identity, row count and deleted rows. At the next open a mark that
// still describes the .dbf lets the rows and the tags be taken as they are,
// without reading and checking every row. Any write of the rows by this
// engine takes the mark away first; a write by another program changes the
// .dbf's times (the change time cannot be set back), and an index file
// rewritten by another program has no mark: then everything is checked.
// Only a table this process wrote into gets the mark: one only read is left
// as it was, byte for byte.
#include "dbase/tabla.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace dbase {

namespace {

constexpr std::size_t kMarkAt = 48;
constexpr char kMagic[4] = {'V', 'Z', 'C', '1'};

struct Mark {
    std::uint64_t dbfSize, mtimeSec, mtimeNsec, ctimeSec, ctimeNsec, inode, device;
    std::uint32_t rows, deleted;
    std::uint64_t mdxSize;
};
constexpr std::size_t kMarkSize = 4 + 7 * 8 + 2 * 4 + 8;

void put(char*& p, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *p++ = char((v >> (8 * i)) & 0xFF);
}

std::uint64_t get(const char*& p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t(std::uint8_t(*p++)) << (8 * i);
    return v;
}

Mark markOf(const struct stat& dbf, std::uint32_t rows, std::uint32_t deleted, std::uint64_t mdxSize)
{
    return {std::uint64_t(dbf.st_size),
            std::uint64_t(dbf.st_mtim.tv_sec),
            std::uint64_t(dbf.st_mtim.tv_nsec),
            std::uint64_t(dbf.st_ctim.tv_sec),
            std::uint64_t(dbf.st_ctim.tv_nsec),
            std::uint64_t(dbf.st_ino),
            std::uint64_t(dbf.st_dev),
            rows,
            deleted,
            mdxSize};
}

void encode(const Mark& m, char* out)
{
    std::memcpy(out, kMagic, 4);
    char* p = out + 4;
    for (std::uint64_t v : {m.dbfSize, m.mtimeSec, m.mtimeNsec, m.ctimeSec, m.ctimeNsec, m.inode, m.device})
        put(p, v, 8);
    put(p, m.rows, 4);
    put(p, m.deleted, 4);
    put(p, m.mdxSize, 8);
}

bool decode(const char* in, Mark& m)
{
    if (std::memcmp(in, kMagic, 4) != 0)
        return false;
    const char* p = in + 4;
    for (std::uint64_t* v : {&m.dbfSize, &m.mtimeSec, &m.mtimeNsec, &m.ctimeSec, &m.ctimeNsec, &m.inode, &m.device})
        *v = get(p, 8);
    m.rows = std::uint32_t(get(p, 4));
    m.deleted = std::uint32_t(get(p, 4));
    m.mdxSize = get(p, 8);
    return true;
}

bool sameFile(const Mark& a, const Mark& b)
{
    return a.dbfSize == b.dbfSize && a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec &&
           a.ctimeSec == b.ctimeSec && a.ctimeNsec == b.ctimeNsec && a.inode == b.inode && a.device == b.device &&
           a.rows == b.rows && a.mdxSize == b.mdxSize;
}

bool writeAt(const std::filesystem::path& file, const char* bytes, std::size_t n, std::size_t at, int* err)
{
    const int f = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (f < 0) {
        *err = errno;
        return false;
    }
    const bool ok = ::pwrite(f, bytes, n, off_t(at)) == ssize_t(n);
    *err = ok ? 0 : errno;
    ::close(f);
    return ok;
}

}  // namespace

void TableState::readCloseMark()
{
    trusted = false;
    markOnDisk = false;
    if (header[28] == 0)
        return;
    const auto found = findFile(dbfPath.parent_path(), dbfPath.stem().string() + ".mdx");
    if (!found)
        return;
    const int f = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0)
        return;
    char bytes[kMarkSize];
    struct stat ms {}, ds {};
    const bool read = ::fstat(f, &ms) == 0 && ::pread(f, bytes, kMarkSize, off_t(kMarkAt)) == ssize_t(kMarkSize);
    ::close(f);
    Mark m{};
    if (!read || !decode(bytes, m))
        return;
    markOnDisk = true;
    mdxPath = *found;
    markSeen.assign(bytes, kMarkSize);
    mdxSizeSeen = std::uint64_t(ms.st_size);
    if (::fstat(fd, &ds) != 0 || !readOnlyReason.empty() || m.deleted > count)
        return;
    trusted = sameFile(m, markOf(ds, count, m.deleted, std::uint64_t(ms.st_size)));
    if (trusted)
        deletedCount = m.deleted;
}

void TableState::writeCloseMark()
{
    if (!writtenHere || !indexLoaded || mdxDirty || tiesReordered || mdxPath.empty() || header[28] == 0 ||
        !readOnlyReason.empty() || !fileWritable || lock != Lock::Exclusive || fd < 0 || count != diskCount)
        return;
    for (const TagState& tag : tags)
        if (!tag.expr)
            return;
    struct stat ds {}, ms {};
    if (::fstat(fd, &ds) != 0 || ::stat(mdxPath.c_str(), &ms) != 0)
        return;
    char bytes[kMarkSize];
    encode(markOf(ds, count, deletedCount, std::uint64_t(ms.st_size)), bytes);
    int err = 0;
    if (writeAt(mdxPath, bytes, kMarkSize, kMarkAt, &err))
        markOnDisk = true;
}

bool TableState::markStillHolds(std::string_view mdxBytes) const
{
    return !markSeen.empty() && mdxBytes.size() == mdxSizeSeen && mdxBytes.size() >= kMarkAt + kMarkSize &&
           mdxBytes.substr(kMarkAt, kMarkSize) == markSeen;
}

bool TableState::indexStillVouched(int mdxFile) const
{
    struct stat sb {};
    char bytes[kMarkSize];
    return !markSeen.empty() && ::fstat(mdxFile, &sb) == 0 && std::uint64_t(sb.st_size) == mdxSizeSeen &&
           ::pread(mdxFile, bytes, kMarkSize, off_t(kMarkAt)) == ssize_t(kMarkSize) &&
           std::string_view(bytes, kMarkSize) == markSeen;
}

void TableState::clearCloseMark()
{
    // Tags not read yet are read while the file is still the one the mark
    // vouches for: the rows are about to change.
    for (TagState& tag : tags)
        loadTag(tag);
    if (!markOnDisk)
        return;
    // Before the rows change: a crash after it then finds no mark and checks.
    const char zeros[4] = {0, 0, 0, 0};
    int err = 0;
    if (!mdxPath.empty()) {
        writtenHere = true;  // the index file changed: the close puts a mark back if one still holds
        if (!writeAt(mdxPath, zeros, 4, kMarkAt, &err))
            throwWriteError(mdxPath, err);
    }
    markOnDisk = false;
    trusted = false;
}

// The file's tags taken as they are: each a permutation of the rows, of keys
// of the right kind and length. A table open for writing takes their keys
// from the file too; one open for reading computes them from the rows when
// first compared (a lookup): reading in tag order needs none. False when a
// tag is not such.
bool TableState::trustIndex(mdx::MdxRead& file, std::string_view bytes, std::vector<TagState>& read) const
{
    for (std::size_t ti = 0; ti < file.tags.size(); ++ti)
        if (!trustTag(file.tags[ti], bytes, read[ti]))
            return false;
    return true;
}

bool TableState::trustTag(mdx::TagRead& t, std::string_view bytes, TagState& tag) const
{
    if (!tag.expr || tag.expr->type() != t.info.type || tag.expr->keyLength() != t.info.keyLength ||
        t.records.size() != count || t.keyOffsets.size() != count)
        return false;
    const bool copy = lock == Lock::Exclusive;
    const std::size_t len = std::size_t(tag.info.keyLength);
    if (copy)
        tag.keys.resize(std::size_t(count) * len);
    std::vector<bool> seen(std::size_t(count) + 1, false);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t r = t.records[i];
        const std::size_t at = t.keyOffsets[i];
        if (r < 1 || r > count || seen[r] || at + len > bytes.size())
            return false;
        seen[r] = true;
        if (copy)
            std::memcpy(tag.keys.data() + std::size_t(r - 1) * len, bytes.data() + at, len);
    }
    tag.order.assign(t.records);
    tag.stale = false;
    tag.keysReady = copy;
    return true;
}

}  // namespace dbase
