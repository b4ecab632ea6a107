// Tags: their keys, their order, reading them from the index file (checked
// against the rows, or taken as they are on the clean-close mark) and
// writing the index file.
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

// ---- Tag order ----------------------------------------------------------------------

void TagState::keyInto(const char* record, char* out) const
{
    // When preparePlainKey found the key to be character fields joined with '+' whose widths add
    // up to the key length, the key is those fields' row bytes copied in expression order. For
    // example, parts (1,20) and (21,15) give a 35-byte key: bytes 1..20, then bytes 21..35 of the
    // row.
    if (!plainParts.empty()) {
        for (const auto& [off, width] : plainParts) {
            std::memcpy(out, record + off, std::size_t(width));
            out += width;
        }
        return;
    }
    // A single numeric field with a 12-byte key first tries plainIntegerKey. Only when that
    // returns false does the code fall through to the general numericKey conversion below.
    if (numericOffset >= 0 && info.keyLength == 12 &&
        mdx::plainIntegerKey(std::string_view(record + numericOffset, std::size_t(numericWidth)), out))
        return;
    const std::string k = numericOffset >= 0
                              ? mdx::numericKey(std::string_view(record + numericOffset, std::size_t(numericWidth)))
                              : expr->key(record);
    // Copies at most keyLength bytes, so a longer result from the expression cannot run past this
    // record's slot in the key buffer.
    std::memcpy(out, k.data(), std::min(k.size(), std::size_t(info.keyLength)));
}

// Recognises the expressions whose keys are the record's bytes as they are.
void preparePlainKey(TagState& tag, const std::vector<FieldDef>& fields, const std::vector<int>& offsets,
                     const std::function<int(std::string_view)>& indexOf)
{
    // Both shortcuts are reset first, so a tag prepared again never keeps the shortcut of an
    // earlier expression.
    tag.plainParts.clear();
    tag.numericOffset = -1;
    if (!tag.expr)
        return;
    std::string_view e = tag.info.expression;
    std::vector<std::pair<int, int>> parts;
    int total = 0;
    bool plain = true;
    // Splits the expression at each '+'. Every trimmed term must be a field name, or no shortcut
    // applies.
    while (plain) {
        const std::size_t plus = e.find('+');
        const std::string_view term = trimBlanks(e.substr(0, plus));
        const int f = indexOf(term);
        if (f < 0) {
            plain = false;
            break;
        }
        const FieldDef& fd = fields[std::size_t(f)];
        // A numeric or float field ends the scan. It gives the numeric shortcut only when it is
        // the whole expression and the tag's key is numeric: "EDAD" qualifies, but "NOMBRE+EDAD"
        // returns with neither shortcut set.
        if (fd.type == FieldType::Numeric || fd.type == FieldType::Float) {
            if (plus == std::string_view::npos && parts.empty() && tag.info.type == mdx::KeyType::Numeric) {
                tag.numericOffset = offsets[std::size_t(f)];
                tag.numericWidth = fd.width;
            }
            return;
        }
        // Logical, memo and date fields cannot be copied as key bytes, so they disable the
        // shortcut.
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
    // The copy is used only when the widths fill the key exactly. For example, "APELL+NOMBRE" with
    // widths 20 and 15 needs a character key of length 35.
    if (plain && total == tag.info.keyLength && tag.info.type == mdx::KeyType::Character)
        tag.plainParts = std::move(parts);
}

// Compares a searched key with record r's key in the tag's own direction. A tag without a usable
// expression has no keys, so every key compares equal there.
int TagState::compareKey(std::uint8_t language, std::string_view key, std::uint32_t r) const
{
    int k = 0;
    if (expr)
        k = mdx::compareKeys(info.type, language, key, keyOf(r));
    return info.descending ? -k : k;
}

// Gives a total order with no ties between different records, so sorting by it is deterministic.
int TagState::compare(std::uint8_t language, std::uint32_t a, std::uint32_t b) const
{
    if (a == b)
        return 0;
    // A tag whose expression cannot be evaluated keeps the file's order as ranks. Records without
    // a rank (0xFFFFFFFF, or past the rank vector) go after all ranked ones, then by record
    // number.
    if (!expr) {
        const std::uint32_t ra = a <= rank.size() ? rank[a - 1] : 0xFFFFFFFFu;
        const std::uint32_t rb = b <= rank.size() ? rank[b - 1] : 0xFFFFFFFFu;
        if (ra != rb)
            return ra < rb ? -1 : 1;
        return a < b ? -1 : 1;
    }
    // Equal keys fall back to ascending record number in both directions. For example, records 7
    // and 3 with the same key give 3 first, even in a descending tag.
    int k = mdx::compareKeys(info.type, language, keyOf(a), keyOf(b));
    if (info.descending)
        k = -k;
    if (k != 0)
        return k;
    return a < b ? -1 : 1;
}

// Describes every field to the key-expression parser: name, type letter, offset in the row, width
// and decimals.
std::vector<mdx::KeyField> TableState::keyFields() const
{
    std::vector<mdx::KeyField> out;
    out.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        out.push_back({fields[i].name, char(fields[i].type), offsets[i], fields[i].width, fields[i].decimals});
    return out;
}

// loadTag runs first because a pending tag may be trusted from the file or sent to orderFromRows,
// which clears its keys. Keys are computed only when neither left them ready.
void TableState::ensureKeys(TagState& tag)
{
    loadTag(tag);
    if (tag.keysReady)
        return;
    computeKeys(tag);
}

// Keys are stored flat, one slot of keyLength bytes per record. With a 12-byte key, record 3's key
// starts at byte 24.
void TableState::computeKeys(TagState& tag)
{
    const std::size_t len = std::size_t(tag.info.keyLength);
    preparePlainKey(tag, fields, offsets, [this](std::string_view n) { return fieldIndex(n); });
    tag.keys.resize(std::size_t(count) * len);
    for (std::uint32_t r = 1; r <= count; ++r)
        tag.keyInto(rec(r), tag.keys.data() + std::size_t(r - 1) * len);
    tag.keysReady = true;
}

namespace {

// An index file read by parts: room for all of it that takes memory only
// where a part is read, and the parts read when a parse first reaches them.
class IndexFileParts {
public:
    // Parts are 128 KiB (1 << 17 bytes), the unit in which the file is read and tracked.
    static constexpr std::size_t kChunk = std::size_t(1) << 17;

    IndexFileParts(const fs::path& file) : file_(file)
    {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat sb {};
        if (fd_ < 0 || ::fstat(fd_, &sb) != 0 || sb.st_size < 0)
            throw Error("No se puede abrir el índice " + file.string() + ": " + systemErrorText(errno));
        size_ = std::size_t(sb.st_size);
        if (size_ > 0) {
            // An anonymous private mapping the size of the file. With MAP_NORESERVE, pages take
            // memory only once pread writes a part into them.
            void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p == MAP_FAILED)
                throw Error("No se puede leer el índice " + file.string() + ": " + systemErrorText(errno));
            bytes_ = static_cast<char*>(p);
        }
        // One flag per part, plus one so that a final partial part is covered. For example, 300000
        // bytes give 300000 / 131072 + 1 = 3 flags.
        read_.assign(size_ / kChunk + 1, false);
    }
    ~IndexFileParts()
    {
        if (bytes_)
            ::munmap(bytes_, size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    IndexFileParts(const IndexFileParts&) = delete;
    IndexFileParts& operator=(const IndexFileParts&) = delete;

    // An empty file maps nothing, so the view falls back to an empty literal of length 0.
    std::string_view bytes() const { return std::string_view(bytes_ ? bytes_ : "", size_); }
    // Reads, once each, every part that overlaps [at, at+n) clipped to the file's end. For
    // example, at=130000 and n=5000 give last=134999, which touches parts 0 and 1.
    void need(std::size_t at, std::size_t n)
    {
        if (n == 0 || at >= size_)
            return;
        const std::size_t last = std::min(at + n, size_) - 1;
        for (std::size_t c = at / kChunk; c <= last / kChunk; ++c) {
            if (read_[c])
                continue;
            const std::size_t from = c * kChunk;
            // The last part of the file is read only up to the file's size. A failed read throws,
            // and that part stays unread.
            if (!preadAll(fd_, bytes_ + from, std::min(kChunk, size_ - from), from))
                throw Error("No se puede leer el índice " + file_.string());
            read_[c] = true;
        }
    }

private:
    fs::path file_;
    int fd_ = -1;
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::vector<bool> read_;
};

}  // namespace

// On the clean-close mark: every tag's header only, its order left in the
// file until the tag is first used. False (nothing taken) when a tag is
// not one the engine keeps as it is.
bool TableState::takeTagsUnread()
{
    // Tags are gathered in a local vector and appended only when every one is accepted, so a false
    // return leaves `tags` unchanged.
    std::vector<TagState> read;
    try {
        IndexFileParts parts(mdxPath);
        const mdx::MdxRead file = mdx::parseMdxPart(
            parts.bytes(), mdxPath.string(), [&](std::size_t at, std::size_t n) { parts.need(at, n); }, -1, 0);
        // The clean-close mark must still match the bytes just read, and the file's language byte
        // must be 0 or the table's own. Otherwise the whole index is read instead.
        if (!markStillHolds(parts.bytes()) || (file.language != 0 && file.language != language))
            return false;
        const auto kf = keyFields();
        read.resize(file.tags.size());
        for (std::size_t i = 0; i < file.tags.size(); ++i) {
            TagState& tag = read[i];
            tag.info = file.tags[i].info;
            tag.expr = mdx::KeyExpression::parse(tag.info.expression, kf, language);
            // Every tag must parse and give the type and key length the file records. A single
            // failure rejects them all.
            if (!tag.expr || tag.expr->type() != tag.info.type || tag.expr->keyLength() != tag.info.keyLength)
                return false;
            preparePlainKey(tag, fields, offsets, [this](std::string_view n) { return fieldIndex(n); });
            // pending defers the tag's order. fileTag remembers which tag of the file loadTag must
            // parse later, and tree keeps its shape for walkTag.
            tag.pending = true;
            tag.fileTag = int(i);
            tag.tree = file.tags[i].shape;
            tag.stale = false;
            tag.keysReady = false;
        }
    } catch (const Error&) {
        return false;  // read whole below, which tells what is wrong
    }
    for (TagState& tag : read)
        tags.push_back(std::move(tag));
    return true;
}

void TableState::loadTag(TagState& tag)
{
    // pending is cleared before the attempt, so a tag whose file read fails is not tried again. It
    // goes to orderFromRows instead.
    if (!tag.pending)
        return;
    tag.pending = false;
    bool taken = false;
    try {
        IndexFileParts parts(mdxPath);
        // This time only the tag at fileTag is parsed, checked against the current row count.
        mdx::MdxRead file = mdx::parseMdxPart(
            parts.bytes(), mdxPath.string(), [&](std::size_t at, std::size_t n) { parts.need(at, n); }, tag.fileTag,
            count);
        // The file's order is taken only if the mark still holds, the tag is still in the file
        // under the same expression, and trustTag accepts it.
        taken = markStillHolds(parts.bytes()) && std::size_t(tag.fileTag) < file.tags.size() &&
                file.tags[std::size_t(tag.fileTag)].info.expression == tag.info.expression &&
                trustTag(file.tags[std::size_t(tag.fileTag)], parts.bytes(), tag);
    } catch (const Error&) {
        taken = false;
    }
    if (!taken)
        orderFromRows(tag);
}

void TableState::orderFromRows(TagState& tag)
{
    // The file is no longer the one the mark vouched for, or its tree does
    // not hold together: the order comes from the rows, and the index file
    // is written again.
    tag.pending = false;
    // With the order and keys cleared and stale set, ensureSorted rebuilds the order from the
    // rows. mdxDirty makes the next write replace the index file.
    tag.order.clear();
    tag.keys.clear();
    tag.keysReady = false;
    tag.stale = true;
    mdxDirty = true;
}

// A walker over the tag's tree in the file exists only while the tag's order is still pending.
// nullptr tells the caller to use the order in memory.
std::unique_ptr<mdx::TreeWalk> TableState::walkTag(const TagState& tag) const
{
    if (!tag.pending || mdxPath.empty())
        return nullptr;
    const int f = ::open(mdxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0)
        return nullptr;
    // The descriptor is checked to still be the file the mark vouched for before any tree page is
    // trusted.
    if (!indexStillVouched(f)) {
        ::close(f);
        return nullptr;
    }
    try {
        // The walk gets the size seen at open and a callback, so it can check the file again while
        // walking.
        return std::make_unique<mdx::TreeWalk>(f, mdxSizeSeen, tag.tree, tag.info, language, count,
                                               [this](int file) { return indexStillVouched(file); });
    } catch (const mdx::WalkError&) {
        return nullptr;  // the walk closed the file
    }
}

void TableState::loadIndex()
{
    // The .mdx is looked up with the .dbf's stem, whatever the letter case on disk.
    const auto found = findFile(dbfPath.parent_path(), dbfPath.stem().string() + ".mdx");
    if (!found)
        return;  // the tags are unknown without the file: open without them
    mdxPath = *found;
    // With the clean-close mark, only the tag headers are taken here. When that fails, the whole
    // file is read below.
    if (trusted && takeTagsUnread())
        return;
    // One read of the whole file, then the index module parses it.
    ByteBuffer bytes;
    {
        const int f = ::open(mdxPath.c_str(), O_RDONLY | O_CLOEXEC);
        // An index that cannot be opened or read leaves the table readable, with no tags, and
        // unwritable with this reason.
        if (f < 0) {
            readOnlyReason = "La tabla " + name + " no se puede modificar: no se puede abrir el índice " +
                             mdxPath.string() + ": " + systemErrorText(errno);
            return;
        }
        struct stat sb {};
        // The comma expression sizes the buffer to the file, then reads it whole from offset 0. A
        // failed fstat skips both.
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
    // An index recorded under another language driver sorts differently, so it is marked to be
    // written again.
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
        // Type and key length come from the engine's own parse of the expression, not from the
        // file. A tag that does not parse is kept without keys.
        tag.expr = mdx::KeyExpression::parse(tag.info.expression, kf, language);
        if (!tag.expr)
            continue;
        tag.info.type = tag.expr->type();
        tag.info.keyLength = tag.expr->keyLength();
        preparePlainKey(tag, fields, offsets, [this](std::string_view n) { return fieldIndex(n); });
        computed.push_back(&tag);
    }
    // The mark was read at open; the file read now must still be the one it
    // was in, or it is checked against the rows like any other.
    if (trusted && markStillHolds(std::string_view(bytes.data(), bytes.size())) &&
        trustIndex(file, std::string_view(bytes.data(), bytes.size()), read)) {
        for (TagState& tag : read)
            tags.push_back(std::move(tag));
        return;
    }
    // Buffers are sized and keysReady set in advance; the loop below fills every slot.
    for (TagState* tag : computed) {
        tag->order.clear();
        tag->keysReady = true;
        tag->keys.resize(std::size_t(count) * std::size_t(tag->info.keyLength));
    }
    // Records form the outer loop and tags the inner one, so each row is read once for all tags.
    for (std::uint32_t r = 1; r <= count && !computed.empty(); ++r) {
        const char* row = rec(r);
        for (TagState* tag : computed)
            tag->keyInto(row, tag->keys.data() + std::size_t(r - 1) * std::size_t(tag->info.keyLength));
    }
    for (std::size_t ti = 0; ti < file.tags.size(); ++ti) {
        mdx::TagRead& t = file.tags[ti];
        TagState& tag = read[ti];
        if (!tag.expr) {
            // Only the first unmaintainable tag's reason is kept.
            if (readOnlyReason.empty())
                readOnlyReason = "La tabla " + name + " no se puede modificar: la expresión «" + t.info.expression +
                                 "» de su etiqueta " + t.info.name + " no la sabe mantener este programa";
            // Its order is the one in the file, for reading.
            tag.rank.assign(count, 0xFFFFFFFFu);
            // The order is the file's record list with out-of-range and repeated numbers dropped.
            // For example, records [5,2,5,9] with count 6 give order [5,2], rank[4]=0 and
            // rank[1]=1.
            for (std::uint32_t r : t.records)
                if (r >= 1 && r <= count && tag.rank[r - 1] == 0xFFFFFFFFu) {
                    tag.rank[r - 1] = std::uint32_t(tag.order.size());
                    tag.order.push_back(r);
                }
            tag.stale = true;  // records missing from the file's tree go last
            tags.push_back(std::move(tag));
            continue;
        }
        // The file's tag agrees with the engine's only when key type and length match.
        bool matches = tag.expr->type() == t.info.type && tag.expr->keyLength() == t.info.keyLength;
        const std::size_t len = std::size_t(tag.info.keyLength);
        // Where neighbouring file keys compare equal (their own keys then too):
        // such runs are put in record order below.
        std::vector<std::size_t> equalAfter;
        // The file's tree must list exactly one entry and one key offset per record.
        if (matches && t.records.size() == count && t.keyOffsets.size() == count) {
            std::vector<bool> seen(std::size_t(count) + 1, false);
            // A key offset that runs past the file yields an empty view, which then fails the size
            // check.
            auto fileKey = [&](std::size_t i) {
                const std::size_t at = t.keyOffsets[i];
                return at + len <= bytes.size() ? std::string_view(bytes.data() + at, len) : std::string_view();
            };
            for (std::size_t i = 0; i < t.records.size() && matches; ++i) {
                const std::uint32_t r = t.records[i];
                const std::string_view key = fileKey(i);
                // Each record must be in range and appear once.
                if (r < 1 || r > count || seen[r] || key.size() != len) {
                    matches = false;
                    break;
                }
                seen[r] = true;
                const std::string_view mine = tag.keyOf(r);
                // Character keys must be byte-identical. Other key types need only compare equal,
                // because their bytes may be written differently.
                if (tag.info.type == mdx::KeyType::Character ? mine != key
                                                             : mdx::compareKeys(tag.info.type, language, mine, key) != 0)
                    matches = false;
                else if (i > 0) {
                    // Neighbouring file keys must not decrease in the tag's direction. Equal
                    // neighbours are recorded by the position of the first of the pair.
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
            // Merges consecutive equal pairs into runs. For example, equalAfter [3,4,8] gives
            // positions 3..5 and 8..9, each sorted by record number to match compare()'s
            // tie-break.
            std::size_t e = 0;
            while (e < equalAfter.size()) {
                const std::size_t i = equalAfter[e];
                std::size_t j = i + 1;
                while (e < equalAfter.size() && equalAfter[e] == j - 1) {
                    ++j;
                    ++e;
                }
                // Equal keys in another order than the file's: a clean-close
                // mark must not vouch for the file's order (until rewritten).
                if (!std::is_sorted(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j))) {
                    std::sort(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
                    tiesReordered = true;
                }
            }
            // The checked file order becomes the tag's order without any sort of the keys.
            tag.order.assign(order);
            tag.stale = false;
        } else {
            // Any mismatch leaves the order to ensureSorted from the engine's own keys and marks
            // the index file for rewriting.
            mdxDirty = true;
            tag.stale = true;
        }
        tags.push_back(std::move(tag));
    }
}

// ---- Tags --------------------------------------------------------------------------------

void TableState::ensureSorted(TagState& tag)
{
    // Loading first may turn a pending tag stale. A tag trusted or sorted already returns at once.
    loadTag(tag);
    if (!tag.stale)
        return;
    if (tag.expr)
        ensureKeys(tag);
    // A tag without keys is sorted by compare(): file rank first, then record number.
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
    // Only 12-byte numeric keys get the numeric rewrite. Any other numeric length is compared as
    // raw bytes.
    const bool numeric = tag.info.type == mdx::KeyType::Numeric && len == 12;
    auto rewriteHead = [&](const char* in, std::uint8_t* out) {  // 16 bytes out
        std::memset(out, 0, 16);
        if (numeric) {
            // The digit count comes from bits 2..6 of the second byte, capped at 20. Zero digits
            // sorts between negatives (0) and positives (2).
            const int digits = std::min((std::uint8_t(in[1]) >> 2) & 0x1F, 20);
            if (digits == 0) {
                out[0] = 1;  // zero
                return;
            }
            const bool negative = (std::uint8_t(in[1]) & 0x80) != 0;
            out[0] = negative ? 0 : 2;
            // For negatives every byte is inverted (255 - b), which reverses their byte order.
            out[1] = std::uint8_t(negative ? 255 - std::uint8_t(in[0]) : std::uint8_t(in[0]));
            for (int i = 0; i < 10; ++i) {
                std::uint8_t b = std::uint8_t(in[2 + i]);
                // Digit nibbles past the count are cleared. With digits=3, byte 2 is kept, byte 3
                // keeps only its high nibble, and bytes 4..11 become 0.
                if (2 * i >= digits)
                    b = 0;
                else if (2 * i + 1 >= digits)
                    b &= 0xF0;
                out[2 + i] = std::uint8_t(negative ? 255 - b : b);
            }
            return;
        }
        // Other keys contribute up to 16 bytes, through the collation weights when the key is
        // character. A shorter key leaves the rest of the head zero.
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
        // Descending inverts both words, so the ascending sort below gives descending keys, while
        // ties still go by ascending record number.
        items[r - 1] = {desc ? ~p : p, desc ? ~q : q, r};
    }
    // Bytes after the 16th decide only when the key is longer and not a 12-byte numeric key.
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
    // Upper-cases only ASCII on both sides. Returns -1 when no tag matches.
    const std::string wanted = upperAscii(tagName);
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (upperAscii(tags[i].info.name) == wanted)
            return int(i);
    return -1;
}

void TableState::writeIndex()
{
    std::vector<mdx::TagWriteFlat> out;
    // orders is sized before the loop, so the pointers stored in out stay valid until writeMdxFlat
    // has used them.
    std::vector<std::vector<std::uint32_t>> orders(tags.size());
    out.reserve(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        TagState& tag = tags[i];
        ensureSorted(tag);
        // A tag without an expression is written with its header alone, without keys or order.
        if (tag.expr)
            ensureKeys(tag);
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
        // ext[0] is the dot, so "alum.dbf" gives "alum.mdx" and "ALUM.DBF" gives "ALUM.MDX".
        const bool lower = !ext.empty() && ext[1] == 'd';
        mdxPath = dbfPath.parent_path() / (dbfPath.stem().string() + (lower ? ".mdx" : ".MDX"));
    }
    writtenHere = true;
    // The index records the table's stem upper-cased as its name.
    mdx::writeMdxFlat(mdxPath, upperAscii(dbfPath.stem().string()), language, out);
    mdxDirty = false;
    tiesReordered = false;
    markOnDisk = false;  // the new file has none
}
void TableState::addTag(const TagDef& def)
{
    // The index is prepared first, then writability is checked, then batched rows reach the file
    // and the close mark is cleared, all before any file changes.
    ensureIndex();
    checkWritable();
    writePending();
    clearCloseMark();
    const std::string tagName = upperAscii(def.name);
    // After upper-casing, the name must have 1 to 10 characters and be new. The table holds at
    // most 47 tags.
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
    // Keys are computed before the tag joins the list, so writeIndex finds them ready.
    computeKeys(tag);
    tags.push_back(std::move(tag));
    try {
        writeIndex();
    } catch (...) {
        // A failed write removes the tag again, so memory keeps matching the file.
        tags.pop_back();
        throw;
    }
    // The table now has a production index; mark the indexed field too.
    header[28] = 1;
    // Only an expression that is exactly a field name marks a field. For field f=2, that is byte
    // 32 + 64 + 31 = 127 of the header.
    const int f = fieldIndex(def.expression);
    if (f >= 0)
        header[32 + std::size_t(f) * 32 + 31] = 1;
    touchDate();
    // The header is written back at offset 0 with its touched date, and dateWritten records that
    // this was done.
    pwriteAll(fd, dbfPath, header.data(), header.size(), 0);
    dateWritten = true;
}

}  // namespace dbase
