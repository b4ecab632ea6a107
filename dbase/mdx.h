// Production index files (.mdx), index keys and the collations of the
// language drivers. Internal to the engine: the rest of the programs use
// dbase.h only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbase::mdx {

enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D' };

struct TagInfo {
    std::string name;
    std::string expression;  // as stored in the tag header
    bool descending = false;
    KeyType type = KeyType::Character;
    int keyLength = 0;  // C: the key's width; N: 12; D: 8
};

// Where a tag's tree lies in its file, for reading it node by node.
struct TreeShape {
    int blockSize = 0;       // bytes of a node
    std::uint32_t root = 0;  // page of the root node
    int item = 0;            // bytes of an entry: a record or child page, then the key
    int maxKeys = 0;         // entries a node has room for
};

// A tag as read from a file: its record numbers in tree order, with their keys.
struct TagRead {
    TagInfo info;
    TreeShape shape;
    std::vector<std::uint32_t> records;
    std::vector<std::string> keys;  // keys[i] belongs to records[i]; each keyLength bytes
    // parseMdxFlat only (keys stays empty): where key i starts in the parsed bytes.
    std::vector<std::size_t> keyOffsets;
};

struct MdxRead {
    std::uint8_t language = 0;  // header byte 31 (0 when the writer left it empty)
    std::vector<TagRead> tags;  // in tag-table order
};

// Reads a whole production index. A damaged file throws dbase::Error naming
// the file; it never reads out of bounds or loops.
MdxRead readMdx(const std::filesystem::path& file);
MdxRead parseMdx(std::string_view bytes, const std::string& fileNameForMessages);
// The same without copying the keys: they stay in `bytes` (see keyOffsets).
// Room for expectedKeys entries per tag is made at once (the table's rows).
MdxRead parseMdxFlat(std::string_view bytes, const std::string& fileNameForMessages, std::size_t expectedKeys = 0);
// parseMdxFlat over a file brought into `bytes` by parts: need(at, n) is
// called before bytes [at, at + n) are looked at (it throws dbase::Error
// when they cannot be read). Every tag's header is read; only tag `only`'s
// tree is walked (-1: none), the others come back without entries.
using NeedBytes = std::function<void(std::size_t at, std::size_t n)>;
MdxRead parseMdxPart(std::string_view bytes, const std::string& fileNameForMessages, const NeedBytes& need, int only,
                     std::size_t expectedKeys);

// A tag to write: entries already sorted in tag order (descending tags
// largest first; equal keys in ascending record order).
struct TagWrite {
    TagInfo info;
    std::vector<std::pair<std::string, std::uint32_t>> entries;  // (key bytes, record number)
};

// Writes a complete production index for `tableBaseName` (stored upper case)
// through a temporary file in the same folder and a rename.
void writeMdx(const std::filesystem::path& file, std::string_view tableBaseName, std::uint8_t language,
              const std::vector<TagWrite>& tags);

// The same tags with their keys held flat: entry i is record (*order)[i], whose
// key is the keyLength bytes at keys + ((*order)[i] - 1) * keyLength. No order:
// no entries.
struct TagWriteFlat {
    TagInfo info;
    const char* keys = nullptr;
    const std::vector<std::uint32_t>* order = nullptr;
};
void writeMdxFlat(const std::filesystem::path& file, std::string_view tableBaseName, std::uint8_t language,
                  const std::vector<TagWriteFlat>& tags);

// dBASE IV packed-decimal key (12 bytes) built from a numeric field's text
// ("  -3.75"); blank text gives the key of 0.
std::string numericKey(std::string_view fieldText);
double numericKeyValue(std::string_view key);
// The same key written to out (12 bytes) without allocating, for the usual
// text of a whole number ("   -42"); false (out untouched)
// for any other text, which numericKey handles.
bool plainIntegerKey(std::string_view fieldText, char* out);

// Collation of character keys for a language driver byte: 256 weights, or
// nullptr for plain unsigned byte order.
const std::uint8_t* collationWeights(std::uint8_t language);

// Compares two keys of one tag: < 0, 0, > 0 (ascending sense; the caller
// reverses for descending tags).
int compareKeys(KeyType type, std::uint8_t language, std::string_view a, std::string_view b);

// Key expressions the engine can maintain: a single field, fields joined with
// "+", and UPPER() of those. Field layout as in the record.
struct KeyField {
    std::string name;
    char type = 'C';
    int offset = 0;  // in the record, deletion flag included
    int width = 0;
    int decimals = 0;
};

class KeyExpression {
public:
    // nullopt when the expression is beyond the engine (the table then opens read-only).
    static std::optional<KeyExpression> parse(std::string_view expression, const std::vector<KeyField>& fields,
                                              std::uint8_t language);
    KeyType type() const { return type_; }
    int keyLength() const { return length_; }
    std::string key(const char* record) const;  // key bytes of one record

private:
    struct Part {
        int offset = 0;
        int width = 0;
    };
    std::vector<Part> parts_;
    bool upper_ = false;
    bool numeric_ = false;
    KeyType type_ = KeyType::Character;
    int length_ = 0;
    std::uint8_t language_ = 0;
};

}  // namespace dbase::mdx
