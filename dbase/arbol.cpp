// A cursor on a tag whose order is still only in the index file: it moves
// over the tag's tree there (recorrido.h), reading the nodes and rows it
// reaches and no others, with the same rows, order and ends as a view would
// give. A tree that does not hold together, or a file that changed, ends the
// walk: the order then comes from the rows, and the view takes over from the
// current row.
#include "dbase/vista.h"

namespace dbase {

bool Cursor::Impl::startWalk()
{
    walk.reset();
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

bool Cursor::Impl::walking()
{
    if (!walk)
        return false;
    // Another cursor read the tag's order, or the table changed: the view.
    if (kind == Kind::Tag && tagIdx >= 0 && t->tags[std::size_t(tagIdx)].pending && t->version == walkVersion)
        return true;
    dropWalk();
    return false;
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
