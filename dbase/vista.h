// A cursor's state: its view of the visible rows of a shared table state in
// one order (kept up to date from the table's log of changes), its filter,
// its edit buffer and the reads of the current row. Internal to the engine;
// cursor.cpp gives it the public interface of dbase.h.
#pragma once

#include "dbase/tabla.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace dbase {

inline std::string numberText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

inline bool truthChar(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }
// A logical field's byte as text: "T", "F", or empty when it is unset.
inline std::string_view logicalText(char c) {
    if (truthChar(c)) return "T";
    if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return "F";
    return {};
}

inline bool truthText(std::string_view s)
{
    s = trimBlanks(s);
    return !s.empty() && truthChar(s.front());
}

struct Cursor::Impl {
    struct Compiled {
        int field = 0;
        enum class Kind { Text, Number, Truth, Never } kind = Kind::Text;
        bool equal = true;
        std::string bytes;
        double number = 0;
        bool truth = false;
    };
    enum class Kind { Record, Tag, Fields };

    std::shared_ptr<TableState> t;
    std::string tableName;
    std::filesystem::path path;
    OpenMode mode = OpenMode::Shared;

    State state = State::Browse;
    std::string buf;
    std::vector<char> touched;
    std::map<int, std::string> memos;  // pending memo texts, file bytes
    std::uint32_t editRec = 0;
    std::string scratch;  // the row being posted
    mutable std::string viewText;  // getView's converted values
    // Each field's place, width and type, packed for the reads by number.
    struct alignas(16) Slot {  // a power of two: the count of slots needs no division
        int offset;
        int width;
        FieldType type;
        bool wordTail;  // a character field under 8 bytes with 8 bytes of the row ending with it
    };
    std::vector<Slot> layout;
    std::size_t slotCount = 0;  // layout.size()
    bool batching = false;  // inside beginBatch() .. endBatch()

    std::uint32_t cur = 0;
    bool bofFlag = true;
    bool eofFlag = true;

    Kind kind = Kind::Record;
    int tagIdx = -1;
    std::string tagName;
    std::vector<int> orderFields;

    Filter filter;
    std::vector<Compiled> compiled;

    OrderList view;
    std::uint32_t viewCount = 0;  // the table's rows when the view last caught up
    std::vector<std::uint32_t> changedScratch;  // reused by patch()
    std::uint64_t viewVersion = 0;
    bool viewValid = false;
    std::size_t pos = 0;
    // The current row vanished (deleted or filtered out by another cursor):
    // the cursor shows the row that follows, and the next step lands on it.
    bool gap = false;
    std::size_t gapPos = 0;

    // Walking (arbol.cpp): while the active tag's order is still only in the
    // index file (a table opened for reading on the clean-close mark), the
    // cursor moves over the tag's tree there and builds no view; in record
    // order on such a table, with rows hidden (deleted or filtered out), it
    // moves from row to row. Whatever needs positions or the whole order
    // leaves the walk for the view.
    std::unique_ptr<mdx::TreeWalk> walk;
    bool scanning = false;          // moving in record order
    bool walkPlaced = false;        // the walk stands on cur
    std::uint64_t walkVersion = 0;  // the table's version when the walk began
    bool startWalk();
    bool startScan();
    bool walking();
    void dropWalk()
    {
        walk.reset();
        scanning = false;
        viewValid = false;
    }
    // Each false when the walk had to stop: the caller goes on with the view.
    bool walkEnd(bool last);
    bool walkStep(bool forward);
    std::optional<bool> walkFind(const std::string& key);
    void placeWalk();
    std::uint32_t scanFrom(std::uint32_t r, bool forward);
    void walkFailed();

    // ---- Rows and fields ----

    const char* currentRecord() const
    {
        if (cur >= 1 && cur <= t->count)
            return t->rec(cur);
        return t->blankRecord.data();
    }
    // The current row as currentRecord(), remembered while neither the
    // cursor nor the table changes: reads of many fields of one row find it
    // without walking to the table's rows each time.
    mutable const char* seenRecord = nullptr;
    // seenRecord when it holds no byte above 127 (its character fields are
    // their own UTF-8, with no field to look at one by one), otherwise null.
    mutable const char* plainRecord = nullptr;
    mutable std::uint32_t seenCur = 0;
    mutable std::uint64_t seenStamp = 0;
    // Changes with every change of the table and every chunk of rows let go
    // of: both counts only grow, so their sum moves when either does.
    std::uint64_t rowStamp() const { return t->version + t->data.releases(); }
    [[gnu::always_inline]] bool seenCurrent() const
    {
        return seenCur == cur && seenStamp == rowStamp() && seenRecord;
    }
    [[gnu::always_inline]] const char* browsedRecord() const
    {
        if (!seenCurrent()) [[unlikely]]
            seeRecord();
        return seenRecord;
    }
    [[gnu::noinline]] void seeRecord() const
    {
        seenRecord = currentRecord();
        seenCur = cur;
        seenStamp = rowStamp();
        plainRecord = plainAscii(std::string_view(seenRecord, t->recordLength)) ? seenRecord : nullptr;
    }
    // A field's bytes by number (checked), the current row found as browsedRecord does.
    [[gnu::always_inline]] std::string_view slotView(int f) const
    {
        const Slot& slot = layout[std::size_t(f)];
        const char* p = state == State::Browse ? browsedRecord() + slot.offset : fieldPtr(f);
        return std::string_view(p, std::size_t(slot.width));
    }
    // A character field's bytes at p without trailing blanks.
    [[gnu::always_inline]] static std::string_view characterText(const char* p, const Slot& slot)
    {
        if constexpr (std::endian::native == std::endian::little) {
            if (slot.wordTail) {
                // A short field read as the last bytes of the word that ends
                // with it (the row holds the bytes before it): its trailing
                // blanks counted at once, a mark set just before it.
                std::uint64_t w;
                std::memcpy(&w, p + slot.width - 8, 8);
                const std::uint64_t m =
                    (w & 0xDFDFDFDFDFDFDFDFull) | (std::uint64_t(1) << (8 * (7 - slot.width)));
                return std::string_view(p, std::size_t(slot.width) - std::size_t(std::countl_zero(m)) / 8);
            }
        }
        return trimRight(std::string_view(p, std::size_t(slot.width)));
    }
    // getView's values other than a character field of a plain row while browsing.
    [[gnu::noinline]] std::string_view viewOf(int field) const;

    const char* fieldPtr(int f) const
    {
        if (state != State::Browse && touched[std::size_t(f)])
            return buf.data() + t->offsets[std::size_t(f)];
        if (state == State::Insert)
            return buf.data() + t->offsets[std::size_t(f)];
        return currentRecord() + t->offsets[std::size_t(f)];
    }
    std::string_view raw(int f) const
    {
        return std::string_view(fieldPtr(f), std::size_t(t->fields[std::size_t(f)].width));
    }

    double number(int f) const
    {
        const FieldDef& fd = t->fields[std::size_t(f)];
        switch (fd.type) {
        case FieldType::Logical: return truthChar(raw(f)[0]) ? 1.0 : 0.0;
        case FieldType::Memo: {
            double v = 0;
            const std::string text = memoText(f);
            if (!parseNumber(text, v))
                throw Error("El campo " + fd.name + " de la tabla " + t->name + " no contiene un número");
            return v;
        }
        default: break;
        }
        double v = 0;
        if (!parseNumber(raw(f), v))
            throw Error("El campo " + fd.name + " de la tabla " + t->name + " no contiene un número («" +
                        toUtf8(t->codePage, trimBlanks(raw(f))) + "»)");
        return v;
    }

    std::string memoText(int f) const
    {
        if (state != State::Browse && touched[std::size_t(f)]) {
            auto it = memos.find(f);
            return it == memos.end() ? std::string() : it->second;
        }
        if (state == State::Insert)
            return {};
        return t->readMemo(raw(f));
    }

    int requireIndex(int f) const
    {
        if (std::size_t(f) >= t->fields.size()) [[unlikely]]
            noFieldNumber(f);
        return f;
    }
    [[noreturn, gnu::noinline, gnu::cold]] void noFieldNumber(int f) const
    {
        throw Error("La tabla " + t->name + " no tiene el campo número " + std::to_string(f));
    }

    void requireEditing() const
    {
        if (state == State::Browse) [[unlikely]]
            notEditing();
    }
    [[noreturn]] void notEditing() const { throw Error("La tabla " + t->name + " no está en edición"); }
    void requireWritable() const
    {
        if (mode == OpenMode::ReadOnly)
            throw Error("La tabla " + t->name + " está abierta solo para lectura");
        t->checkWritable();
    }

    void putRaw(int f, std::string_view bytes)
    {
        const std::size_t width = std::size_t(t->fields[std::size_t(f)].width);
        char* p = buf.data() + t->offsets[std::size_t(f)];
        const std::size_t n = std::min(bytes.size(), width);
        if (width >= 8 && width <= 64) {
            // Blanks, then the value, in word-sized moves that stay inside
            // the field (the last one overlapping): no library calls for the
            // short fields that most rows are made of.
            constexpr std::uint64_t blanks = 0x2020202020202020ull;
            for (std::size_t i = 0; i + 8 <= width; i += 8)
                std::memcpy(p + i, &blanks, 8);
            std::memcpy(p + width - 8, &blanks, 8);
            const char* s = bytes.data();
            if (n >= 8) {
                std::uint64_t w;
                for (std::size_t i = 0; i + 8 <= n; i += 8) {
                    std::memcpy(&w, s + i, 8);
                    std::memcpy(p + i, &w, 8);
                }
                std::memcpy(&w, s + n - 8, 8);
                std::memcpy(p + n - 8, &w, 8);
            } else if (n >= 4) {
                std::uint32_t a, b;
                std::memcpy(&a, s, 4);
                std::memcpy(&b, s + n - 4, 4);
                std::memcpy(p, &a, 4);
                std::memcpy(p + n - 4, &b, 4);
            } else {
                for (std::size_t i = 0; i < n; ++i)
                    p[i] = s[i];
            }
        } else if (width < 8) {
            std::size_t i = 0;
            for (; i < n; ++i)
                p[i] = bytes[i];
            for (; i < width; ++i)
                p[i] = ' ';
        } else {
            std::memcpy(p, bytes.data(), n);
            std::memset(p + n, ' ', width - n);
        }
        touched[std::size_t(f)] = 1;
    }
    void putRightAligned(int f, const std::string& text)
    {
        const FieldDef& fd = t->fields[std::size_t(f)];
        std::string padded(std::size_t(fd.width) - std::min(text.size(), std::size_t(fd.width)), ' ');
        putRaw(f, padded + text);
    }
    [[noreturn]] void tooBig(int f, const std::string& valueText) const
    {
        throw Error("El valor " + valueText + " no cabe en el campo " + t->fields[std::size_t(f)].name +
                    " de la tabla " + t->name);
    }

    void setNumber(int f, double v, const std::string& shown)
    {
        const FieldDef& fd = t->fields[std::size_t(f)];
        if (!std::isfinite(v))
            tooBig(f, shown);
        char tmp[512];
        const int n = std::snprintf(tmp, sizeof tmp, "%.*f", fd.decimals, v);
        if (n < 0 || n >= int(sizeof tmp))
            tooBig(f, shown);
        std::string text(tmp, std::size_t(n));
        if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
            text.erase(0, 1);  // no "-0"
        if (int(text.size()) > fd.width)
            tooBig(f, shown);
        putRightAligned(f, text);
    }
    void setWhole(int f, long long v)
    {
        const FieldDef& fd = t->fields[std::size_t(f)];
        std::string text = std::to_string(v);
        if (fd.decimals > 0)
            text += "." + std::string(std::size_t(fd.decimals), '0');
        if (int(text.size()) > fd.width)
            tooBig(f, std::to_string(v));
        putRightAligned(f, text);
    }

    // ---- Filter ----

    // Visible: not deleted, passing the filter; nothing to read when every row is.
    bool shows(std::uint32_t r) const { return (compiled.empty() && t->deletedCount == 0) || passes(r); }

    bool passes(std::uint32_t r) const
    {
        const char* rec = t->rec(r);
        if (rec[0] == '*')
            return false;
        for (const Compiled& c : compiled) {
            const FieldDef& fd = t->fields[std::size_t(c.field)];
            const std::string_view v(rec + t->offsets[std::size_t(c.field)], std::size_t(fd.width));
            bool eq = false;
            switch (c.kind) {
            case Compiled::Kind::Never: eq = false; break;
            case Compiled::Kind::Text:
                if (fd.type == FieldType::Memo)
                    eq = t->readMemo(v) == c.bytes;
                else if (fd.type == FieldType::Character)
                    eq = trimRight(v) == c.bytes;
                else
                    eq = trimBlanks(v) == c.bytes;
                break;
            case Compiled::Kind::Number: {
                double x = 0;
                if (fd.type == FieldType::Logical)
                    x = truthChar(v[0]) ? 1 : 0;
                else if (!parseNumber(v, x)) {
                    eq = false;
                    break;
                }
                eq = x == c.number;
                break;
            }
            case Compiled::Kind::Truth:
                if (fd.type == FieldType::Numeric || fd.type == FieldType::Float) {
                    double x = 0;
                    eq = parseNumber(v, x) && (x != 0) == c.truth;
                } else {
                    eq = truthText(v) == c.truth;
                }
                break;
            }
            if (eq != c.equal)
                return false;
        }
        return true;
    }

    void compile()
    {
        std::vector<Compiled> out;
        for (const Condition& cond : filter) {
            Compiled c;
            c.field = t->requireField(cond.field);
            c.equal = cond.op == Condition::Op::Equal;
            const FieldType type = t->fields[std::size_t(c.field)].type;
            const bool numeric = type == FieldType::Numeric || type == FieldType::Float;
            if (const auto* s = std::get_if<std::string>(&cond.value)) {
                if (type == FieldType::Logical) {
                    c.kind = Compiled::Kind::Truth;
                    c.truth = truthText(*s);
                } else if (numeric) {
                    double v = 0;
                    if (parseNumber(*s, v)) {
                        c.kind = Compiled::Kind::Number;
                        c.number = v;
                    } else {
                        c.kind = Compiled::Kind::Text;
                        c.bytes = std::string(trimBlanks(*s));
                    }
                } else {
                    bool lossy = false;
                    std::string bytes = fromUtf8(t->codePage, *s, &lossy);
                    if (type == FieldType::Character)
                        bytes = std::string(trimRight(bytes));
                    else if (type == FieldType::Date)
                        bytes = std::string(trimBlanks(bytes));
                    c.kind = lossy ? Compiled::Kind::Never : Compiled::Kind::Text;
                    c.bytes = std::move(bytes);
                }
            } else if (const auto* d = std::get_if<double>(&cond.value)) {
                if (type == FieldType::Logical) {
                    c.kind = Compiled::Kind::Truth;
                    c.truth = *d != 0;
                } else {
                    c.kind = Compiled::Kind::Number;
                    c.number = *d;
                }
            } else {
                c.kind = Compiled::Kind::Truth;
                c.truth = std::get<bool>(cond.value);
            }
            out.push_back(std::move(c));
        }
        compiled = std::move(out);
    }

    // ---- Order and view ----

    int compareFields(std::uint32_t a, std::uint32_t b) const
    {
        const char* ra = t->rec(a);
        const char* rb = t->rec(b);
        for (int f : orderFields) {
            const FieldDef& fd = t->fields[std::size_t(f)];
            const std::string_view va(ra + t->offsets[std::size_t(f)], std::size_t(fd.width));
            const std::string_view vb(rb + t->offsets[std::size_t(f)], std::size_t(fd.width));
            int c = 0;
            switch (fd.type) {
            case FieldType::Character:
                c = mdx::compareKeys(mdx::KeyType::Character, t->language, va, vb);
                break;
            case FieldType::Numeric:
            case FieldType::Float: {
                double x = 0, y = 0;
                parseNumber(va, x);
                parseNumber(vb, y);
                c = x < y ? -1 : (x > y ? 1 : 0);
                break;
            }
            case FieldType::Logical: c = int(truthChar(va[0])) - int(truthChar(vb[0])); break;
            case FieldType::Date: c = va.compare(vb); break;
            case FieldType::Memo: break;
            }
            if (c != 0)
                return c;
        }
        return a < b ? -1 : (a > b ? 1 : 0);
    }

    bool less(std::uint32_t a, std::uint32_t b) const
    {
        switch (kind) {
        case Kind::Record: return a < b;
        case Kind::Tag: {
            TagState& tag = t->tags[std::size_t(tagIdx)];
            if (!tag.keysReady) [[unlikely]]
                t->ensureKeys(tag);
            return tag.compare(t->language, a, b) < 0;
        }
        case Kind::Fields: return compareFields(a, b) < 0;
        }
        return a < b;
    }

    void rebuild()
    {
        std::vector<std::uint32_t> rows;
        const std::uint32_t n = t->count;
        // Room for every row at once, its pages mapped in one call.
        auto room = [&] {
            rows.reserve(n);
            prefault(reinterpret_cast<char*>(rows.data()), std::size_t(n) * sizeof(std::uint32_t));
        };
        switch (kind) {
        case Kind::Record:
            if (compiled.empty() && t->deletedCount == 0) {
                view.assignRange(n);  // every row: no need to look at them
                viewCount = t->count;
                viewVersion = t->version;
                viewValid = true;
                return;
            } else {
                room();
                for (std::uint32_t r = 1; r <= n; ++r)
                    if (passes(r))
                        rows.push_back(r);
            }
            break;
        case Kind::Tag: {
            TagState& tag = t->tags[std::size_t(tagIdx)];
            t->ensureSorted(tag);
            if (compiled.empty() && t->deletedCount == 0) {
                view = tag.order;  // every row: no need to look at them
                viewCount = t->count;
                viewVersion = t->version;
                viewValid = true;
                return;
            }
            room();
            for (std::uint32_t r : tag.order)
                if (passes(r))
                    rows.push_back(r);
            break;
        }
        case Kind::Fields:
            room();
            for (std::uint32_t r = 1; r <= n; ++r)
                if (passes(r))
                    rows.push_back(r);
            std::sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) { return less(a, b); });
            break;
        }
        view.assign(rows);
        viewCount = t->count;
        viewVersion = t->version;
        viewValid = true;
    }

    // Where the view holds r, found by the key r had when the view last saw
    // it: the key before the one change made since, when that change moved it.
    std::size_t placeOf(std::uint32_t r, std::size_t logged) const
    {
        if (r > viewCount)
            return view.size();  // appended since: not in the view yet
        if (kind == Kind::Record) {
            auto it = view.lowerBound(r);
            return it != view.end() && *it == r ? it.index() : view.size();
        }
        if (kind == Kind::Tag) {
            TagState& tag = t->tags[std::size_t(tagIdx)];
            if (tag.expr) {
                t->ensureKeys(tag);
                const bool moved = tag.previousRecord == r && tag.previousVersion > viewVersion;
                if (!moved || logged == 1) {
                    const std::string_view key = moved ? std::string_view(tag.previousKey) : tag.keyOf(r);
                    const std::uint8_t lang = t->language;
                    auto it = view.lowerBound(r, [&](std::uint32_t e, std::uint32_t) {
                        const int c = tag.compareKey(lang, key, e);
                        return c > 0 || (c == 0 && e < r);
                    });
                    if (it != view.end() && *it == r)
                        return it.index();
                }
            }
        }
        return std::size_t(std::find(view.begin(), view.end(), r) - view.begin());
    }

    // Applies the changes logged since the view was built; false when a full
    // rebuild is cheaper or needed.
    bool patch()
    {
        std::vector<std::uint32_t>& changed = changedScratch;
        changed.clear();
        for (auto it = t->log.rbegin(); it != t->log.rend() && it->first > viewVersion; ++it)
            changed.push_back(it->second);
        const std::size_t logged = changed.size();
        if (changed.size() > 1) {
            std::sort(changed.begin(), changed.end());
            changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        }
        if (kind != Kind::Record && changed.size() > 64)
            return false;
        auto lessFn = [&](std::uint32_t a, std::uint32_t b) { return less(a, b); };
        if (changed.size() == 1) {
            // The usual case: one row posted. Every other row kept its place.
            const std::uint32_t r = changed.front();
            const bool visible = r <= t->count && passes(r);
            const std::size_t idx = pos < view.size() && view[pos] == r ? pos : placeOf(r, logged);
            if (idx < view.size()) {
                const bool inPlace = visible && (idx == 0 || less(view[idx - 1], r)) &&
                                     (idx + 1 == view.size() || less(r, view[idx + 1]));
                if (!inPlace)
                    view.erase(view.begin() + std::ptrdiff_t(idx));
                if (!inPlace && visible)
                    view.insert(view.lowerBound(r, lessFn), r);
            } else if (visible) {
                if (view.empty() || less(view.back(), r))
                    view.push_back(r);  // a row appended in record order, or last in the tag
                else
                    view.insert(view.lowerBound(r, lessFn), r);
            }
        } else {
            // Take every changed row out (the rest stays ordered), then merge
            // back those that are visible.
            std::vector<std::uint32_t> rows = view.toVector();
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [&](std::uint32_t r) {
                                          return std::binary_search(changed.begin(), changed.end(), r);
                                      }),
                       rows.end());
            std::vector<std::uint32_t> back;
            for (std::uint32_t r : changed)
                if (r <= t->count && passes(r))
                    back.push_back(r);
            std::sort(back.begin(), back.end(), lessFn);
            const std::size_t middle = rows.size();
            rows.insert(rows.end(), back.begin(), back.end());
            std::inplace_merge(rows.begin(), rows.begin() + std::ptrdiff_t(middle), rows.end(), lessFn);
            view.assign(rows);
        }
        viewCount = t->count;
        viewVersion = t->version;
        return true;
    }

    // Puts pos on the current row, or on the row that follows where it was.
    void relocate()
    {
        gap = false;
        if (cur >= 1 && cur <= t->count) {
            // Rows are unique in the view: where pos already shows cur, or cur
            // is the last row (just appended), that is its place.
            if (pos < view.size() && view[pos] == cur)
                return;
            if (!view.empty() && view.back() == cur) {
                pos = view.size() - 1;
                return;
            }
        }
        if (cur < 1 || cur > t->count) {
            cur = 0;
            if (view.empty()) {
                bofFlag = eofFlag = true;
            } else {
                pos = 0;
                cur = view[0];
            }
            return;
        }
        if (kind == Kind::Tag && !t->tags[std::size_t(tagIdx)].keysReady) {
            // A tag whose keys are not computed yet (a table opened for
            // reading): a pass over the order finds the row without them.
            const auto found = std::find(view.begin(), view.end(), cur);
            if (found != view.end()) {
                pos = found.index();
                return;
            }
        }
        auto it = view.lowerBound(cur,
                                   [&](std::uint32_t a, std::uint32_t b) { return less(a, b); });
        if (it != view.end() && *it == cur) {
            pos = std::size_t(it - view.begin());
            return;
        }
        gap = true;
        gapPos = std::size_t(it - view.begin());
        if (it != view.end()) {
            pos = std::size_t(it - view.begin());
            cur = *it;
        } else if (!view.empty()) {
            pos = view.size() - 1;
            cur = view.back();
            eofFlag = true;
        } else {
            cur = 0;
            pos = 0;
            bofFlag = eofFlag = true;
        }
    }

    void ensureView()
    {
        if (walk || scanning)
            dropWalk();
        if (!viewValid || viewVersion < t->resetVersion || viewVersion < t->logStart) {
            rebuild();
            relocate();
        } else if (viewVersion != t->version) {
            if (!patch())
                rebuild();
            relocate();
        } else if (cur != 0 && (pos >= view.size() || view[pos] != cur)) {
            relocate();
        }
    }

    void invalidate() { viewValid = false; }

    void browse(Cursor& self)
    {
        if (state != State::Browse)
            self.post();
    }

    void setTagIndex(int idx)
    {
        if (kind == Kind::Tag && tagIdx >= 0)
            --t->tags[std::size_t(tagIdx)].users;
        tagIdx = idx;
        if (idx >= 0) {
            kind = Kind::Tag;
            ++t->tags[std::size_t(idx)].users;
        } else if (kind == Kind::Tag) {
            kind = Kind::Record;
        }
    }
};

}  // namespace dbase
