// Cursors: the public interface over a cursor's state (vista.h): field
// access, editing, navigation, orders, key lookups and change listeners.
#include "dbase/vista.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace dbase {

// ---- Construction ----------------------------------------------------------------------

Cursor::Cursor(const std::filesystem::path& dir, std::string_view tableName, OpenMode mode) : d(new Impl)
{
    // acquire counts this cursor on the table; the destructor, and the catch below, take that
    // count back.
    d->t = TableState::acquire(dir, tableName, mode, true);
    d->tableName = stripDbfExtension(tableName);
    d->path = d->t->dbfPath;
    d->mode = mode;
    d->touched.assign(d->t->fields.size(), 0);
    for (std::size_t f = 0; f < d->t->fields.size(); ++f) {
        const FieldDef& fd = d->t->fields[f];
        const int offset = d->t->offsets[f];
        // Each slot caches the field's offset, width and type. The flag is true for a character
        // field narrower than 8 bytes whose end reaches at least byte 8 of the row, for example
        // offset 3 and width 5.
        d->layout.push_back({offset, fd.width, fd.type,
                             fd.type == FieldType::Character && fd.width < 8 && offset + fd.width >= 8});
    }
    d->slotCount = d->layout.size();
    try {
        // A constructor that throws never runs the destructor, so the cursor count and the
        // exclusive flag are undone here before rethrowing.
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
    // Destroying a cursor still in a batch ends that batch, and the last batch to end writes the
    // pending rows. Errors are swallowed because the destructor must not throw.
    if (d->batching && --t.batchDepth == 0) {
        try {
            t.writePending();
        } catch (...) {
            // The rows of the batch are lost, as in a crash; the table stays as on disk.
        }
    }
    if (d->kind == Impl::Kind::Tag && d->tagIdx >= 0)
        --t.tags[std::size_t(d->tagIdx)].users;
    // Listeners owned by this cursor are removed so the table never calls into a destroyed Impl.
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
    // The cursor is read-only if it was opened that way, if the table recorded a reason, or if the
    // file cannot be written.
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
        // Character fields lose their trailing blanks. Plain ASCII is copied without going through
        // the code page.
        const std::string_view text = trimRight(v);
        return plainAscii(text) ? std::string(text) : toUtf8(d->t->codePage, text);
    }
    case FieldType::Logical: return std::string(logicalText(v[0]));
    case FieldType::Memo: return toUtf8(d->t->codePage, d->memoText(f));
    // Numeric, float and date fields are returned as their trimmed text.
    default: return std::string(trimBlanks(v));
    }
}

long long Cursor::getInt(std::string_view field) const { return getInt(d->t->requireField(field)); }

long long Cursor::getInt(int field) const
{
    const int f = d->requireIndex(field);
    const Impl::Slot& slot = d->layout[std::size_t(f)];
    // Widths up to 18 digits always fit in a long long. "  42" parses directly to 42, while "3.5"
    // fails the full match and goes through the double path, where llround gives 4.
    if ((slot.type == FieldType::Numeric || slot.type == FieldType::Float) && slot.width <= 18) {
        // Whole numbers, the usual content, without going through a double.
        const std::string_view s = trimBlanks(d->slotView(f));
        long long v = 0;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && p == s.data() + s.size())
            return v;
    }
    const double v = d->number(f);
    // The bound sits just inside the long long range of about 9.22e18. NaN fails both comparisons,
    // so it also throws.
    if (!(v > -9.2e18 && v < 9.2e18))
        throw Error("El valor del campo " + d->t->fields[std::size_t(f)].name + " de la tabla " + d->t->name +
                    " no es un número entero representable");
    return std::llround(v);
}

double Cursor::getDouble(std::string_view field) const { return d->number(d->t->requireField(field)); }

bool Cursor::getBool(std::string_view field) const { return getBool(d->t->requireField(field)); }

bool Cursor::getBool(int field) const
{
    const Impl& i = *d;
    // The unsigned cast makes a negative field number fail the same check.
    if (std::size_t(field) >= i.slotCount) [[unlikely]]
        i.noFieldNumber(field);
    const int f = field;
    const FieldType type = i.layout[std::size_t(f)].type;
    const std::string_view v = i.slotView(f);
    if (type == FieldType::Logical)
        return truthChar(v[0]);
    if (type == FieldType::Numeric || type == FieldType::Float) {
        double x = 0;
        // A number is true when it parses and is non-zero. Text that does not parse counts as
        // false.
        return parseNumber(v, x) && x != 0;
    }
    if (type == FieldType::Memo)
        return truthText(d->memoText(f));
    return truthText(v);
}

std::string_view Cursor::getView(std::string_view field) const { return getView(d->t->requireField(field)); }

std::string_view Cursor::getView(int field) const
{
    // The usual read, a character field of a row of plain bytes while
    // browsing, needs no stack frame nor call: everything else goes out of line.
    const Impl& i = *d;
    if (std::size_t(field) >= i.slotCount) [[unlikely]]
        i.noFieldNumber(field);
    const Impl::Slot& slot = i.layout[std::size_t(field)];
    // The fast path needs the cursor to be browsing and the row to be known plain, with seenCur
    // and seenStamp proving that plainRecord still describes the current row and its current
    // contents.
    if (slot.type == FieldType::Character && i.state == State::Browse && i.plainRecord && i.seenCur == i.cur &&
        i.seenStamp == i.rowStamp())
        [[likely]]
        return i.characterText(i.plainRecord + slot.offset, slot);
    return i.viewOf(field);
}

std::string_view Cursor::Impl::viewOf(int field) const
{
    const Slot& slot = layout[std::size_t(field)];
    const std::string_view v = slotView(field);
    switch (slot.type) {
    case FieldType::Character: {
        const std::string_view text = characterText(v.data(), slot);
        // In a row of plain bytes (checked once when the cursor reached it)
        // every field is its own UTF-8.
        if ((state == State::Browse && plainRecord) || plainAscii(text))
            return text;
        // The returned view then points into viewText, so it stays valid only until the next call
        // that converts into it.
        viewText = toUtf8(t->codePage, text);
        return viewText;
    }
    case FieldType::Logical: return logicalText(v[0]);
    case FieldType::Memo: viewText = toUtf8(t->codePage, memoText(field)); return viewText;
    default: return trimBlanks(v);
    }
}

bool Cursor::isBlank(std::string_view field) const
{
    const int f = d->t->requireField(field);
    const FieldDef& fd = d->t->fields[std::size_t(f)];
    const std::string_view v = d->raw(f);
    if (fd.type == FieldType::Memo) {
        // While editing with the memo set, the pending text decides. Otherwise a pointer of blanks
        // or zeros, such as "0000000000", counts as blank.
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

bool Cursor::fitsCodePage(std::string_view text) const
{
    if (plainAscii(text)) return true;
    // fromUtf8 sets lossy when a character has no byte in the table's code page.
    bool lossy = false;
    fromUtf8(d->t->codePage, text, &lossy);
    return !lossy;
}

int Cursor::compareText(std::string_view a, std::string_view b) const
{
    // Both texts are converted to file bytes and then compared as character keys under the
    // collation of the table's language driver.
    auto bytes = [this](std::string_view s) { return plainAscii(s) ? std::string(s) : fromUtf8(d->t->codePage, s); };
    return mdx::compareKeys(mdx::KeyType::Character, d->t->language, bytes(a), bytes(b));
}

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
        // An empty value stores a blank. Otherwise only the first character is judged, through
        // truthChar.
        const std::string_view s = trimBlanks(value);
        if (s.empty())
            d->putRaw(f, " ");
        else
            d->putRaw(f, truthChar(s.front()) ? "T" : "F");
        break;
    }
    case FieldType::Memo:
        // The memo text waits in memos until post writes it. touched marks the field as set.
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
        // A single leading '+' is skipped. "+17" is stored through setWhole as 17, while "1.5"
        // falls through to parseNumber and setNumber, which also receives the trimmed text.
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
    // Other field types receive the decimal text of the value.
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
    // A memo gets the text "T" or "F".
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
    // A cursor walking a tag in the index file positions itself there. Only when walkEnd does not
    // settle it does the cursor fall back to the view.
    if ((d->walking() || d->startScan()) && d->walkEnd(false))
        return;
    d->ensureView();
    d->gap = false;
    // With no visible rows, the cursor is on record 0 with both bof and eof set.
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
    if ((d->walking() || d->startScan()) && d->walkEnd(true))
        return;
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
    if (d->walking() && d->walkStep(true))
        return;
    d->ensureView();
    // A gap, left when the current row dropped out of the view, makes next land on the row now at
    // gapPos instead of skipping past it.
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
    // At the last row, next only sets eof and keeps cur and pos unchanged.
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
    // A chunk is released only in record order, with this cursor as the table's only one, and
    // after a step of exactly one row that crossed a chunk boundary.
    if (d->kind == Impl::Kind::Record && t.cursors == 1 && was >= 1 && d->cur == was + 1 &&
        t.data.chunkOf(was - 1) != t.data.chunkOf(d->cur - 1))
        t.data.release(t.data.chunkOf(was - 1));
}

void Cursor::prior()
{
    d->browse(*this);
    if (d->walking() && d->walkStep(false))
        return;
    d->ensureView();
    if (d->gap) {
        d->gap = false;
        if (d->gapPos > 0 && !d->view.empty()) {
            // From a gap, prior takes the row before gapPos, clamped to the size of the view.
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
    // Walking, the cursor is on a visible row unless there is none.
    if (d->walking())
        return d->cur == 0;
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
    // Returns 0 when the cursor is on no row, and the index in the view otherwise.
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
    // Positions past the end are clamped to the last row.
    d->pos = std::min(position, d->view.size() - 1);
    d->cur = d->view[d->pos];
    d->bofFlag = d->eofFlag = false;
}

std::uint32_t Cursor::recNo() const
{
    // A row being inserted has no record number until it is posted.
    if (d->state == State::Insert)
        return 0;
    return d->cur;
}

Cursor::Bookmark Cursor::bookmark() const { return d->cur; }

bool Cursor::gotoBookmark(Bookmark b)
{
    d->browse(*this);
    if (d->walking()) {
        // The walk is put on the row when a step needs it.
        if (b < 1 || b > d->t->count || !d->shows(b))
            return false;
        d->gap = false;
        d->cur = b;
        d->walkPlaced = false;
        d->bofFlag = d->eofFlag = false;
        return true;
    }
    d->ensureView();
    // The bookmark must name an existing row that passes the filter. The binary search uses the
    // view's own order, and the final check rejects a row that is not in the view.
    if (b < 1 || b > d->t->count || !d->passes(b))
        return false;
    auto it = d->view.lowerBound(b,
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
    // A new row starts as the table's blank record, with no fields touched and no memos pending.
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
    // Only an existing, undeleted row can be edited. Its bytes are copied into buf and the record
    // number is kept in editRec.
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
        // The first byte of a dBASE row is its deletion flag, and a blank marks the new row as
        // live.
        out[0] = ' ';
    }
    for (const auto& [f, text] : d->memos) {
        const std::size_t off = std::size_t(t.offsets[std::size_t(f)]);
        // writeMemo receives the row's old 10-byte pointer and returns the new one, which replaces
        // it in the row before the row is written.
        const std::string ptr = t.writeMemo(text, std::string_view(out.data() + off, 10));
        std::memcpy(out.data() + off, ptr.data(), 10);
    }
    std::uint32_t r = 0;
    if (d->state == State::Edit) {
        r = d->editRec;
        // A row set to what it holds is not written: the files of a table
        // whose rows come out the same (a list renumbered as it was) stay
        // as they were.
        if (!d->memos.empty() || std::memcmp(out.data(), t.rec(r), t.recordLength) != 0)
            t.writeRecord(r, out.data());
    } else {
        // appendRecord returns the new row's record number, which becomes the cursor's row.
        r = t.appendRecord(out.data());
    }
    d->state = State::Browse;
    d->memos.clear();
    d->cur = r;
    d->bofFlag = d->eofFlag = false;
    // A row that no longer passes the filter leaves the cursor before the row
    // that follows it, so that "edit, post, next" loops visit every row.
    d->ensureView();
    // Listeners are notified after this cursor's view is updated.
    t.notify();
}

void Cursor::cancel()
{
    // Pending field and memo changes are dropped. buf keeps its bytes but is no longer used in
    // Browse state.
    d->state = State::Browse;
    d->memos.clear();
}

void Cursor::beginBatch()
{
    d->browse(*this);
    d->requireWritable();
    // A second beginBatch on the same cursor counts only once in the table's batchDepth.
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
    // Pending rows are written only when the last batch across all cursors ends.
    if (--d->t->batchDepth == 0)
        d->t->writePending();
}

void Cursor::remove()
{
    // Removing during an insert only discards the unposted row.
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    d->requireWritable();
    d->ensureView();
    if (d->cur < 1 || d->cur > d->t->count || d->t->deleted(d->cur))
        throw Error("No hay ninguna fila que borrar en la tabla " + d->t->name);
    // The row is flagged as deleted and the view is rebuilt without it. gap is cleared, so the
    // cursor stays at its position in the view.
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
        // An empty tag name returns the cursor to record order.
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
    // A tag whose order is not read yet is walked in the index file.
    if (d->startWalk())
        return;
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
    // An empty field list also means record order.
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
        // A numeric tag needs text that parses as a number. The key is then built from the trimmed
        // text.
        if (!parseNumber(value, v))
            return false;
        key = mdx::numericKey(trimBlanks(value));
    } else {
        bool lossy = false;
        key = fromUtf8(d->t->codePage, value, &lossy);
        // A value the code page cannot hold, or one longer than the key, can never match. A
        // shorter one is padded with blanks: "ANA" in a 10-byte tag becomes "ANA" plus seven
        // blanks.
        if (lossy || int(key.size()) > tag.info.keyLength)
            return false;
        key.resize(std::size_t(tag.info.keyLength), ' ');
    }
    // An empty optional from walkFind falls back to the tag's sorted order in memory.
    if (d->walking())
        if (const std::optional<bool> found = d->walkFind(key))
            return *found;
    d->t->ensureSorted(tag);
    d->t->ensureKeys(tag);
    const std::uint8_t lang = d->t->language;
    // lowerBound finds the first row whose key is not below the sought key. The loop then visits
    // the rows that compare equal and takes the first that passes the filter, requiring equal
    // stored bytes as well for a character tag.
    auto lo = tag.order.lowerBound(key,
                               [&](std::uint32_t r, const std::string& k) { return tag.compareKey(lang, k, r) > 0; });
    for (auto it = lo; it != tag.order.end() && tag.compareKey(lang, key, *it) == 0; ++it) {
        const bool exact = tag.info.type == mdx::KeyType::Numeric || tag.keyOf(*it) == key;
        if (exact && d->passes(*it)) {
            d->ensureView();
            d->cur = *it;
            d->bofFlag = d->eofFlag = false;
            // relocate sets the cursor's position in the view for the row just found.
            d->relocate();
            return true;
        }
    }
    return false;
}

bool Cursor::findKey(double value)
{
    char buf[64];
    // %.15g may give an exponent, as in "1e+20". For a numeric tag that form is reprinted with six
    // fixed decimals, as "100000000000000000000.000000".
    std::snprintf(buf, sizeof buf, "%.15g", value);
    if (d->kind == Impl::Kind::Tag && d->t->tags[std::size_t(d->tagIdx)].info.type == mdx::KeyType::Numeric &&
        std::strchr(buf, 'e') != nullptr)
        std::snprintf(buf, sizeof buf, "%.6f", value);
    return findKey(std::string_view(buf));
}

void Cursor::addTag(const TagDef& tag)
{
    d->browse(*this);
    // Adding a tag requires a cursor opened in exclusive mode.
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
        // If the new filter fails to compile, the old one is restored and compiled again before
        // the error is rethrown, so the cursor keeps its previous filter.
        d->compile();
    } catch (...) {
        d->filter = std::move(old);
        d->compile();
        throw;
    }
    d->invalidate();
    // The view is rebuilt and the cursor moves to its first row.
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
    // Ids are taken from a per-table counter that only grows, so an id is never handed out twice.
    const int id = d->t->nextListenerId++;
    d->t->listeners.push_back({id, d.get(), std::move(listener)});
    return id;
}

void Cursor::removeChangeListener(int id)
{
    auto& ls = d->t->listeners;
    // An unknown id removes nothing.
    ls.erase(std::remove_if(ls.begin(), ls.end(), [&](const TableState::Listener& l) { return l.id == id; }),
             ls.end());
}

}  // namespace dbase
