// Moving over one tag's B-tree in an index file, node by node (see
// recorrido.h). Nodes are read in windows of a few blocks around the one
// reached: a walk along the leaves, which lie side by side, reads the file in
// order; the windows kept are few, so the memory does not grow with the tag.
#include "dbase/recorrido.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dbase::mdx {

namespace {

constexpr std::uint64_t kPage = 512;
constexpr std::uint32_t kHeaderPages = 4;  // the file header and the tag table come first
constexpr std::size_t kWindow = 16384;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // a leaf index before its first entry

std::uint32_t get32(const char* p)
{
    return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8 |
           std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
}

bool readAt(int fd, char* out, std::size_t n, std::uint64_t off)
{
    while (n > 0) {
        const ssize_t r = ::pread(fd, out, n, off_t(off));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        out += r;
        n -= std::size_t(r);
        off += std::uint64_t(r);
    }
    return true;
}

}  // namespace

TreeWalk::TreeWalk(int fd, std::uint64_t fileSize, const TreeShape& shape, const TagInfo& info,
                   std::uint8_t language, std::uint32_t records, std::function<bool(int)> stillValid)
    : fd_(fd), fileSize_(fileSize), shape_(shape), info_(info), language_(language), records_(records),
      stillValid_(std::move(stillValid))
{
    if (info.keyLength < 1 || shape.item < info.keyLength + 4 || shape.maxKeys < 1 ||
        12 + std::int64_t(shape.maxKeys) * shape.item > shape.blockSize) {
        ::close(fd_);
        fd_ = -1;
        fail("las medidas de sus nodos no son válidas");
    }
}

TreeWalk::~TreeWalk()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TreeWalk::fail(const std::string& what) const
{
    throw WalkError("La etiqueta " + info_.name + " no se puede recorrer en su índice: " + what);
}

const char* TreeWalk::block(std::uint32_t page)
{
    const std::uint64_t at = std::uint64_t(page) * kPage;
    const std::uint64_t size = std::uint64_t(shape_.blockSize);
    if (page < kHeaderPages || at + size > fileSize_)
        fail("apunta a la página " + std::to_string(page) + ", fuera del fichero");
    for (Window& w : windows_)
        if (w.size != 0 && at >= w.at && at + size <= w.at + w.size) {
            w.used = ++clock_;
            return w.bytes.data() + (at - w.at);
        }
    Window* w = &windows_[0];
    for (Window& c : windows_)
        if (c.used < w->used)
            w = &c;
    std::uint64_t from = at / kWindow * kWindow;
    if (at + size > from + kWindow)
        from = at;
    const std::size_t room = std::max(kWindow, std::size_t(size));
    const std::size_t n = std::size_t(std::min<std::uint64_t>(room, fileSize_ - from));
    w->size = 0;
    w->bytes.resize(room);
    if (!readAt(fd_, w->bytes.data(), n, from))
        fail("no se puede leer el fichero");
    // Read only while the file is the one the caller vouches for.
    if (!stillValid_(fd_))
        fail("el fichero ha cambiado");
    w->at = from;
    w->size = n;
    w->used = ++clock_;
    return w->bytes.data() + (at - from);
}

TreeWalk::Node TreeWalk::node(std::uint32_t page)
{
    const char* b = block(page);
    const std::uint32_t n = get32(b);
    if (n > std::uint32_t(shape_.maxKeys))
        fail("un nodo dice tener " + std::to_string(n) + " claves");
    return {b, n, get32(b + 8 + std::size_t(n) * std::size_t(shape_.item)) == 0};
}

std::uint32_t TreeWalk::child(const Node& n, std::uint32_t i) const
{
    return get32(n.bytes + 8 + std::size_t(i) * std::size_t(shape_.item));  // i == count: the tail
}

int TreeWalk::order(std::string_view ka, std::uint32_t ra, std::string_view kb, std::uint32_t rb) const
{
    int c = compareKeys(info_.type, language_, ka, kb);
    if (info_.descending)
        c = -c;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// Adds a node below the path, at its first or last entry (child of a branch).
void TreeWalk::enter(std::uint32_t page, bool last)
{
    if (at_.depth >= kMaxDepth)
        fail("el árbol es demasiado profundo");
    if (node(page).leaf)
        checkLeaf(page);
    const Node n = node(page);
    // Only an empty tag has an empty leaf, its root.
    if (n.leaf && n.count == 0 && at_.depth > 0)
        fail("tiene una hoja vacía");
    std::uint32_t index = 0;
    if (last)
        index = n.leaf ? (n.count == 0 ? 0 : n.count - 1) : n.count;
    at_.path[std::size_t(at_.depth++)] = {page, index};
}

// A leaf about to be entered below the path, checked whole before any of
// its entries is given: records of the table, in tag order, within the keys
// the branches above say their child holds (a run of equal keys may cross
// from one child to the next).
void TreeWalk::checkLeaf(std::uint32_t page)
{
    const std::size_t item = std::size_t(shape_.item);
    const std::size_t keyLength = std::size_t(info_.keyLength);
    bool low = false, high = false;
    for (int level = at_.depth - 1; level >= 0 && !(low && high); --level) {
        const Step s = at_.path[std::size_t(level)];
        const Node b = node(s.page);
        if (!low && s.index > 0) {
            low_.assign(b.bytes + 8 + std::size_t(s.index - 1) * item + 4, keyLength);
            low = true;
        }
        if (!high && s.index < b.count) {
            high_.assign(b.bytes + 8 + std::size_t(s.index) * item + 4, keyLength);
            high = true;
        }
    }
    const Node n = node(page);
    for (std::uint32_t i = 0; i < n.count; ++i) {
        const char* e = n.bytes + 8 + std::size_t(i) * item;
        const std::uint32_t r = get32(e);
        if (r < 1 || r > records_)
            fail("contiene el registro " + std::to_string(r) + ", que la tabla no tiene");
        const std::string_view k(e + 4, keyLength);
        if (i > 0 && order(std::string_view(e + 4 - item, keyLength), get32(e - item), k, r) >= 0)
            fail("sus entradas no están en orden");
        if ((i == 0 && low && order(k, 0, low_, 0) < 0) || (i + 1 == n.count && high && order(k, 0, high_, 0) > 0))
            fail("una hoja no está donde sus ramas la ponen");
    }
}

// From the node at the end of the path down to a leaf through the child it is at.
void TreeWalk::down(bool last)
{
    for (;;) {
        const Step top = at_.path[std::size_t(at_.depth - 1)];
        const Node n = node(top.page);
        if (n.leaf)
            return;
        enter(child(n, top.index), last);
    }
}

// The leaf's index at or past its end: on to the first entry of the next leaf.
bool TreeWalk::settleForward()
{
    for (;;) {
        const Step top = at_.path[std::size_t(at_.depth - 1)];
        if (top.index < node(top.page).count)
            return true;
        int level = at_.depth - 2;
        while (level >= 0 && at_.path[std::size_t(level)].index >= node(at_.path[std::size_t(level)].page).count)
            --level;
        if (level < 0)
            return false;
        ++at_.path[std::size_t(level)].index;
        at_.depth = level + 1;
        down(false);
    }
}

// The leaf's index before its first entry (kNone): back to the last entry of the leaf before.
bool TreeWalk::settleBackward()
{
    for (;;) {
        const Step top = at_.path[std::size_t(at_.depth - 1)];
        if (top.index < node(top.page).count)
            return true;
        int level = at_.depth - 2;
        while (level >= 0 && at_.path[std::size_t(level)].index == 0)
            --level;
        if (level < 0)
            return false;
        --at_.path[std::size_t(level)].index;
        at_.depth = level + 1;
        down(true);
    }
}

bool TreeWalk::first()
{
    at_.depth = 0;
    enter(shape_.root, false);
    down(false);
    return settleForward();
}

bool TreeWalk::last()
{
    at_.depth = 0;
    enter(shape_.root, true);
    down(true);
    return settleBackward();
}

// One entry on; every step must go on in tag order, which also stops a walk
// through a tree whose pages lead back to nodes already passed.
bool TreeWalk::step(bool forward)
{
    std::uint32_t count = 0;
    const char* e = entry(&count);
    const std::uint32_t r = get32(e);
    const std::string_view k(e + 4, std::size_t(info_.keyLength));
    Step& top = at_.path[std::size_t(at_.depth - 1)];
    if (forward ? top.index + 1 < count : top.index > 0) {
        // Within the leaf: its block is at hand.
        const char* f = forward ? e + shape_.item : e - shape_.item;
        const int c = order(k, r, std::string_view(f + 4, k.size()), get32(f));
        if (forward ? c >= 0 : c <= 0)
            fail("sus entradas no están en orden");
        top.index = forward ? top.index + 1 : top.index - 1;
        return true;
    }
    previous_.assign(k.data(), k.size());
    const Place was = at_;
    if (forward)
        ++top.index;
    else
        top.index = top.index == 0 ? kNone : top.index - 1;
    if (!(forward ? settleForward() : settleBackward())) {
        at_ = was;
        return false;
    }
    const int c = order(previous_, r, key(), record());
    if (forward ? c >= 0 : c <= 0)
        fail("sus entradas no están en orden");
    return true;
}

bool TreeWalk::next() { return step(true); }
bool TreeWalk::prior() { return step(false); }

bool TreeWalk::seek(std::string_view wanted, std::uint32_t wantedRecord)
{
    const std::size_t item = std::size_t(shape_.item);
    const std::size_t keyLength = std::size_t(info_.keyLength);
    at_.depth = 0;
    enter(shape_.root, false);
    for (;;) {
        Step& top = at_.path[std::size_t(at_.depth - 1)];
        const Node n = node(top.page);
        // The first entry not before the one wanted; a branch's keys (each
        // the last of its child) by key alone.
        std::uint32_t lo = 0, hi = n.count;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            const char* e = n.bytes + 8 + std::size_t(mid) * item;
            const std::string_view k(e + 4, keyLength);
            const int c = n.leaf ? order(k, get32(e), wanted, wantedRecord) : order(k, 0, wanted, 0);
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        top.index = lo;
        if (n.leaf)
            break;
        enter(child(n, lo), false);
    }
    // Equal keys may run on into the leaves that follow.
    bool found = settleForward();
    while (found && order(key(), record(), wanted, wantedRecord) < 0)
        found = step(true);
    // The entry before must come before the one wanted, or the branches
    // led astray.
    const Place landed = at_;
    const bool before = found ? step(false) : last();
    if (before && order(key(), record(), wanted, wantedRecord) >= 0)
        fail("sus ramas no llevan a la clave buscada");
    if (found)
        at_ = landed;
    return found;
}

const char* TreeWalk::entry(std::uint32_t* count)
{
    if (at_.depth == 0)
        fail("no está en ninguna entrada");
    const Step top = at_.path[std::size_t(at_.depth - 1)];
    const Node n = node(top.page);
    if (top.index >= n.count)
        fail("no está en ninguna entrada");
    if (count)
        *count = n.count;
    return n.bytes + 8 + std::size_t(top.index) * std::size_t(shape_.item);
}

std::uint32_t TreeWalk::record()
{
    const std::uint32_t r = get32(entry());
    if (r < 1 || r > records_)
        fail("contiene el registro " + std::to_string(r) + ", que la tabla no tiene");
    return r;
}

std::string_view TreeWalk::key()
{
    return std::string_view(entry() + 4, std::size_t(info_.keyLength));
}

}  // namespace dbase::mdx
