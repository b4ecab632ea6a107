// Moving over one tag's B-tree in a production index file, reading its nodes
// as they are reached: the first or last entry, the next or prior one, the
// first one not before a key. Nothing in the file is taken on trust: node
// sizes, pages and record numbers are checked as they are read, and entries
// must come in tag order; anything else throws WalkError, and the caller then
// reads the tag some other way. Internal to the engine.
#pragma once

#include "dbase/mdx.h"

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dbase::mdx {

class WalkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TreeWalk {
public:
    static constexpr int kMaxDepth = 32;

    // Takes the descriptor fd (closed with the walk) of a file of fileSize
    // bytes; after every read from it, stillValid(fd) must say the file is
    // still the one to be read. records: the table's rows (valid record
    // numbers are 1..records); language: the collation of character keys.
    TreeWalk(int fd, std::uint64_t fileSize, const TreeShape& shape, const TagInfo& info, std::uint8_t language,
             std::uint32_t records, std::function<bool(int)> stillValid);
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // Each returns false when there is no such entry: first and last on an
    // empty tag, next and prior at the ends (the walk then stays where it
    // was), seek when every entry comes before (key, record) (the walk is
    // then nowhere: restore a place before using it again).
    bool first();
    bool last();
    bool next();
    bool prior();
    // The first entry not before (key, record) in tag order: the key in the
    // tag's sense, then the record number.
    bool seek(std::string_view key, std::uint32_t record);

    // The entry the walk is on; the key is valid until the walk moves.
    std::uint32_t record();
    std::string_view key();

    struct Step {
        std::uint32_t page = 0;
        std::uint32_t index = 0;  // entry of a leaf, child of a branch
    };
    struct Place {
        std::array<Step, kMaxDepth> path{};
        int depth = 0;
    };
    const Place& place() const { return at_; }
    void restore(const Place& p) { at_ = p; }

private:
    struct Node {
        const char* bytes;
        std::uint32_t count;
        bool leaf;
    };
    const char* block(std::uint32_t page);
    Node node(std::uint32_t page);
    std::uint32_t child(const Node& n, std::uint32_t i) const;
    const char* entry(std::uint32_t* count = nullptr);  // the entry the walk is on; count: its leaf's
    void enter(std::uint32_t page, bool last);
    void checkLeaf(std::uint32_t page);
    void down(bool last);
    bool settleForward();
    bool settleBackward();
    bool step(bool forward);
    int order(std::string_view ka, std::uint32_t ra, std::string_view kb, std::uint32_t rb) const;
    [[noreturn]] void fail(const std::string& what) const;

    struct Window {
        std::uint64_t at = 0;
        std::size_t size = 0;  // 0: empty
        std::uint64_t used = 0;
        std::vector<char> bytes;
    };

    int fd_;
    std::uint64_t fileSize_;
    TreeShape shape_;
    TagInfo info_;
    std::uint8_t language_;
    std::uint32_t records_;
    std::function<bool(int)> stillValid_;
    std::array<Window, 4> windows_;
    std::uint64_t clock_ = 0;
    Place at_;
    std::string previous_;  // the key of the entry left by a step
    std::string low_, high_;  // checkLeaf's bounds
};

}  // namespace dbase::mdx
