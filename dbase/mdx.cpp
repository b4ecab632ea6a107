// Production index files (.mdx): numeric keys, key comparison, key
// expressions, and reading and writing whole files.
//
// Layout: pages of 512 bytes, blocks of two pages. Pages 0-3 hold the file
// header and the tag table; every tag header and every B-tree node takes one
// block. Leaves carry record numbers; a branch carries (child, last key of the
// child) pairs plus a tail pointer to its rightmost child. A node is a leaf
// exactly when its tail pointer is 0.
#include "dbase/mdx.h"

#include "dbase/dbase.h"
#include "dbase/tabla.h"

#include <algorithm>
#include <utility>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbase::mdx {

// Defined in colacion.cpp.
std::uint8_t upperCaseByte(std::uint8_t language, std::uint8_t c);

namespace {

constexpr int kPage = 512;
constexpr int kPagesPerBlock = 2;
constexpr int kBlock = kPage * kPagesPerBlock;
constexpr int kHeaderPages = 4;      // file header + tag table
constexpr int kTagTable = 544;
constexpr int kTagSlot = 32;
// The 47 slots of 32 bytes, starting at byte 544, end at byte 2048, which is exactly the four
// header pages.
constexpr int kMaxTags = 47;
constexpr int kMaxKeyLength = 100;
constexpr int kMaxDepth = 32;        // far beyond any real tree (3000 keys of 100 bytes need 5)
// Every numeric key is 12 bytes: an exponent byte biased by 0x34, then a byte carrying the sign
// bit 0x80 and the digit count in bits 2 to 6, then ten bytes holding up to 20 decimal digits, two
// per byte.
constexpr int kNumericKeyLength = 12;

// Little-endian reads. The caller must keep at + 4 (or at + 2) within b, because string_view
// indexing is not checked.
std::uint32_t get32(std::string_view b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

std::uint16_t get16(std::string_view b, std::size_t at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

void put32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void put16(std::string& b, std::size_t at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

std::string asciiUpper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Digits of a numeric key as nibbles, at most 20.
int digitCount(std::string_view key) { return std::min((std::uint8_t(key[1]) >> 2) & 0x1F, 20); }

// Digit i is the high nibble of byte 2 + i / 2 when i is even, and the low nibble when i is odd.
// With digitCount capped at 20, the highest byte read is 11, which stays inside a 12-byte key.
int nibble(std::string_view key, int i)
{
    const auto byte = std::uint8_t(key[2 + i / 2]);
    return (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
}

// -1, 0 or 1. A digit count of 0 is zero whatever the other bytes say.
int numericSign(std::string_view key)
{
    if (digitCount(key) == 0)
        return 0;
    // The sign lives in the top bit of byte 1, and is read only once the digit count is known to
    // be nonzero.
    return (std::uint8_t(key[1]) & 0x80) ? -1 : 1;
}

// Orders numeric keys by value: negatives, then zero, then positives. Within one sign, a larger
// exponent byte means a larger magnitude, and equal exponents fall back to the digits. For
// example, -5 (exponent byte 0x35) against -50 (0x36) gives magnitude -1, which the negative sign
// flips to 1, so -5 sorts after -50.
int compareNumeric(std::string_view a, std::string_view b)
{
    // Keys shorter than 12 bytes cannot be decoded, so they are ordered as plain bytes.
    if (a.size() < kNumericKeyLength || b.size() < kNumericKeyLength)
        return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
    const int sa = numericSign(a);
    const int sb = numericSign(b);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (sa == 0)
        return 0;
    int magnitude = 0;  // |a| against |b|
    const auto ea = std::uint8_t(a[0]);
    const auto eb = std::uint8_t(b[0]);
    // This relies on the digits being normalised with no leading zero, so that the exponent alone
    // settles different magnitudes.
    if (ea != eb) {
        magnitude = ea < eb ? -1 : 1;
    } else {
        // Writers differ in the digit count (some round it up to even); the
        // digits beyond a key's own count are zero, so compare over the longer.
        const int n = std::max(digitCount(a), digitCount(b));
        for (int i = 0; i < n && magnitude == 0; ++i) {
            const int da = i < digitCount(a) ? nibble(a, i) : 0;
            const int db = i < digitCount(b) ? nibble(b, i) : 0;
            if (da != db)
                magnitude = da < db ? -1 : 1;
        }
    }
    // For negative keys the magnitude order is reversed.
    return sa > 0 ? magnitude : -magnitude;
}

// Builds the text of every "damaged file" error thrown by the readers below.
std::string damaged(const std::string& file, const std::string& what)
{
    return "El índice " + file + " está dañado: " + what;
}

// The date bytes of the header and tag headers: YY (from 1900) MM DD.
std::string todayBytes()
{
    // localtime_r fills a caller-owned tm rather than shared static storage. tm_year counts from
    // 1900, and the mask keeps it within one byte.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string d(3, '\0');
    d[0] = char(local.tm_year & 0xFF);
    d[1] = char(local.tm_mon + 1);
    d[2] = char(local.tm_mday);
    return d;
}

// True only for a nonempty run of ASCII letters, digits and underscores, so a single bare field
// name qualifies and anything with an operator or parenthesis does not.
bool isIdentifier(std::string_view s)
{
    if (s.empty())
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// ---- Reading ----------------------------------------------------------------

class TreeReader {
public:
    // Walks one tag's B-tree depth first and appends each leaf entry to tag in tree order. It
    // holds references to bytes, file and tag, so all three must outlive the reader.
    TreeReader(std::string_view bytes, int blockSize, const std::string& file, TagRead& tag, int itemLength,
               int maxKeys, bool flat, const NeedBytes* need)
        : bytes_(bytes), blockSize_(blockSize), file_(file), tag_(tag), item_(itemLength), maxKeys_(maxKeys),
          flat_(flat), need_(need)
    {
    }

    // Visits one node and then recurses into its children. depth counts edges from the root, and
    // page is a page number, not a byte offset.
    void walk(std::uint32_t page, int depth)
    {
        const std::string& name = tag_.info.name;
        if (depth > kMaxDepth)
            throw Error(damaged(file_, "el árbol de la etiqueta " + name + " es demasiado profundo"));
        // The whole block must lie inside the bytes, and the header pages can never be a node. The
        // 64-bit product avoids overflow for large page numbers.
        if (page < kHeaderPages || std::uint64_t(page) * kPage + std::uint64_t(blockSize_) > bytes_.size())
            throw Error(damaged(file_, "la etiqueta " + name + " apunta a una página que no existe (" +
                                           std::to_string(page) + ")"));
        // Sized on first use, one flag per page of the file, so a page number that passed the
        // bounds check always indexes it.
        if (visited_.empty())
            visited_.assign(bytes_.size() / kPage + 1, 0);
        // Marks the page and fails if it was already marked. This catches cycles and shared
        // subtrees, which would otherwise recurse or duplicate records.
        if (std::exchange(visited_[page], 1) != 0)
            throw Error(damaged(file_, "la página " + std::to_string(page) + " aparece dos veces en la etiqueta " +
                                           name));
        const std::size_t at = std::size_t(page) * kPage;
        // Lets a caller with only part of the file loaded bring in this block before any byte of
        // it is read.
        if (need_)
            (*need_)(at, std::size_t(blockSize_));
        const std::uint32_t n = get32(bytes_, at);
        // Bounding n by maxKeys keeps every entry and the tail read below inside the block, since
        // the parser checked that 12 + maxKeys * item fits in blockSize.
        if (n > std::uint32_t(maxKeys_))
            throw Error(damaged(file_, "un nodo de la etiqueta " + name + " dice tener " + std::to_string(n) +
                                           " claves"));
        // The tail pointer sits in the slot just past the last entry. In a branch with n keys,
        // that slot holds the page of child n + 1.
        const std::uint32_t tail = get32(bytes_, at + 8 + n * item_);
        const int keyLength = tag_.info.keyLength;
        if (tail == 0) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::size_t entry = at + 8 + i * item_;
                const std::uint32_t record = get32(bytes_, entry);
                // Record numbers are 1-based, so 0 in a leaf can only mean corruption.
                if (record == 0)
                    throw Error(damaged(file_, "la etiqueta " + name + " contiene el registro 0"));
                tag_.records.push_back(record);
                // In flat mode only the byte offset of the key within the file is kept, and no
                // copy is made. Those offsets stay meaningful only as long as the same bytes do.
                if (flat_)
                    tag_.keyOffsets.push_back(entry + 4);
                else
                    tag_.keys.emplace_back(bytes_.substr(entry + 4, keyLength));
            }
            return;
        }
        // Children are walked in slot order and the tail last, so leaves are appended left to
        // right and keys come out in index order.
        for (std::uint32_t i = 0; i < n; ++i)
            walk(get32(bytes_, at + 8 + i * item_), depth + 1);
        walk(tail, depth + 1);
    }

private:
    std::string_view bytes_;
    int blockSize_;
    const std::string& file_;
    TagRead& tag_;
    int item_;
    int maxKeys_;
    bool flat_;
    const NeedBytes* need_;
    // Zero means not yet seen. It is a vector of char rather than bool so that std::exchange can
    // work on a real element reference.
    std::vector<char> visited_;  // by page number (pages lie within the bytes)
};

// ---- Writing ----------------------------------------------------------------

// Splits n items into the fewest chunks of at most `most`, sizes differing by
// at most one (so no node is left nearly empty).
std::vector<std::pair<std::size_t, std::size_t>> splitEven(std::size_t n, std::size_t most)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;  // (first, count)
    if (n == 0)
        return out;
    // Example: n = 10, most = 4 gives chunks = 3, q = 3 and r = 1, which yields (0,4), (4,3),
    // (7,3). If n is 0 there are no chunks.
    const std::size_t chunks = (n + most - 1) / most;
    const std::size_t q = n / chunks;
    const std::size_t r = n % chunks;
    std::size_t first = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t size = q + (c < r ? 1 : 0);
        out.emplace_back(first, size);
        first += size;
    }
    return out;
}

// Where one tag ended up while writing: the page of its header block, its root node and its first
// and last leaf, plus item (bytes per entry) and maxKeys (entries per node).
struct BuiltTag {
    std::uint32_t headerPage = 0;
    std::uint32_t root = 0;
    std::uint32_t firstLeaf = 0;
    std::uint32_t lastLeaf = 0;
    int item = 0;
    int maxKeys = 0;
};

// Writes a temporary file next to the target, flushes it to disk, then renames it over the target.
// Readers see either the old file or the whole new one. On any failure the temporary file is
// removed and an Error is thrown.
void writeWhole(const std::filesystem::path& file, const std::string& bytes)
{
    const std::string target = file.string();
    const std::string temp = temporaryName(file);
    auto fail = [&](const char* what, int err) {
        throw Error("No se puede escribir el índice " + target + ": " + what + ": " + systemErrorText(err));
    };
    // O_TRUNC discards whatever a previous failed run left under the temporary name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("no se puede crear el archivo temporal", errno);
    // Locked while it is written: a clean-up of stale temporary files skips it.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The replacement keeps the permissions of the file it replaces.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    std::size_t done = 0;
    // write may store fewer bytes than asked, or be interrupted before writing anything, so the
    // loop resumes from done until every byte is out.
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved first because close and unlink may change it before the message is
            // built.
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            fail("error al escribir", err);
        }
        done += std::size_t(w);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        fail("error al guardar en disco", err);
    }
    // Renamed while still locked, then closed.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // errno is captured before close and unlink can overwrite it.
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        fail("no se puede sustituir el archivo", err);
    }
    ::close(fd);
    // Make the rename itself durable.
    syncDirectory(file.parent_path());
}

}  // namespace

// ---- Numeric keys -----------------------------------------------------------

std::string numericKey(std::string_view fieldText)
{
    // Example: "12.5" gives intPart "12", fraction "5", digits "125" and exponent 2. That makes
    // byte 0 = 0x36, byte 1 = 0x01 | 3 << 2 = 0x0D, byte 2 = 0x12 and byte 3 = 0x50, which is
    // 0.125 times ten squared.
    std::string key(kNumericKeyLength, '\0');
    std::string_view s = trim(fieldText);
    bool negative = false;
    // One sign is allowed, and it may be separated from the digits by blanks.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s = trim(s.substr(1));
    }
    std::string intPart;
    std::string fraction;
    int exponentShift = 0;
    bool inFraction = false;
    // Only the first '.' or ',' starts the fraction. A second separator, or any other character,
    // ends the number, and whatever follows is ignored.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            (inFraction ? fraction : intPart) += c;
        } else if ((c == '.' || c == ',') && !inFraction) {
            inFraction = true;
        } else if (c == 'e' || c == 'E') {
            // The exponent after 'e' shifts the decimal exponent. If from_chars finds no number,
            // exponentShift stays 0.
            std::string_view rest = s.substr(i + 1);
            if (!rest.empty() && rest.front() == '+')
                rest.remove_prefix(1);
            std::from_chars(rest.data(), rest.data() + rest.size(), exponentShift);
            break;
        } else {
            break;  // anything else ends the number
        }
    }
    // Leading zeros carry no value, so they are removed before the exponent is taken from the
    // length of the integer part.
    const std::size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
    std::string digits = intPart + fraction;
    int exponent = int(intPart.size());
    // With no integer digits, the exponent counts the fraction's leading zeros negatively. For
    // "0.05", lead is 1, so the exponent is -1 and the digits are "5".
    if (intPart.empty()) {
        const std::size_t lead = fraction.find_first_not_of('0');
        if (lead == std::string::npos)
            digits.clear();
        else {
            exponent = -int(lead);
            digits = fraction.substr(lead);
        }
    }
    // Only 20 digits fit in the key, so the rest are cut off, not rounded. Trailing zeros are then
    // dropped, so equal values get equal keys.
    if (digits.size() > 20)
        digits.resize(20);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    // Zero, of either sign and with any exponent, always gets the same two leading bytes and no
    // digits.
    if (digits.empty()) {
        key[0] = char(0x34);
        key[1] = char(0x01);
        return key;
    }
    // An exponent byte outside 0..255 cannot be stored: saturate.
    exponent = std::clamp(exponent + std::clamp(exponentShift, -400, 400), -0x34, 0xFF - 0x34);
    // The clamp keeps 0x34 + exponent within 0..255, so the byte does not wrap.
    key[0] = char((0x34 + exponent) & 0xFF);
    // Bit 0 is always set. The digit count (1..20) occupies bits 2 to 6 and the sign bit 0x80.
    key[1] = char(0x01 | (int(digits.size()) << 2) | (negative ? 0x80 : 0));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int d = digits[i] - '0';
        // The key starts zeroed, so OR-ing each digit into its nibble is enough.
        key[2 + i / 2] = char(std::uint8_t(key[2 + i / 2]) | (i % 2 == 0 ? d << 4 : d));
    }
    return key;
}

// A faster route for plain integers: spaces, an optional '-', and at most 20 digits. It writes the
// same 12 bytes numericKey would into out. It returns false, leaving out untouched, for anything
// else, including '+', tabs, a decimal point or an exponent.
bool plainIntegerKey(std::string_view fieldText, char* out)
{
    std::size_t b = 0, e = fieldText.size();
    while (b < e && fieldText[b] == ' ')
        ++b;
    while (e > b && fieldText[e - 1] == ' ')
        --e;
    bool negative = false;
    if (b < e && fieldText[b] == '-') {
        negative = true;
        ++b;
    }
    // An empty text, a lone '-' or more than 20 digits is refused.
    if (b == e || e - b > 20)
        return false;
    for (std::size_t i = b; i < e; ++i)
        if (fieldText[i] < '0' || fieldText[i] > '9')
            return false;
    while (b < e && fieldText[b] == '0')
        ++b;
    std::memset(out, 0, kNumericKeyLength);
    if (b == e) {  // zero, whatever its sign
        out[0] = char(0x34);
        out[1] = char(0x01);
        return true;
    }
    // Example: "-1200" gives exponent 4. Trailing zeros leave the digits "12", so out[0] = 0x38,
    // out[1] = 0x01 | 2 << 2 | 0x80 = 0x89 and out[2] = 0x12.
    const int exponent = int(e - b);
    std::size_t last = e;
    // This stops before b, because the digit at b is known to be nonzero.
    while (fieldText[last - 1] == '0')
        --last;
    const std::size_t digits = last - b;
    out[0] = char(0x34 + exponent);
    out[1] = char(0x01 | (int(digits) << 2) | (negative ? 0x80 : 0));
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = fieldText[b + i] - '0';
        out[2 + i / 2] = char(std::uint8_t(out[2 + i / 2]) | (i % 2 == 0 ? d << 4 : d));
    }
    return true;
}

// Turns a numeric key back into a double. Short keys and zero give 0.0.
double numericKeyValue(std::string_view key)
{
    if (key.size() < kNumericKeyLength || numericSign(key) == 0)
        return 0.0;
    std::string text = "0.";
    // At least one digit is written, so the text always parses, even when the count bits say 0 on
    // a nonzero sign.
    const int n = std::max(digitCount(key), 1);
    for (int i = 0; i < n; ++i)
        text += char('0' + std::min(nibble(key, i), 9));
    // Example: the key of 12.5 becomes "0.125e2". The exponent byte minus 0x34 is the power of ten
    // applied to 0.ddd.
    text += 'e' + std::to_string(int(std::uint8_t(key[0])) - 0x34);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return numericSign(key) < 0 ? -value : value;
}

// ---- Comparison ---------------------------------------------------------------

int compareKeys(KeyType type, std::uint8_t language, std::string_view a, std::string_view b)
{
    // Returns -1, 0 or 1. Only Character keys are compared through the language's collation
    // weights. Other non-numeric keys, such as Date keys, compare as raw bytes.
    if (type == KeyType::Numeric)
        return compareNumeric(a, b);
    const std::uint8_t* weights = type == KeyType::Character ? collationWeights(language) : nullptr;
    const std::size_t n = std::min(a.size(), b.size());
    // Equal bytes weigh the same: skip the common start eight bytes at a time
    // (neighbouring keys in a tag share long starts).
    std::size_t i = 0;
    // Equal bytes always have equal weights, so skipping identical 8-byte runs cannot change the
    // result. The first differing run is then rescanned byte by byte.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            break;
    }
    for (; i < n; ++i) {
        int x = std::uint8_t(a[i]);
        int y = std::uint8_t(b[i]);
        if (weights) {
            x = weights[x];
            y = weights[y];
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one key is a prefix of the other, the shorter one sorts first.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

// ---- Key expressions ------------------------------------------------------------

std::optional<KeyExpression> KeyExpression::parse(std::string_view expression, const std::vector<KeyField>& fields,
                                                  std::uint8_t language)
{
    // Accepts only field names joined by '+', optionally wrapped in UPPER(...) either as a whole
    // or term by term. Any expression it cannot reproduce exactly gives nullopt.
    std::string_view text = trim(expression);
    // Strips "UPPER(" and its matching ")" only when that parenthesis closes at the very end. For
    // "UPPER(A)+UPPER(B)", the first ')' closes at index 2 of "(A)+UPPER(B)", which is not the
    // end, so the whole expression is left for the terms.
    auto stripUpper = [](std::string_view& t) {
        if (t.size() >= 7 && asciiUpper(t.substr(0, 5)) == "UPPER") {
            std::string_view rest = trim(t.substr(5));
            // The parenthesis after UPPER must close at the very end.
            int depth = 0;
            std::size_t close = std::string_view::npos;
            for (std::size_t i = 0; i < rest.size() && close == std::string_view::npos; ++i) {
                if (rest[i] == '(')
                    ++depth;
                else if (rest[i] == ')' && --depth == 0)
                    close = i;
            }
            // If the parenthesis never closes, close stays npos and the text is left unchanged.
            if (!rest.empty() && rest.front() == '(' && close == rest.size() - 1) {
                t = trim(rest.substr(1, rest.size() - 2));
                return true;
            }
        }
        return false;
    };
    const bool outerUpper = stripUpper(text);
    if (text.empty())
        return std::nullopt;

    KeyExpression result;
    result.language_ = language;
    std::vector<const KeyField*> used;
    int termsUpper = 0;
    std::size_t start = 0;
    // The loop splits on every '+'. An empty term, such as the one in "A++B", makes the expression
    // fail.
    while (start <= text.size()) {
        const std::size_t plus = text.find('+', start);
        std::string_view term = trim(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
        // Per-term UPPER is stripped only when no outer UPPER was found.
        if (!outerUpper && stripUpper(term))
            ++termsUpper;
        // Parentheses left after stripping mean a function or grouping that is not supported.
        if (term.empty() || term.find_first_of("()") != std::string_view::npos)
            return std::nullopt;
        const std::string wanted = asciiUpper(term);
        // Field names match case-insensitively. If several fields share a name, the first one
        // wins.
        const auto it = std::find_if(fields.begin(), fields.end(),
                                     [&](const KeyField& f) { return asciiUpper(f.name) == wanted; });
        if (it == fields.end())
            return std::nullopt;
        used.push_back(&*it);
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    // UPPER() around some terms only is beyond us.
    if (termsUpper != 0 && termsUpper != int(used.size()))
        return std::nullopt;
    // Example: "UPPER(A)+UPPER(B)" counts 2 of 2 terms and is accepted as upper-cased.
    // "UPPER(A)+B" counts 1 of 2 and was refused above.
    result.upper_ = outerUpper || termsUpper != 0;

    // Only a lone N or F field makes a numeric key, with the fixed 12-byte length. Adding two
    // numeric fields together, or upper-casing one, is refused.
    if (used.size() == 1 && (used[0]->type == 'N' || used[0]->type == 'F')) {
        if (result.upper_)
            return std::nullopt;
        result.numeric_ = true;
        result.type_ = KeyType::Numeric;
        result.length_ = kNumericKeyLength;
        result.parts_.push_back({used[0]->offset, used[0]->width});
        return result;
    }
    // Date keys are stored by dBASE as a binary day number we cannot check
    // against a real engine here; rather than write keys it may not read, a
    // table with a date tag is left read-only.
    if (used.size() == 1 && used[0]->type == 'D')
        return std::nullopt;
    // Every term must be a C field of positive width. The key is the fields' bytes laid end to
    // end, in expression order.
    int length = 0;
    for (const KeyField* f : used) {
        if (f->type != 'C' || f->width <= 0)
            return std::nullopt;
        result.parts_.push_back({f->offset, f->width});
        length += f->width;
    }
    // The combined width must fit the 100-byte key limit that writing also enforces.
    if (length > kMaxKeyLength)
        return std::nullopt;
    result.type_ = KeyType::Character;
    result.length_ = length;
    return result;
}

std::string KeyExpression::key(const char* record) const
{
    // record must hold the whole record, since parts address it by field offset and width. Numeric
    // keys are built from the field's text.
    if (numeric_)
        return numericKey(std::string_view(record + parts_[0].offset, std::size_t(parts_[0].width)));
    std::string out;
    out.reserve(std::size_t(length_));
    for (const Part& p : parts_)
        out.append(record + p.offset, std::size_t(p.width));
    if (type_ == KeyType::Date)
        out.resize(8, ' ');
    // Upper-casing goes through the table language's case mapping, byte by byte, after the parts
    // are joined.
    if (upper_)
        for (char& c : out)
            c = char(upperCaseByte(language_, std::uint8_t(c)));
    return out;
}

// ---- Reading files ----------------------------------------------------------------

namespace {

// only < -1: every tag's tree is walked.
MdxRead parseMdxWith(std::string_view bytes, const std::string& file, bool flat, std::size_t expectedKeys,
                     const NeedBytes* need = nullptr, int only = -2)
{
    // only selects the tag whose tree is walked: below -1 means every tag, -1 means none (headers
    // only), and t means tag t alone. Tags are kept in table order either way.
    if (bytes.size() < std::size_t(kHeaderPages * kPage))
        throw Error(damaged(file, "es demasiado corto"));
    if (need)
        (*need)(0, std::size_t(kHeaderPages * kPage));
    MdxRead out;
    out.language = std::uint8_t(bytes[31]);
    // The header declares its own pages per block and block size. A block size of 0 is taken to
    // mean pages times 512, and any other mismatch is refused.
    const int pagesPerBlock = get16(bytes, 20);
    int blockSize = get16(bytes, 22);
    if (pagesPerBlock < 1 || pagesPerBlock > 64)
        throw Error(damaged(file, "el tamaño de bloque no es válido"));
    if (blockSize == 0)
        blockSize = pagesPerBlock * kPage;
    if (blockSize != pagesPerBlock * kPage)
        throw Error(damaged(file, "el tamaño de bloque no es válido"));
    const int tagCount = get16(bytes, 28);
    if (tagCount > kMaxTags)  // 47 slots fit before page 4
        throw Error(damaged(file, "dice tener " + std::to_string(tagCount) + " etiquetas"));

    for (int t = 0; t < tagCount; ++t) {
        const std::size_t slot = kTagTable + std::size_t(t) * kTagSlot;
        TagRead tag;
        const std::string_view rawName = bytes.substr(slot + 4, 11);
        // The name runs up to the first NUL, or fills all 11 bytes if there is none.
        tag.info.name = std::string(rawName.substr(0, std::min(rawName.find('\0'), rawName.size())));
        const std::string& name = tag.info.name;
        const std::uint32_t headerPage = get32(bytes, slot);
        // A tag header needs only one page, but it must lie past the four header pages and inside
        // the file.
        if (headerPage < kHeaderPages || std::uint64_t(headerPage) * kPage + kPage > bytes.size())
            throw Error(damaged(file, "la cabecera de la etiqueta " + name + " está fuera del archivo"));
        const std::size_t h = std::size_t(headerPage) * kPage;
        if (need)
            (*need)(h, std::size_t(kPage));
        const std::uint32_t root = get32(bytes, h);
        // Bit 0x08 of byte 8 marks a descending tag.
        tag.info.descending = (std::uint8_t(bytes[h + 8]) & 0x08) != 0;
        const char type = bytes[h + 9];
        if (type != 'C' && type != 'N' && type != 'D')
            throw Error(damaged(file, "la etiqueta " + name + " tiene un tipo de clave desconocido"));
        tag.info.type = KeyType(type);
        tag.info.keyLength = get16(bytes, h + 12);
        const int maxKeys = get16(bytes, h + 14);
        const int item = get16(bytes, h + 18);
        // These bounds guarantee that a node of maxKeys entries of item bytes, plus the count and
        // tail words, fits in one block. TreeReader's reads depend on that.
        if (tag.info.keyLength < 1 || tag.info.keyLength > 240 || item < tag.info.keyLength + 4 || maxKeys < 1 ||
            12 + std::int64_t(maxKeys) * item > blockSize)
            throw Error(damaged(file, "la etiqueta " + name + " tiene medidas de clave no válidas"));
        const std::string_view expr = bytes.substr(h + 24, 220);
        tag.info.expression = std::string(expr.substr(0, std::min(expr.find('\0'), expr.size())));
        // The tree's shape is kept even when the tree is not walked, so it can be read later.
        tag.shape = {blockSize, root, item, maxKeys};
        const bool walked = only < -1 || only == t;
        // Capacity is reserved once for the expected key count, so walking a large tag does not
        // reallocate.
        if (flat && walked) {
            tag.records.reserve(expectedKeys);
            tag.keyOffsets.reserve(expectedKeys);
            prefault(reinterpret_cast<char*>(tag.records.data()), expectedKeys * sizeof(std::uint32_t));
            prefault(reinterpret_cast<char*>(tag.keyOffsets.data()), expectedKeys * sizeof(std::size_t));
        }
        if (walked)
            TreeReader(bytes, blockSize, file, tag, item, maxKeys, flat, need).walk(root, 0);
        out.tags.push_back(std::move(tag));
    }
    return out;
}

}  // namespace

// Copies every key of every tag into the result. The bytes may be discarded afterwards.
MdxRead parseMdx(std::string_view bytes, const std::string& file) { return parseMdxWith(bytes, file, false, 0); }

MdxRead parseMdxFlat(std::string_view bytes, const std::string& file, std::size_t expectedKeys)
{
    return parseMdxWith(bytes, file, true, expectedKeys);
}

MdxRead parseMdxPart(std::string_view bytes, const std::string& file, const NeedBytes& need, int only,
                     std::size_t expectedKeys)
{
    // Any negative only means "walk no tree" here, so a caller cannot ask for all trees through
    // this entry point.
    return parseMdxWith(bytes, file, true, expectedKeys, &need, only < 0 ? -1 : only);
}

MdxRead readMdx(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error("No se puede abrir el índice " + file.string());
    // Reads the whole file into memory and parses it. The result does not refer to the buffer
    // because parseMdx copies keys.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error("No se puede leer el índice " + file.string());
    return parseMdx(bytes, file.string());
}

// ---- Writing files ----------------------------------------------------------------

namespace {

// The whole file for tags whose entries the source gives: info(t), size(t),
// key(t, i) and record(t, i). The blocks go straight into the file's bytes,
// which are then written in one piece.
template <class Source>
void writeMdxFrom(const std::filesystem::path& file, std::string_view tableBaseName, std::uint8_t language,
                  const Source& tags)
{
    // Source must provide count(), info(t), size(t), key(t, i) and record(t, i), with the keys of
    // each tag already in index order. Every node is written from that order as given.
    const std::string target = file.string();
    const std::size_t tagCount = tags.count();
    if (tagCount > std::size_t(kMaxTags))
        throw Error("El índice " + target + " no admite más de 47 etiquetas");
    std::uint32_t nextPage = kHeaderPages;
    std::vector<BuiltTag> built(tagCount);
    for (std::size_t t = 0; t < tagCount; ++t) {
        const TagInfo& info = tags.info(t);
        // Every key of a tag must have exactly keyLength bytes, because nodes copy fixed-size
        // slots.
        if (info.keyLength < 1 || info.keyLength > kMaxKeyLength)
            throw Error("La etiqueta " + info.name + " del índice " + target + " tiene una clave de longitud " +
                        std::to_string(info.keyLength));
        for (std::size_t i = 0, n = tags.size(t); i < n; ++i)
            if (int(tags.key(t, i).size()) != info.keyLength)
                throw Error("La etiqueta " + info.name + " del índice " + target +
                            " recibió una clave de longitud distinta de " + std::to_string(info.keyLength));
        // An entry is a 4-byte record or child pointer plus the key, rounded up to a multiple of
        // 4. For example, keyLength 10 gives item 16 and maxKeys (1024 - 12) / 16 = 63.
        built[t].item = (info.keyLength + 4 + 3) / 4 * 4;
        built[t].maxKeys = (kBlock - 12) / built[t].item;
        built[t].headerPage = nextPage;
        nextPage += kPagesPerBlock;
    }

    // Blocks take pages in increasing order after the tag headers: each is
    // built in place at the end of the file's bytes.
    // The blocks every tag's tree will take, counted ahead so that the
    // file's bytes are allocated once instead of growing block by block.
    std::size_t pages = nextPage;
    // This count mirrors the building loop below. With 10000 keys, item 16 and 62 per leaf, that
    // is 162 leaves, 3 branches and 1 root, which adds (162 + 3 + 1) * 2 pages.
    for (std::size_t t = 0; t < tagCount; ++t) {
        const BuiltTag& b = built[t];
        const std::size_t perLeaf = b.maxKeys > 2 ? std::size_t(b.maxKeys - 1) : std::size_t(b.maxKeys);
        std::size_t level = std::max<std::size_t>(splitEven(tags.size(t), perLeaf).size(), 1);
        pages += level * kPagesPerBlock;
        while (level > 1) {
            level = splitEven(level, std::size_t(b.maxKeys)).size();
            pages += level * kPagesPerBlock;
        }
    }
    std::string out;
    // Reserving the exact total keeps out.data() stable while newBlock grows the string. Only the
    // header pages and tag header blocks exist at first, all zeroed.
    out.reserve(pages * kPage);
    prefault(out.data(), pages * kPage);
    out.resize(std::size_t(nextPage) * kPage, '\0');
    // Appends one zeroed block and returns its first page. Pages are therefore handed out in
    // increasing order, and the zeroed bytes leave a leaf's tail pointer 0.
    auto newBlock = [&]() {
        const std::uint32_t page = nextPage;
        nextPage += kPagesPerBlock;
        out.resize(std::size_t(nextPage) * kPage, '\0');
        return page;
    };
    for (std::size_t t = 0; t < tagCount; ++t) {
        const std::size_t entries = tags.size(t);
        BuiltTag& b = built[t];
        const int keyLength = tags.info(t).keyLength;
        // Leaves keep one free slot, as a rebuilt dBASE index does, so the
        // other programs' next insert does not split at once.
        const std::size_t perLeaf = b.maxKeys > 2 ? std::size_t(b.maxKeys - 1) : std::size_t(b.maxKeys);
        struct Node {
            std::uint32_t page;
            std::string lastKey;
        };
        std::vector<Node> level;
        auto leaves = splitEven(entries, perLeaf);
        // A tag with no entries still gets one empty leaf, which serves as its root.
        if (leaves.empty())
            leaves.emplace_back(0, 0);
        // A leaf entry is the record number at offset 8 and the key at offset 12 within its slot,
        // which is where TreeReader looks for them.
        for (const auto& [first, count] : leaves) {
            const std::uint32_t page = newBlock();
            const std::size_t block = std::size_t(page) * kPage;
            put32(out, block, std::uint32_t(count));
            for (std::size_t i = 0; i < count; ++i) {
                const std::string_view key = tags.key(t, first + i);
                put32(out, block + 8 + i * b.item, tags.record(t, first + i));
                std::memcpy(out.data() + block + 12 + i * b.item, key.data(), key.size());
            }
            // Each leaf passes up its last key. An empty leaf passes up an all-zero key of the
            // right length.
            level.push_back({page, count ? std::string(tags.key(t, first + count - 1))
                                         : std::string(std::size_t(keyLength), '\0')});
        }
        b.firstLeaf = level.front().page;
        b.lastLeaf = level.back().page;
        // Each pass groups the nodes of one level under new branches until a single node, the
        // root, remains. A single leaf is its own root.
        while (level.size() > 1) {
            // A branch holds at most maxKeys - 1 keys: the tail pointer takes a
            // slot, and some readers loop on a branch filled to maxKeys.
            std::vector<Node> up;
            for (const auto& [first, count] : splitEven(level.size(), std::size_t(b.maxKeys))) {
                const std::uint32_t page = newBlock();
                const std::size_t block = std::size_t(page) * kPage;
                // A branch with count children stores count - 1 keys. The last child's page lands
                // in the slot after those keys, which is where readers look for the tail pointer.
                put32(out, block, std::uint32_t(count - 1));
                for (std::size_t j = 0; j < count; ++j) {
                    const Node& child = level[first + j];
                    put32(out, block + 8 + j * b.item, child.page);
                    // The last child's key is not stored in this branch. It is passed up as this
                    // branch's own last key.
                    if (j + 1 < count)
                        std::memcpy(out.data() + block + 12 + j * b.item, child.lastKey.data(), child.lastKey.size());
                }
                up.push_back({page, level[first + count - 1].lastKey});
            }
            level = std::move(up);
        }
        b.root = level.front().page;
    }

    // The file header is filled in only after every block exists, because it records the final
    // page count.
    const std::string today = todayBytes();
    out[0] = 0x02;
    out.replace(1, 3, today);
    // The table name is stored upper-cased and cut to 15 bytes.
    std::string base = asciiUpper(tableBaseName);
    if (base.size() > 15)
        base.resize(15);
    out.replace(4, base.size(), base);
    put16(out, 20, kPagesPerBlock);
    put16(out, 22, kBlock);
    out[24] = 0x01;
    out[25] = 0x30;
    out[26] = 0x20;
    put16(out, 28, std::uint16_t(tagCount));
    out[31] = char(language);
    // Offset 32 holds the total number of pages in the file, including the last block written.
    put32(out, 32, nextPage);
    out.replace(44, 3, today);
    out[529] = 0x01;

    // Tag names also form a binary search tree over the slots (1-based).
    std::vector<std::string> names;
    // Slot names are upper-cased and cut to 10 bytes. The same bytes are used for the search tree
    // and stored in the slot.
    for (std::size_t t = 0; t < tagCount; ++t) {
        std::string n = asciiUpper(tags.info(t).name);
        if (n.size() > 10)
            n.resize(10);
        names.push_back(n);
    }
    std::vector<int> left(tagCount), right(tagCount), parent(tagCount);
    // Slot 1 is the root. Each later name descends left when smaller and right otherwise, so
    // duplicate names go right. Links are slot numbers, and 0 means none. For names B, A, C, this
    // sets left = 2 and right = 3 on slot 1.
    for (std::size_t i = 1; i < tagCount; ++i) {
        std::size_t j = 0;
        for (;;) {
            if (names[i] < names[j]) {
                if (left[j] == 0) {
                    left[j] = int(i + 1);
                    parent[i] = int(j + 1);
                    break;
                }
                j = std::size_t(left[j] - 1);
            } else {
                if (right[j] == 0) {
                    right[j] = int(i + 1);
                    parent[i] = int(j + 1);
                    break;
                }
                j = std::size_t(right[j] - 1);
            }
        }
    }
    for (std::size_t t = 0; t < tagCount; ++t) {
        const TagInfo& info = tags.info(t);
        const BuiltTag& b = built[t];
        const std::size_t slot = kTagTable + t * kTagSlot;
        // The slot points at the tag's header block. Its bytes 16 to 18 hold the search-tree links
        // computed above.
        put32(out, slot, b.headerPage);
        out.replace(slot + 4, names[t].size(), names[t]);
        out[slot + 15] = 0x10;
        out[slot + 16] = char(left[t]);
        out[slot + 17] = char(right[t]);
        out[slot + 18] = char(parent[t]);
        out[slot + 19] = 0x02;
        out[slot + 20] = char(info.type);

        // The tag header mirrors what parseMdxWith reads back: the root, the descending flag, the
        // type, the key length, maxKeys and item.
        const std::size_t h = std::size_t(b.headerPage) * kPage;
        put32(out, h, b.root);
        out[h + 8] = char(0x10 | (info.descending ? 0x08 : 0));
        out[h + 9] = char(info.type);
        put16(out, h + 12, std::uint16_t(info.keyLength));
        put16(out, h + 14, std::uint16_t(b.maxKeys));
        put16(out, h + 16, info.type == KeyType::Date ? 1 : 0);
        put16(out, h + 18, std::uint16_t(b.item));
        out[h + 20] = 0x01;
        // The expression is stored NUL-terminated in a 220-byte field, so at most 219 bytes are
        // kept.
        std::string expression = info.expression;
        if (expression.size() > 219)
            expression.resize(219);
        out.replace(h + 24, expression.size(), expression);
        // This flag is 0 only for a tag written with no entries.
        out[h + 246] = tags.size(t) == 0 ? 0 : 1;
        put32(out, h + 248, b.firstLeaf);
        put32(out, h + 252, b.lastLeaf);
        out.replace(h + 257, 3, today);
        // The flag is set only when the expression is a single bare identifier.
        out[h + 480] = isIdentifier(expression) ? 1 : 0;
    }
    // All the file's bytes are built in memory first and then replace the file in one step.
    writeWhole(file, out);
}

}  // namespace

// Adapts TagWrite, whose entries are (key, record) pairs already in index order, to the source
// interface writeMdxFrom expects.
void writeMdx(const std::filesystem::path& file, std::string_view tableBaseName, std::uint8_t language,
              const std::vector<TagWrite>& tags)
{
    struct Source {
        const std::vector<TagWrite>& tags;
        std::size_t count() const { return tags.size(); }
        const TagInfo& info(std::size_t t) const { return tags[t].info; }
        std::size_t size(std::size_t t) const { return tags[t].entries.size(); }
        std::string_view key(std::size_t t, std::size_t i) const { return tags[t].entries[i].first; }
        std::uint32_t record(std::size_t t, std::size_t i) const { return tags[t].entries[i].second; }
    };
    writeMdxFrom(file, tableBaseName, language, Source{tags});
}

// Adapts TagWriteFlat: order lists record numbers in index order, and keys holds one
// keyLength-byte key per record, stored by record number.
void writeMdxFlat(const std::filesystem::path& file, std::string_view tableBaseName, std::uint8_t language,
                  const std::vector<TagWriteFlat>& tags)
{
    struct Source {
        const std::vector<TagWriteFlat>& tags;
        std::size_t count() const { return tags.size(); }
        const TagInfo& info(std::size_t t) const { return tags[t].info; }
        // A null order means the tag has no entries.
        std::size_t size(std::size_t t) const { return tags[t].order ? tags[t].order->size() : 0; }
        std::string_view key(std::size_t t, std::size_t i) const
        {
            const std::size_t len = std::size_t(tags[t].info.keyLength);
            // Record numbers are 1-based, so the key of record r starts at (r - 1) * keyLength
            // within keys. For example, record 3 with 10-byte keys starts at byte 20.
            return std::string_view(tags[t].keys + std::size_t((*tags[t].order)[i] - 1) * len, len);
        }
        std::uint32_t record(std::size_t t, std::size_t i) const { return (*tags[t].order)[i]; }
    };
    writeMdxFrom(file, tableBaseName, language, Source{tags});
}

}  // namespace dbase::mdx
