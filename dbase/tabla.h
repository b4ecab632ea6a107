// The shared in-memory state of one open table: its rows (read from the
// .dbf as they are reached), the memo file, the tags with their orders, the
// process-wide registry and the lock against other processes. Internal to
// the engine: tabla.cpp opens tables and writes rows, etiquetas.cpp keeps the
// tags, memos.cpp the memo file, cierre.cpp the clean-close mark,
// comprobacion.cpp checks tables of other programs, comun.cpp holds helpers.
#pragma once

#include "dbase/codepage.h"
#include "dbase/dbase.h"
#include "dbase/mdx.h"
#include "dbase/orden.h"
#include "dbase/recorrido.h"

#include <sys/types.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dbase {

// Maps the pages of [p, p + n) in one call ahead of writing them (a hint).
void prefault(char* p, std::size_t n);

// A byte buffer that grows geometrically without clearing what it adds. Its
// memory is mapped pages: growing remaps them instead of copying the bytes,
// so an append to a large buffer never costs time in proportion to it.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer() { clear(); }
    ByteBuffer(ByteBuffer&& o) noexcept : p_(o.p_), size_(o.size_), cap_(o.cap_) { o.p_ = nullptr, o.size_ = o.cap_ = 0; }
    ByteBuffer& operator=(ByteBuffer&& o) noexcept
    {
        if (this != &o) {
            clear();
            std::swap(p_, o.p_);
            std::swap(size_, o.size_);
            std::swap(cap_, o.cap_);
        }
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    char* data() { return p_; }
    const char* data() const { return p_; }
    std::size_t size() const { return size_; }
    char operator[](std::size_t i) const { return p_[i]; }
    // The bytes from the old size to n are the caller's to fill: a large
    // addition has its pages mapped at once.
    void resize(std::size_t n)
    {
        if (n > cap_)
            reserve(std::max(n, cap_ * 2));
        if (n > size_)
            prefault(p_ + size_, n - size_);
        size_ = n;
    }
    void clear();

private:
    void reserve(std::size_t cap);
    char* p_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// Rows in fixed-size chunks: appending never moves the rows already held.
// The rows the file held at open are read a chunk at a time when first
// reached, so opening a table reads none of them.
class RowStore {
public:
    // Reads rows [first, first + n) of the file into out; throws when it cannot.
    using Loader = std::function<void(std::uint32_t first, std::uint32_t n, char* out)>;

    void reset(std::uint32_t recordLength, std::uint32_t fileRows = 0, Loader loader = {})
    {
        chunks_.clear();
        length_ = recordLength;
        std::uint32_t per = 16;
        // Chunks of at most 64 KB: one read when a row far from the others
        // is first reached stays short.
        while (per * 2 * std::size_t(recordLength) <= (std::size_t(1) << 16))
            per *= 2;
        shift_ = 0;
        while ((1u << shift_) < per)
            ++shift_;
        mask_ = per - 1;
        size_ = 0;
        fileRows_ = fileRows;
        loader_ = std::move(loader);
        chunks_.resize((std::size_t(fileRows) + mask_) >> shift_);
        size_ = fileRows;
    }
    char* at(std::uint32_t index) { return chunkFor(index) + std::size_t(index & mask_) * length_; }
    const char* at(std::uint32_t index) const { return chunkFor(index) + std::size_t(index & mask_) * length_; }
    // Room for n rows; their bytes are to be filled by the caller. Rows
    // arriving one by one (ahead) have a new chunk's pages mapped at once once
    // the table is past its first chunk, rather than one by one.
    void grow(std::uint32_t n, bool ahead = false)
    {
        const std::uint64_t total = std::uint64_t(size_) + n;
        while ((std::uint64_t(chunks_.size()) << shift_) < total) {
            chunks_.emplace_back(new char[std::size_t(mask_ + 1) * length_]);
            if (ahead && chunks_.size() > 1)
                prefault(chunks_.back().get(), std::size_t(mask_ + 1) * length_);
        }
        size_ = std::uint32_t(total);
    }
    std::uint32_t chunkRows() const { return mask_ + 1; }
    std::uint32_t chunkOf(std::uint32_t index) const { return index >> shift_; }
    // Lets go of a chunk read from the file (to be read again when reached):
    // a reader going through a large table keeps only the rows it is on.
    // Chunks holding rows added since the open stay.
    void release(std::uint32_t chunk)
    {
        if (chunk < chunks_.size() && chunks_[chunk] &&
            (std::uint64_t(chunk) + 1) * (mask_ + 1) <= std::uint64_t(fileRows_)) {
            chunks_[chunk].reset();
            ++releases_;
        }
    }
    std::uint64_t releases() const { return releases_; }  // pointers into rows older than a release may be stale
    void clear() { reset(length_); }
    void shrink(std::uint32_t n) { size_ = std::min(size_, n); }
    std::size_t loadedBytes() const
    {
        std::size_t n = 0;
        for (const auto& c : chunks_)
            n += c ? std::size_t(mask_ + 1) * length_ : 0;
        return n;
    }

private:
    char* chunkFor(std::uint32_t index) const
    {
        char* c = chunks_[index >> shift_].get();
        if (!c) [[unlikely]]
            c = load(index >> shift_);
        return c;
    }
    char* load(std::size_t chunk) const
    {
        const std::uint32_t first = std::uint32_t(chunk << shift_);
        std::unique_ptr<char[]> bytes(new char[std::size_t(mask_ + 1) * length_]);
        if (first < fileRows_)
            loader_(first, std::min(mask_ + 1, fileRows_ - first), bytes.get());
        chunks_[chunk] = std::move(bytes);
        return chunks_[chunk].get();
    }

    mutable std::vector<std::unique_ptr<char[]>> chunks_;  // null: not read yet
    std::uint32_t length_ = 1;
    std::uint32_t shift_ = 4;
    std::uint32_t mask_ = 15;
    std::uint32_t size_ = 0;
    std::uint32_t fileRows_ = 0;
    std::uint64_t releases_ = 0;
    Loader loader_;
};

std::string upperAscii(std::string_view s);
std::string stripDbfExtension(std::string_view tableName);
std::string dirText(const std::filesystem::path& dir);

// Number parsing of field text: blank text is 0. False when not a number.
bool parseNumber(std::string_view text, double& out);
inline std::string_view trimRight(std::string_view s)
{
    // Eight bytes at a time from the end: a blank or a NUL is a byte that
    // masked with 0xDF is zero, and the count of those at the end of a word
    // comes from its leading zero bits, without a branch per byte.
    const char* p = s.data();
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p + n - 8, 8);
        const std::uint64_t m = w & 0xDFDFDFDFDFDFDFDFull;
        if (m == 0) {
            n -= 8;
            continue;
        }
        if constexpr (std::endian::native == std::endian::little)
            return std::string_view(p, n - std::size_t(std::countl_zero(m)) / 8);
        break;
    }
    while (n > 0 && (std::uint8_t(p[n - 1]) & 0xDF) == 0)
        --n;
    return std::string_view(p, n);
}

inline std::string_view trimBlanks(std::string_view s)
{
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// A field name (at most 11 characters) upper-cased into two zero-padded words:
// field lookups by name compare two words and allocate nothing.
inline bool packFieldName(std::string_view name, std::uint64_t out[2])
{
    const std::size_t n = name.size();
    if (n == 0 || n > 11)
        return false;
    const char* p = name.data();
    if constexpr (std::endian::native == std::endian::little) {
        // Fixed-size loads (overlapping where the name is short) instead of a
        // byte loop: the same words as the zero-padded bytes.
        auto load4 = [](const char* q) {
            std::uint32_t v;
            std::memcpy(&v, q, 4);
            return std::uint64_t(v);
        };
        if (n >= 8) {
            std::memcpy(&out[0], p, 8);
            std::uint64_t tail = 0;
            if (n > 8) {
                std::memcpy(&tail, p + n - 8, 8);
                tail >>= (16 - n) * 8;
            }
            out[1] = tail;
        } else if (n >= 4) {
            out[0] = load4(p) | (load4(p + n - 4) << ((n - 4) * 8));
            out[1] = 0;
        } else {
            out[0] = std::uint64_t(std::uint8_t(p[0])) | (std::uint64_t(std::uint8_t(p[n / 2])) << (n / 2 * 8)) |
                     (std::uint64_t(std::uint8_t(p[n - 1])) << ((n - 1) * 8));
            out[1] = 0;
        }
    } else {
        char buf[16] = {};
        std::memcpy(buf, p, n);
        std::memcpy(out, buf, 16);
    }
    // Upper-cases a-z eight bytes at a time; bytes from 0x80 up stay as they are.
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t x = out[i];
        const std::uint64_t low7 = x & (0x7F * ones);
        const std::uint64_t atLeastA = low7 + (0x80 - 'a') * ones;
        const std::uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * ones;
        const std::uint64_t lower = atLeastA & ~aboveZ & ~x & (0x80 * ones);
        out[i] = x - (lower >> 2);
    }
    return true;
}

inline std::uint32_t fieldNameHash(const std::uint64_t w[2])
{
    // Mixed so that names differing only in their last letters (ASIG1,
    // ASIG2...) spread over the table instead of clustering.
    std::uint64_t h = (w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return std::uint32_t(h);
}

struct TagState {
    mdx::TagInfo info;
    std::optional<mdx::KeyExpression> expr;  // nullopt: expression beyond the engine (table read-only)
    // Plain character keys (fields joined with "+") are copied straight from
    // the record; a single numeric field is converted from its text.
    std::vector<std::pair<int, int>> plainParts;  // (offset, width)
    int numericOffset = -1, numericWidth = 0;
    void keyInto(const char* record, char* out) const;
    ByteBuffer keys;                          // keyLength bytes per record, record r at (r - 1) * keyLength
    bool keysReady = true;                    // false: keys not computed yet (TableState::ensureKeys)
    OrderList order;                          // record numbers in tag order
    // The key a record had before its last change (while cursors use the
    // tag): their views find its old place by it.
    std::string previousKey;
    std::uint32_t previousRecord = 0;
    std::uint64_t previousVersion = 0;
    std::vector<std::uint32_t> rank;          // unsupported tags only: position of each record in the file's order
    bool stale = true;                        // order must be re-sorted before use
    // Taken unread on the clean-close mark: order (and keys, for writing)
    // come from the index file's tag fileTag when first needed.
    bool pending = false;
    int fileTag = -1;
    mdx::TreeShape tree;                      // where fileTag's tree lies in the index file
    int users = 0;                            // cursors with this tag active

    std::string_view keyOf(std::uint32_t r) const
    {
        return std::string_view(keys.data() + std::size_t(r - 1) * std::size_t(info.keyLength),
                                std::size_t(info.keyLength));
    }
    // Tag order of two records: the key in the tag's sense, then record number.
    int compare(std::uint8_t language, std::uint32_t a, std::uint32_t b) const;
    int compareKey(std::uint8_t language, std::string_view key, std::uint32_t r) const;  // key sense only
};

struct MemoFile {
    int fd = -1;
    std::filesystem::path path;
    bool dbase4 = true;  // false: dBASE III memos (read only)
    std::uint32_t blockSize = 512;
    std::uint64_t size = 0;
};

class TableState {
public:
    enum class Lock { None, Shared, Exclusive };

    // Finds or opens the state of a table for a cursor (counted) or for an
    // engine operation (not counted: emptying a table).
    static std::shared_ptr<TableState> acquire(const std::filesystem::path& dir, std::string_view tableName,
                                               OpenMode mode, bool forCursor);
    // The state of a table already open in this process, or nullptr.
    static std::shared_ptr<TableState> findOpen(const std::filesystem::path& dir, std::string_view tableName);
    static void flushAllOpen();

    TableState() = default;
    ~TableState();
    TableState(const TableState&) = delete;
    TableState& operator=(const TableState&) = delete;

    // Identity.
    std::filesystem::path dir;
    std::filesystem::path dbfPath;
    std::filesystem::path mdxPath;  // empty while the table has no index file
    std::string key;                // canonical path of the .dbf (registry key)
    std::string name;               // upper-case base name, for messages
    pid_t ownerPid = 0;

    // File and lock.
    int fd = -1;
    bool fileWritable = false;
    Lock lock = Lock::None;
    int cursors = 0;
    bool exclusive = false;

    // Layout.
    std::string header;  // the whole header as on disk
    std::uint8_t versionByte = 0x03;
    std::uint8_t language = 0;
    CodePage codePage = CodePage::Cp1252;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::vector<FieldDef> fields;
    std::vector<int> offsets;  // of each field in the record, flag byte included
    std::unordered_map<std::string, int> fieldMap;  // upper-case name -> index
    // The same as an open-addressing table, for lookups without allocation.
    struct FieldSlot {
        std::uint64_t name[2] = {0, 0};  // upper-case name, zero-padded
        int index = -1;
    };
    std::vector<FieldSlot> fieldSlots;
    std::uint32_t fieldMask = 0;
    void buildFieldSlots();
    std::string blankRecord;

    // Rows.
    RowStore data;
    std::uint32_t count = 0;
    std::uint32_t declaredCount = 0;  // the header's count, when the file holds fewer whole rows
    std::uint32_t deletedCount = 0;  // rows marked deleted
    bool dateWritten = false;
    std::string readOnlyReason;  // non-empty: every write fails with this message

    std::string appendBuffer;  // reused by appendRecord
    // Batches of appended rows: rows past diskCount are held in memory until
    // writePending() writes them and the count in one go.
    int batchDepth = 0;
    std::uint32_t diskCount = 0;  // rows the file's header counts
    void writePending();

    MemoFile memo;
    bool hasMemoFields = false;

    std::vector<TagState> tags;
    bool mdxDirty = false;
    bool indexLoaded = false;  // a table opened only for reading reads its index when first needed

    // The clean-close mark: this engine's note in the index file that it
    // closed the table with every tag matching the rows. It holds while the
    // .dbf is the very file it describes (size, times, identity, rows).
    bool trusted = false;     // it held at open: rows and tags are taken as they are, unread
    bool markOnDisk = false;  // the index file carries a mark, to be taken away before the rows change
    // This process wrote into the table's files since it opened them. Only
    // then does the close write the mark: a table only read stays byte for
    // byte as it was, for other programs and for backups.
    bool writtenHere = false;
    bool tiesReordered = false;  // the index file lists equal keys in another order than the engine's
    void readCloseMark();
    void writeCloseMark();
    void clearCloseMark();
    bool trustIndex(mdx::MdxRead& file, std::string_view bytes, std::vector<TagState>& read) const;
    bool trustTag(mdx::TagRead& t, std::string_view bytes, TagState& tag) const;
    // The mark as read at open, and the index file's size then: a tag read
    // later is taken only from that very file.
    std::string markSeen;
    std::uint64_t mdxSizeSeen = 0;
    bool markStillHolds(std::string_view mdxBytes) const;
    bool indexStillVouched(int mdxFile) const;  // the same on an open descriptor of the index file
    bool takeTagsUnread();
    void loadTag(TagState& tag);
    void orderFromRows(TagState& tag);  // the file's order not taken: rebuilt from the rows when used
    // A walk over a tag not read yet, in the index file the mark vouched
    // for; nullptr when that file is no longer there as it was.
    std::unique_ptr<mdx::TreeWalk> walkTag(const TagState& tag) const;
    void ensureIndex();
    void ensureTagsForWriting();  // the index, every tag read: a table opened for writing

    // Changes, for the cursors' views and the listeners.
    std::uint64_t version = 1;
    std::uint64_t resetVersion = 0;  // views older than this are rebuilt (emptying)
    std::uint64_t logStart = 1;      // every change after this version is in the log
    std::deque<std::pair<std::uint64_t, std::uint32_t>> log;
    struct Listener {
        int id;
        const void* owner;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners;
    int nextListenerId = 1;

    const char* rec(std::uint32_t r) const { return data.at(r - 1); }
    bool deleted(std::uint32_t r) const { return rec(r)[0] == '*'; }
    int fieldIndex(std::string_view fieldName) const
    {
        std::uint64_t w[2];
        if (!packFieldName(fieldName, w) || fieldSlots.empty())
            return -1;
        for (std::uint32_t at = fieldNameHash(w) & fieldMask;; at = (at + 1) & fieldMask) {
            const FieldSlot& s = fieldSlots[at];
            if (s.index < 0)
                return -1;
            if (s.name[0] == w[0] && s.name[1] == w[1])
                return s.index;
        }
    }
    int requireField(std::string_view fieldName) const  // throws the missing-field error
    {
        const int i = fieldIndex(fieldName);
        if (i < 0)
            throwMissingField(fieldName);
        return i;
    }
    [[noreturn]] void throwMissingField(std::string_view fieldName) const;
    std::string_view raw(const char* record, int field) const
    {
        return std::string_view(record + offsets[std::size_t(field)], std::size_t(fields[std::size_t(field)].width));
    }

    void checkWritable() const;  // the table itself (not the cursor's mode)

    // Writing rows. Both write the file before the memory and log the change;
    // listeners are called separately (notify) once the caller is consistent.
    void writeRecord(std::uint32_t r, const char* bytes);
    std::uint32_t appendRecord(const char* bytes);
    void markDeleted(std::uint32_t r);
    void emptyAll();
    void notify();

    // Memo file.
    std::string readMemo(std::string_view pointerField) const;  // file bytes
    std::string writeMemo(std::string_view bytes, std::string_view oldPointerField);  // new pointer field text

    // Tags.
    void ensureSorted(TagState& tag);
    void computeKeys(TagState& tag);
    void ensureKeys(TagState& tag);  // before a tag's keys are compared
    int tagIndex(std::string_view tagName) const;
    void addTag(const TagDef& def);
    void writeIndex();  // the whole .mdx from the in-memory orders
    void flush();       // the .mdx when dirty and this process may write it

    void upgradeLock(OpenMode mode);
    std::vector<mdx::KeyField> keyFields() const;

private:
    void load(OpenMode mode);
    void loadIndex();
    void openMemo();
    void recordChange(std::uint32_t r);
    void dropPending();
    void writeHeaderPrefix();  // bytes 0..31
    void pwriteAll(int file, const std::filesystem::path& path, const char* bytes, std::size_t n, std::uint64_t off);
    void touchDate();
};

[[noreturn]] void throwDamaged(const std::filesystem::path& file, const std::string& what);
[[noreturn]] void throwWriteError(const std::filesystem::path& file, int err);
// Writes the file whole under temporaryName(file), syncs it and renames it into place.
void writeWholeFile(const std::filesystem::path& file, const std::string& bytes);
std::string temporaryName(const std::filesystem::path& file);  // file + ".tmp" + process number
void syncDirectory(const std::filesystem::path& dir);
std::string todayHeaderDate();  // three bytes YY-1900, MM, DD

// Little-endian fields of the files.
std::uint32_t get32(const char* p);
std::uint16_t get16(const char* p);
void put32(char* p, std::uint32_t v);
// Reads exactly n bytes at off; false when the file is shorter.
bool preadAll(int f, char* out, std::size_t n, std::uint64_t off);
// Recognises the tag expressions whose keys are the record's bytes as they are.
void preparePlainKey(TagState& tag, const std::vector<FieldDef>& fields, const std::vector<int>& offsets,
                     const std::function<int(std::string_view)>& indexOf);

}  // namespace dbase
