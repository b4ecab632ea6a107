// A sequence of record numbers in some order (a tag's, a cursor's) kept in
// blocks, so that putting a row in or taking it out moves at most one block's
// entries instead of every entry after it. Internal to the engine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace dbase {

class OrderList {
public:
    // Blocks split when they pass this many entries; a block holds at most
    // 16 KB, so the moves of one change stay within a few cache pages.
    static constexpr std::size_t kBlock = 4096;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::uint32_t*;
        using reference = std::uint32_t;

        const_iterator() = default;
        const_iterator(const OrderList* list, std::size_t i) : list_(list), i_(i) {}
        std::uint32_t operator*() const { return (*list_)[i_]; }
        std::uint32_t operator[](difference_type n) const { return (*list_)[std::size_t(difference_type(i_) + n)]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { auto c = *this; ++i_; return c; }
        const_iterator& operator--() { --i_; return *this; }
        const_iterator operator--(int) { auto c = *this; --i_; return c; }
        const_iterator& operator+=(difference_type n) { i_ = std::size_t(difference_type(i_) + n); return *this; }
        const_iterator& operator-=(difference_type n) { i_ = std::size_t(difference_type(i_) - n); return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return difference_type(a.i_) - difference_type(b.i_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }
        std::size_t index() const { return i_; }

    private:
        const OrderList* list_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = const_iterator;

    // The records 1..n in record order, held as that fact alone until an
    // entry goes out of order: a view of a whole table in record order costs
    // no memory in proportion to it.
    void assignRange(std::uint32_t n)
    {
        clear();
        range_ = true;
        size_ = n;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    std::uint32_t front() const { return (*this)[0]; }
    std::uint32_t back() const { return (*this)[size_ - 1]; }

    std::uint32_t operator[](std::size_t i) const
    {
        if (range_)
            return std::uint32_t(i + 1);
        const std::size_t b = blockOf(i);
        return blocks_[b][i - starts_[b]];
    }

    void clear()
    {
        blocks_.clear();
        starts_.clear();
        size_ = 0;
        hint_ = 0;
        range_ = false;
    }

    // The entries of v, in its order.
    void assign(const std::vector<std::uint32_t>& v)
    {
        clear();
        for (std::size_t at = 0; at < v.size(); at += kBlock / 2) {
            const std::size_t n = std::min(kBlock / 2, v.size() - at);
            starts_.push_back(at);
            blocks_.emplace_back(v.begin() + std::ptrdiff_t(at), v.begin() + std::ptrdiff_t(at + n));
        }
        size_ = v.size();
    }

    std::vector<std::uint32_t> toVector() const
    {
        std::vector<std::uint32_t> out;
        out.reserve(size_);
        if (range_) {
            for (std::size_t i = 0; i < size_; ++i)
                out.push_back(std::uint32_t(i + 1));
            return out;
        }
        for (const auto& b : blocks_)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }

    // std::lower_bound over the whole list, searching the blocks by their
    // last entries first: each comparison reads an entry directly.
    template <class T, class Less>
    const_iterator lowerBound(const T& value, Less less) const
    {
        if (range_ || blocks_.empty())
            return std::lower_bound(begin(), end(), value, less);
        std::size_t lo = 0, hi = blocks_.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (less(blocks_[mid].back(), value))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == blocks_.size())
            return end();
        const auto& b = blocks_[lo];
        return {this, starts_[lo] + std::size_t(std::lower_bound(b.begin(), b.end(), value, less) - b.begin())};
    }
    template <class T>
    const_iterator lowerBound(const T& value) const
    {
        return lowerBound(value, [](std::uint32_t a, const T& b) { return a < b; });
    }

    void push_back(std::uint32_t r) { insert(end(), r); }

    void insert(const_iterator at, std::uint32_t r)
    {
        const std::size_t i = at.index();
        if (range_) {
            if (i == size_ && r == size_ + 1) {
                ++size_;  // still 1..n
                return;
            }
            spell();
        }
        if (blocks_.empty()) {
            blocks_.emplace_back(1, r);
            starts_.push_back(0);
            size_ = 1;
            return;
        }
        // At the end of a block rather than the start of the next one: appends
        // in order fill the last block.
        const std::size_t b = i == size_ ? blocks_.size() - 1 : blockOf(i);
        std::vector<std::uint32_t>& block = blocks_[b];
        block.insert(block.begin() + std::ptrdiff_t(i - starts_[b]), r);
        ++size_;
        if (block.size() > kBlock) {
            std::vector<std::uint32_t> upper(block.begin() + std::ptrdiff_t(kBlock / 2), block.end());
            block.resize(kBlock / 2);
            blocks_.insert(blocks_.begin() + std::ptrdiff_t(b + 1), std::move(upper));
            starts_.insert(starts_.begin() + std::ptrdiff_t(b + 1), 0);
        }
        restart(b);
    }

    void erase(const_iterator at)
    {
        const std::size_t i = at.index();
        if (range_) {
            if (i + 1 == size_) {
                --size_;
                return;
            }
            spell();
        }
        const std::size_t b = blockOf(i);
        std::vector<std::uint32_t>& block = blocks_[b];
        block.erase(block.begin() + std::ptrdiff_t(i - starts_[b]));
        --size_;
        if (block.empty()) {
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
            starts_.erase(starts_.begin() + std::ptrdiff_t(b));
            hint_ = 0;
        }
        restart(b);
    }

private:
    void spell()  // a range becomes explicit entries
    {
        const std::vector<std::uint32_t> all = toVector();
        assign(all);
    }

    bool range_ = false;  // the entries are 1..size_, no blocks held
    std::vector<std::vector<std::uint32_t>> blocks_;
    std::vector<std::size_t> starts_;  // position of each block's first entry
    std::size_t size_ = 0;
    mutable std::size_t hint_ = 0;  // the block of the last access: walks stay in it or step to the next

    std::size_t blockOf(std::size_t i) const
    {
        const std::size_t h = hint_;
        if (h < blocks_.size() && i >= starts_[h]) {
            if (i - starts_[h] < blocks_[h].size())
                return h;
            if (h + 1 < blocks_.size() && i - starts_[h + 1] < blocks_[h + 1].size()) {
                hint_ = h + 1;
                return h + 1;
            }
        }
        const std::size_t b = std::size_t(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
        hint_ = b;
        return b;
    }

    void restart(std::size_t from)
    {
        for (std::size_t b = from; b < blocks_.size(); ++b)
            starts_[b] = b == 0 ? 0 : starts_[b - 1] + blocks_[b - 1].size();
    }
};

}  // namespace dbase
