// A cursor on a tag whose order is still only in the index file: it moves
// over the tag's tree there (recorrido.h), reading the nodes and rows it
// reaches and no others, with the same rows, order and ends as a view would
// give. A tree that does not hold together, or a file that changed, ends the
// walk: the order then comes from the rows, and the view takes over from the
// current row. In record order, rows hidden on such a table are passed over
// one by one as the cursor moves, rather than all looked at first.
#include "dbase/vista.h"

namespace dbase {

bool Cursor::Impl::startWalk()
{
    walk.reset();
    scanning = false;
    if (kind != Kind::Tag || tagIdx < 0)
        return false;
    const TagState& tag = t->tags[std::size_t(tagIdx)];
    // The walk starts on the current row; a cursor nowhere, or on a row
    // hidden meanwhile, has the view decide where it goes.
    if (!tag.pending || cur < 1 || cur > t->count || !shows(cur))
        return false;
    walk = t->walkTag(tag);
    if (!walk)
        return false;
    walkPlaced = false;
    walkVersion = t->version;
    gap = false;
    return true;
}

// Record order with hidden rows, on a table whose rows are read as reached:
// a view would read them all first.
bool Cursor::Impl::startScan()
{
    if (kind != Kind::Record || mode != OpenMode::ReadOnly || !t->trusted || viewValid ||
        (compiled.empty() && t->deletedCount == 0))
        return false;
    walk.reset();
    scanning = true;
    walkVersion = t->version;
    gap = false;
    return true;
}

bool Cursor::Impl::walking()
{
    if (!walk && !scanning)
        return false;
    // Another cursor read the tag's order, or the table changed: the view.
    if (t->version == walkVersion &&
        (scanning ? kind == Kind::Record
                  : kind == Kind::Tag && tagIdx >= 0 && t->tags[std::size_t(tagIdx)].pending))
        return true;
    dropWalk();
    return false;
}

// The next visible row in record order from r (excluded), or 0. Alone on
// the table and going forward, the cursor lets go of the rows it leaves, as
// a walk over the view does.
std::uint32_t Cursor::Impl::scanFrom(std::uint32_t r, bool forward)
{
    const std::uint32_t n = t->count;
    while (forward ? r < n : r > 1) {
        const std::uint32_t was = r;
        r = forward ? r + 1 : r - 1;
        if (forward && t->cursors == 1 && was >= 1 && t->data.chunkOf(was - 1) != t->data.chunkOf(r - 1))
            t->data.release(t->data.chunkOf(was - 1));
        if (shows(r))
            return r;
    }
    return 0;
}

void Cursor::Impl::walkFailed()
{
    TagState& tag = t->tags[std::size_t(tagIdx)];
    if (tag.pending)
        t->orderFromRows(tag);
    dropWalk();
}

// Puts the walk on cur, found by its key: the walk is placed only when a
// step needs it (after setTag or gotoBookmark).
void Cursor::Impl::placeWalk()
{
    if (walkPlaced)
        return;
    const TagState& tag = t->tags[std::size_t(tagIdx)];
    std::string key(std::size_t(tag.info.keyLength), '\0');
    tag.keyInto(t->rec(cur), key.data());
    if (!walk->seek(key, cur) || walk->record() != cur)
        throw mdx::WalkError("La etiqueta " + tag.info.name + " no tiene el registro " + std::to_string(cur) +
                             " donde su clave lo pone");
    walkPlaced = true;
}

bool Cursor::Impl::walkEnd(bool last)
{
    if (scanning) {
        cur = scanFrom(last ? t->count + 1 : 0, !last);
        gap = false;
        pos = 0;
        if (cur == 0)
            bofFlag = eofFlag = true;
        else
            bofFlag = !last, eofFlag = last;
        return true;
    }
    try {
        bool on = last ? walk->last() : walk->first();
        while (on && !shows(walk->record()))
            on = last ? walk->prior() : walk->next();
        gap = false;
        pos = 0;
        walkPlaced = on;
        if (!on) {
            cur = 0;
            bofFlag = eofFlag = true;
            return true;
        }
        cur = walk->record();
        bofFlag = !last;
        eofFlag = last;
        return true;
    } catch (const mdx::WalkError&) {
        walkFailed();
        return false;
    }
}

bool Cursor::Impl::walkStep(bool forward)
{
    if (cur == 0) {
        (forward ? eofFlag : bofFlag) = true;
        return true;
    }
    if (scanning) {
        const std::uint32_t r = scanFrom(cur, forward);
        if (r == 0) {
            (forward ? eofFlag : bofFlag) = true;  // the cursor stays on its row
        } else {
            cur = r;
            bofFlag = eofFlag = false;
        }
        return true;
    }
    try {
        placeWalk();
        const mdx::TreeWalk::Place was = walk->place();
        bool on = forward ? walk->next() : walk->prior();
        while (on && !shows(walk->record()))
            on = forward ? walk->next() : walk->prior();
        if (!on) {
            // Past the end: the cursor stays on its row.
            walk->restore(was);
            (forward ? eofFlag : bofFlag) = true;
            return true;
        }
        cur = walk->record();
        bofFlag = eofFlag = false;
        return true;
    } catch (const mdx::WalkError&) {
        walkFailed();
        return false;
    }
}

// The first visible row whose key equals key exactly (keys the tag's
// collation only calls equal are passed over); the cursor stays when there
// is none. nullopt: the walk stopped.
std::optional<bool> Cursor::Impl::walkFind(const std::string& key)
{
    const TagState& tag = t->tags[std::size_t(tagIdx)];
    try {
        const mdx::TreeWalk::Place was = walk->place();
        bool on = walk->seek(key, 0);
        while (on && mdx::compareKeys(tag.info.type, t->language, key, walk->key()) == 0) {
            const bool exact = tag.info.type == mdx::KeyType::Numeric || walk->key() == key;
            const std::uint32_t r = walk->record();
            if (exact && shows(r)) {
                cur = r;
                walkPlaced = true;
                gap = false;
                bofFlag = eofFlag = false;
                return true;
            }
            on = walk->next();
        }
        walk->restore(was);
        return false;
    } catch (const mdx::WalkError&) {
        walkFailed();
        return std::nullopt;
    }
}

}  // namespace dbase
