// Cursors: a view of the visible rows of a shared table state in one order,
// with field access, the edit buffer, filters and key lookups.
#include "dbase/tabla.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace dbase {

namespace {

std::string numberText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

bool truthChar(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

bool truthText(std::string_view s)
{
    s = trimBlanks(s);
    return !s.empty() && truthChar(s.front());
}

}  // namespace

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
    struct Slot {
        int offset;
        int width;
        FieldType type;
    };
    std::vector<Slot> layout;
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
    mutable std::uint32_t seenCur = 0;
    mutable std::uint64_t seenVersion = 0;
    mutable std::uint64_t seenReleases = 0;
    const char* browsedRecord() const
    {
        if (seenCur != cur || seenVersion != t->version || seenReleases != t->data.releases() || !seenRecord) {
            seenRecord = currentRecord();
            seenCur = cur;
            seenVersion = t->version;
            seenReleases = t->data.releases();
        }
        return seenRecord;
    }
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
        case Kind::Tag: return t->tags[std::size_t(tagIdx)].compare(t->language, a, b) < 0;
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
            auto it = std::lower_bound(view.begin(), view.end(), r);
            return it != view.end() && *it == r ? it.index() : view.size();
        }
        if (kind == Kind::Tag) {
            const TagState& tag = t->tags[std::size_t(tagIdx)];
            if (tag.expr) {
                const bool moved = tag.previousRecord == r && tag.previousVersion > viewVersion;
                if (!moved || logged == 1) {
                    const std::string_view key = moved ? std::string_view(tag.previousKey) : tag.keyOf(r);
                    const std::uint8_t lang = t->language;
                    auto it = std::lower_bound(view.begin(), view.end(), r, [&](std::uint32_t e, std::uint32_t) {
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
                    view.insert(std::lower_bound(view.begin(), view.end(), r, lessFn), r);
            } else if (visible) {
                if (view.empty() || less(view.back(), r))
                    view.push_back(r);  // a row appended in record order, or last in the tag
                else
                    view.insert(std::lower_bound(view.begin(), view.end(), r, lessFn), r);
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
        auto it = std::lower_bound(view.begin(), view.end(), cur,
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

// ---- Construction ----------------------------------------------------------------------

Cursor::Cursor(const std::filesystem::path& dir, std::string_view tableName, OpenMode mode) : d(new Impl)
{
    d->t = TableState::acquire(dir, tableName, mode, true);
    d->tableName = stripDbfExtension(tableName);
    d->path = d->t->dbfPath;
    d->mode = mode;
    d->touched.assign(d->t->fields.size(), 0);
    for (std::size_t f = 0; f < d->t->fields.size(); ++f)
        d->layout.push_back({d->t->offsets[f], d->t->fields[f].width, d->t->fields[f].type});
    try {
        first();
    } catch (...) {
        --d->t->cursors;
        if (mode == OpenMode::Exclusive)
            d->t->exclusive = false;
        throw;
    }
}

Cursor::~Cursor()
{
    if (!d || !d->t)
        return;
    TableState& t = *d->t;
    if (d->batching && --t.batchDepth == 0) {
        try {
            t.writePending();
        } catch (...) {
            // The rows of the batch are lost, as in a crash; the table stays as on disk.
        }
    }
    if (d->kind == Impl::Kind::Tag && d->tagIdx >= 0)
        --t.tags[std::size_t(d->tagIdx)].users;
    t.listeners.erase(std::remove_if(t.listeners.begin(), t.listeners.end(),
                                     [&](const TableState::Listener& l) { return l.owner == d.get(); }),
                      t.listeners.end());
    --t.cursors;
    if (d->mode == OpenMode::Exclusive)
        t.exclusive = false;
}

const std::string& Cursor::tableName() const { return d->tableName; }
const std::filesystem::path& Cursor::path() const { return d->path; }
bool Cursor::readOnly() const
{
    return d->mode == OpenMode::ReadOnly || !d->t->readOnlyReason.empty() || !d->t->fileWritable;
}
const std::vector<FieldDef>& Cursor::fields() const { return d->t->fields; }
int Cursor::fieldIndex(std::string_view name) const { return d->t->fieldIndex(name); }
bool Cursor::hasField(std::string_view name) const { return d->t->fieldIndex(name) >= 0; }

// ---- Reading fields -------------------------------------------------------------------------

std::string Cursor::getString(std::string_view field) const
{
    const int f = d->t->requireField(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    const std::string_view v = d->raw(f);
    switch (fd.type) {
    case FieldType::Character: {
        const std::string_view text = trimRight(v);
        return plainAscii(text) ? std::string(text) : toUtf8(d->t->codePage, text);
    }
    case FieldType::Logical: {
        const char c = v[0];
        if (truthChar(c))
            return "T";
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return "F";
        return {};
    }
    case FieldType::Memo: return toUtf8(d->t->codePage, d->memoText(f));
    default: return std::string(trimBlanks(v));
    }
}

long long Cursor::getInt(std::string_view field) const { return getInt(d->t->requireField(field)); }

long long Cursor::getInt(int field) const
{
    const int f = d->requireIndex(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    if ((fd.type == FieldType::Numeric || fd.type == FieldType::Float) && fd.width <= 18) {
        // Whole numbers, the usual content, without going through a double.
        const std::string_view s = trimBlanks(d->raw(f));
        long long v = 0;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && p == s.data() + s.size())
            return v;
    }
    const double v = d->number(f);
    if (!(v > -9.2e18 && v < 9.2e18))
        throw Error("El valor del campo " + fd.name + " de la tabla " + d->t->name +
                    " no es un número entero representable");
    return std::llround(v);
}

double Cursor::getDouble(std::string_view field) const { return d->number(d->t->requireField(field)); }

bool Cursor::getBool(std::string_view field) const { return getBool(d->t->requireField(field)); }

bool Cursor::getBool(int field) const
{
    const int f = d->requireIndex(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    const std::string_view v = d->raw(f);
    if (fd.type == FieldType::Logical)
        return truthChar(v[0]);
    if (fd.type == FieldType::Numeric || fd.type == FieldType::Float) {
        double x = 0;
        return parseNumber(v, x) && x != 0;
    }
    if (fd.type == FieldType::Memo)
        return truthText(d->memoText(f));
    return truthText(v);
}

std::string_view Cursor::getView(std::string_view field) const { return getView(d->t->requireField(field)); }

std::string_view Cursor::getView(int field) const
{
    const Impl& i = *d;
    if (std::size_t(field) >= i.layout.size()) [[unlikely]]
        i.noFieldNumber(field);
    const Impl::Slot& slot = i.layout[std::size_t(field)];
    const char* p = i.state == State::Browse ? i.browsedRecord() + slot.offset : i.fieldPtr(field);
    const std::string_view v(p, std::size_t(slot.width));
    switch (slot.type) {
    case FieldType::Character: {
        const std::string_view text = trimRight(v);
        if (plainAscii(text))
            return text;
        i.viewText = toUtf8(i.t->codePage, text);
        return i.viewText;
    }
    case FieldType::Logical: {
        const char c = v[0];
        if (truthChar(c))
            return "T";
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return "F";
        return {};
    }
    case FieldType::Memo: i.viewText = toUtf8(i.t->codePage, i.memoText(field)); return i.viewText;
    default: return trimBlanks(v);
    }
}

bool Cursor::isBlank(std::string_view field) const
{
    const int f = d->t->requireField(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    const std::string_view v = d->raw(f);
    if (fd.type == FieldType::Memo) {
        if (d->state != State::Browse && d->touched[std::size_t(f)])
            return d->memoText(f).empty();
        const std::string_view p = trimBlanks(v);
        return p.find_first_not_of('0') == std::string_view::npos;
    }
    if (fd.type == FieldType::Logical)
        return v[0] == ' ' || v[0] == '?';
    return trimBlanks(v).empty();
}

// ---- Setting fields ----------------------------------------------------------------------

void Cursor::setString(std::string_view field, std::string_view value) { setString(d->t->requireField(field), value); }

void Cursor::setString(int field, std::string_view value)
{
    d->requireEditing();
    const int f = d->requireIndex(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    switch (fd.type) {
    case FieldType::Character:
    case FieldType::Date:
        if (plainAscii(value))
            d->putRaw(f, value);  // the same bytes in every code page
        else
            d->putRaw(f, fromUtf8(d->t->codePage, value));
        break;
    case FieldType::Logical: {
        const std::string_view s = trimBlanks(value);
        if (s.empty())
            d->putRaw(f, " ");
        else
            d->putRaw(f, truthChar(s.front()) ? "T" : "F");
        break;
    }
    case FieldType::Memo:
        d->memos[f] = fromUtf8(d->t->codePage, value);
        d->touched[std::size_t(f)] = 1;
        break;
    case FieldType::Numeric:
    case FieldType::Float: {
        const std::string_view s = trimBlanks(value);
        if (s.empty()) {
            d->putRaw(f, "");
            break;
        }
        long long whole = 0;
        const char* b = s.data() + (s.front() == '+' ? 1 : 0);
        const auto [p, ec] = std::from_chars(b, s.data() + s.size(), whole);
        if (ec == std::errc() && p == s.data() + s.size() && b != p) {
            d->setWhole(f, whole);
            break;
        }
        double v = 0;
        if (!parseNumber(s, v))
            throw Error("El texto «" + std::string(value) + "» no es un número válido para el campo " + fd.name +
                        " de la tabla " + d->t->name);
        d->setNumber(f, v, std::string(s));
        break;
    }
    }
}

void Cursor::setInt(std::string_view field, long long value) { setInt(d->t->requireField(field), value); }

void Cursor::setInt(int field, long long value)
{
    d->requireEditing();
    const int f = d->requireIndex(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    switch (fd.type) {
    case FieldType::Numeric:
    case FieldType::Float: d->setWhole(f, value); break;
    case FieldType::Logical: d->putRaw(f, value != 0 ? "T" : "F"); break;
    default: setString(f, std::to_string(value)); break;
    }
}

void Cursor::setDouble(std::string_view field, double value)
{
    d->requireEditing();
    const int f = d->t->requireField(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    switch (fd.type) {
    case FieldType::Numeric:
    case FieldType::Float: d->setNumber(f, value, numberText(value)); break;
    case FieldType::Logical: d->putRaw(f, value != 0 ? "T" : "F"); break;
    default: setString(field, numberText(value)); break;
    }
}

void Cursor::setBool(std::string_view field, bool value) { setBool(d->t->requireField(field), value); }

void Cursor::setBool(int field, bool value)
{
    d->requireEditing();
    const int f = d->requireIndex(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    switch (fd.type) {
    case FieldType::Numeric:
    case FieldType::Float: d->setWhole(f, value ? 1 : 0); break;
    case FieldType::Memo: setString(f, value ? "T" : "F"); break;
    default: d->putRaw(f, value ? "T" : "F"); break;
    }
}

void Cursor::setBlank(std::string_view field)
{
    d->requireEditing();
    const int f = d->t->requireField(field);
    if (d->t->fields[std::size_t(f)].type == FieldType::Memo) {
        d->memos[f].clear();
        d->touched[std::size_t(f)] = 1;
    } else {
        d->putRaw(f, "");
    }
}

// ---- Navigation ------------------------------------------------------------------------------

void Cursor::first()
{
    d->browse(*this);
    d->ensureView();
    d->gap = false;
    if (d->view.empty()) {
        d->cur = 0;
        d->pos = 0;
        d->bofFlag = d->eofFlag = true;
        return;
    }
    d->pos = 0;
    d->cur = d->view[0];
    d->bofFlag = true;
    d->eofFlag = false;
}

void Cursor::last()
{
    d->browse(*this);
    d->ensureView();
    d->gap = false;
    if (d->view.empty()) {
        d->cur = 0;
        d->pos = 0;
        d->bofFlag = d->eofFlag = true;
        return;
    }
    d->pos = d->view.size() - 1;
    d->cur = d->view.back();
    d->eofFlag = true;
    d->bofFlag = false;
}

void Cursor::next()
{
    d->browse(*this);
    d->ensureView();
    if (d->gap) {
        d->gap = false;
        if (d->gapPos < d->view.size()) {
            d->pos = d->gapPos;
            d->cur = d->view[d->pos];
            d->bofFlag = d->eofFlag = false;
        } else {
            d->eofFlag = true;
        }
        return;
    }
    if (d->cur == 0 || d->pos + 1 >= d->view.size()) {
        d->eofFlag = true;
        return;
    }
    ++d->pos;
    const std::uint32_t was = d->cur;
    d->cur = d->view[d->pos];
    d->bofFlag = d->eofFlag = false;
    // Alone on the table and walking it in record order, the cursor lets go
    // of the rows it has left behind: a table of any size is read in the
    // same memory.
    TableState& t = *d->t;
    if (d->kind == Impl::Kind::Record && t.cursors == 1 && was >= 1 && d->cur == was + 1 &&
        t.data.chunkOf(was - 1) != t.data.chunkOf(d->cur - 1))
        t.data.release(t.data.chunkOf(was - 1));
}

void Cursor::prior()
{
    d->browse(*this);
    d->ensureView();
    if (d->gap) {
        d->gap = false;
        if (d->gapPos > 0 && !d->view.empty()) {
            d->pos = std::min(d->gapPos, d->view.size()) - 1;
            d->cur = d->view[d->pos];
            d->bofFlag = d->eofFlag = false;
        } else {
            d->bofFlag = true;
        }
        return;
    }
    if (d->cur == 0 || d->pos == 0) {
        d->bofFlag = true;
        return;
    }
    --d->pos;
    d->cur = d->view[d->pos];
    d->bofFlag = d->eofFlag = false;
}

bool Cursor::eof() const { return d->eofFlag; }
bool Cursor::bof() const { return d->bofFlag; }

bool Cursor::isEmpty() const
{
    d->ensureView();
    return d->view.empty();
}

std::size_t Cursor::recordCount() const
{
    d->ensureView();
    return d->view.size();
}

std::size_t Cursor::position() const
{
    d->ensureView();
    return d->cur == 0 ? 0 : d->pos;
}

void Cursor::moveTo(std::size_t position)
{
    d->browse(*this);
    d->ensureView();
    d->gap = false;
    if (d->view.empty()) {
        d->cur = 0;
        d->bofFlag = d->eofFlag = true;
        return;
    }
    d->pos = std::min(position, d->view.size() - 1);
    d->cur = d->view[d->pos];
    d->bofFlag = d->eofFlag = false;
}

std::uint32_t Cursor::recNo() const
{
    if (d->state == State::Insert)
        return 0;
    return d->cur;
}

Cursor::Bookmark Cursor::bookmark() const { return d->cur; }

bool Cursor::gotoBookmark(Bookmark b)
{
    d->browse(*this);
    d->ensureView();
    if (b < 1 || b > d->t->count || !d->passes(b))
        return false;
    auto it = std::lower_bound(d->view.begin(), d->view.end(), b,
                               [&](std::uint32_t x, std::uint32_t y) { return d->less(x, y); });
    if (it == d->view.end() || *it != b)
        return false;
    d->gap = false;
    d->cur = b;
    d->pos = std::size_t(it - d->view.begin());
    d->bofFlag = d->eofFlag = false;
    return true;
}

// ---- Editing --------------------------------------------------------------------------------

Cursor::State Cursor::state() const { return d->state; }

void Cursor::append()
{
    d->browse(*this);
    d->requireWritable();
    d->buf = d->t->blankRecord;
    std::fill(d->touched.begin(), d->touched.end(), 0);
    d->memos.clear();
    d->state = State::Insert;
}

void Cursor::edit()
{
    if (d->state != State::Browse)
        return;
    d->requireWritable();
    d->ensureView();
    if (d->cur < 1 || d->cur > d->t->count || d->t->deleted(d->cur))
        throw Error("No hay ninguna fila que modificar en la tabla " + d->t->name);
    d->buf.assign(d->t->rec(d->cur), d->t->recordLength);
    std::fill(d->touched.begin(), d->touched.end(), 0);
    d->memos.clear();
    d->editRec = d->cur;
    d->state = State::Edit;
}

void Cursor::post()
{
    if (d->state == State::Browse)
        return;
    TableState& t = *d->t;
    d->requireWritable();
    std::string& out = d->scratch;
    if (d->state == State::Edit) {
        if (d->editRec < 1 || d->editRec > t.count)
            throw Error("La fila que se modificaba en la tabla " + t.name + " ya no existe");
        // Only the fields set change: another cursor may have posted the others.
        out.assign(t.rec(d->editRec), t.recordLength);
        for (std::size_t f = 0; f < t.fields.size(); ++f)
            if (d->touched[f] && t.fields[f].type != FieldType::Memo)
                std::memcpy(out.data() + t.offsets[f], d->buf.data() + t.offsets[f], std::size_t(t.fields[f].width));
    } else {
        out = d->buf;
        out[0] = ' ';
    }
    for (const auto& [f, text] : d->memos) {
        const std::size_t off = std::size_t(t.offsets[std::size_t(f)]);
        const std::string ptr = t.writeMemo(text, std::string_view(out.data() + off, 10));
        std::memcpy(out.data() + off, ptr.data(), 10);
    }
    std::uint32_t r = 0;
    if (d->state == State::Edit) {
        r = d->editRec;
        t.writeRecord(r, out.data());
    } else {
        r = t.appendRecord(out.data());
    }
    d->state = State::Browse;
    d->memos.clear();
    d->cur = r;
    d->bofFlag = d->eofFlag = false;
    // A row that no longer passes the filter leaves the cursor before the row
    // that follows it, so that "edit, post, next" loops visit every row.
    d->ensureView();
    t.notify();
}

void Cursor::cancel()
{
    d->state = State::Browse;
    d->memos.clear();
}

void Cursor::beginBatch()
{
    d->browse(*this);
    d->requireWritable();
    if (d->batching)
        return;
    d->batching = true;
    ++d->t->batchDepth;
}

void Cursor::endBatch()
{
    if (!d->batching)
        return;
    d->browse(*this);
    d->batching = false;
    if (--d->t->batchDepth == 0)
        d->t->writePending();
}

void Cursor::remove()
{
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    d->requireWritable();
    d->ensureView();
    if (d->cur < 1 || d->cur > d->t->count || d->t->deleted(d->cur))
        throw Error("No hay ninguna fila que borrar en la tabla " + d->t->name);
    d->t->markDeleted(d->cur);
    d->bofFlag = d->eofFlag = false;
    d->ensureView();
    d->gap = false;
    d->t->notify();
}

// ---- Orders and lookups ----------------------------------------------------------------------

std::vector<std::string> Cursor::tagNames() const
{
    d->t->ensureIndex();
    std::vector<std::string> out;
    for (const TagState& tag : d->t->tags)
        out.push_back(tag.info.name);
    return out;
}

void Cursor::setTag(std::string_view tagName)
{
    d->browse(*this);
    if (tagName.empty()) {
        d->setTagIndex(-1);
        d->kind = Impl::Kind::Record;
        d->tagName.clear();
    } else {
        d->t->ensureIndex();
        const int idx = d->t->tagIndex(tagName);
        if (idx < 0)
            throw Error("La tabla " + d->t->name + " no tiene la etiqueta " + upperAscii(tagName));
        d->setTagIndex(idx);
        d->tagName = d->t->tags[std::size_t(idx)].info.name;
    }
    d->invalidate();
    d->ensureView();
}

const std::string& Cursor::tag() const { return d->tagName; }

void Cursor::setOrder(const std::vector<std::string>& fields)
{
    d->browse(*this);
    std::vector<int> idx;
    for (const std::string& f : fields)
        idx.push_back(d->t->requireField(f));
    d->setTagIndex(-1);
    d->tagName.clear();
    d->orderFields = std::move(idx);
    d->kind = d->orderFields.empty() ? Impl::Kind::Record : Impl::Kind::Fields;
    d->invalidate();
    d->ensureView();
}

bool Cursor::findKey(std::string_view value)
{
    d->browse(*this);
    if (d->kind != Impl::Kind::Tag)
        throw Error("La tabla " + d->t->name + " no tiene ninguna etiqueta activa para buscar");
    TagState& tag = d->t->tags[std::size_t(d->tagIdx)];
    if (!tag.expr)
        throw Error("La etiqueta " + tag.info.name + " de la tabla " + d->t->name + " no admite búsquedas");
    std::string key;
    if (tag.info.type == mdx::KeyType::Numeric) {
        double v = 0;
        if (!parseNumber(value, v))
            return false;
        key = mdx::numericKey(trimBlanks(value));
    } else {
        bool lossy = false;
        key = fromUtf8(d->t->codePage, value, &lossy);
        if (lossy || int(key.size()) > tag.info.keyLength)
            return false;
        key.resize(std::size_t(tag.info.keyLength), ' ');
    }
    d->t->ensureSorted(tag);
    const std::uint8_t lang = d->t->language;
    auto lo = std::lower_bound(tag.order.begin(), tag.order.end(), key,
                               [&](std::uint32_t r, const std::string& k) { return tag.compareKey(lang, k, r) > 0; });
    for (auto it = lo; it != tag.order.end() && tag.compareKey(lang, key, *it) == 0; ++it) {
        const bool exact = tag.info.type == mdx::KeyType::Numeric || tag.keyOf(*it) == key;
        if (exact && d->passes(*it)) {
            d->ensureView();
            d->cur = *it;
            d->bofFlag = d->eofFlag = false;
            d->relocate();
            return true;
        }
    }
    return false;
}

bool Cursor::findKey(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    if (d->kind == Impl::Kind::Tag && d->t->tags[std::size_t(d->tagIdx)].info.type == mdx::KeyType::Numeric &&
        std::strchr(buf, 'e') != nullptr)
        std::snprintf(buf, sizeof buf, "%.6f", value);
    return findKey(std::string_view(buf));
}

void Cursor::addTag(const TagDef& tag)
{
    d->browse(*this);
    if (d->mode != OpenMode::Exclusive)
        throw Error("Para añadir la etiqueta " + upperAscii(tag.name) + " la tabla " + d->t->name +
                    " debe estar abierta en exclusiva");
    d->t->addTag(tag);
}

void Cursor::setFilter(Filter filter)
{
    d->browse(*this);
    Filter old = std::move(d->filter);
    d->filter = std::move(filter);
    try {
        d->compile();
    } catch (...) {
        d->filter = std::move(old);
        d->compile();
        throw;
    }
    d->invalidate();
    first();
}

void Cursor::clearFilter()
{
    d->browse(*this);
    d->filter.clear();
    d->compiled.clear();
    d->invalidate();
    first();
}

const Filter& Cursor::filter() const { return d->filter; }

// ---- Changes ----------------------------------------------------------------------------------

std::uint64_t Cursor::version() const { return d->t->version; }

int Cursor::addChangeListener(std::function<void()> listener)
{
    const int id = d->t->nextListenerId++;
    d->t->listeners.push_back({id, d.get(), std::move(listener)});
    return id;
}

void Cursor::removeChangeListener(int id)
{
    auto& ls = d->t->listeners;
    ls.erase(std::remove_if(ls.begin(), ls.end(), [&](const TableState::Listener& l) { return l.id == id; }),
             ls.end());
}

}  // namespace dbase
