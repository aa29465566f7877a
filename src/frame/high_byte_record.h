// The offsets of the document bytes that came in with bit 7 set, kept the way
// the text keeps its bytes: in one block with a hole (the gap) at the last
// splice. Entries in front of the gap are offsets, ascending; entries behind
// it are distances from the end of the text, so text inserted or removed at
// the gap changes none of them. A splice moves the gap to its cut, moving only
// the entries in between, as the text moves only the bytes in between: a run
// of edits from front to back costs time linear in the record, however many
// entries lie behind the edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zqb {

class HighByteRecord {
public:
    // Takes offsets (ascending, each below length) as the whole record of a
    // text of length bytes: its block is taken over, not copied.
    void install(std::vector<int32_t> offsets, int32_t length);
    void clear();

    bool empty() const { return count() == 0; }
    std::size_t count() const { return gapStart_ + (block_.size() - gapEnd_); }

    bool contains(int32_t offset) const;

    // Calls visit(offset) for every recorded offset in [from, to), ascending.
    template <class Visit>
    void forEachIn(int32_t from, int32_t to, Visit visit) const {
        for (std::size_t i = frontIndex(from); i < gapStart_ && block_[i] < to; ++i) visit(block_[i]);
        for (std::size_t i = backIndex(from); i < block_.size() && length_ - block_[i] < to; ++i)
            visit(length_ - block_[i]);
    }

    // Makes room for a splice that adds up to n entries: a splice adding no
    // more than that then throws nothing, so the caller can grow the record
    // before it changes the text.
    void reserve(std::size_t n);

    // The text [cut, cutEnd) was replaced by insertedCount bytes; highInInserted
    // (offsets inside the inserted bytes, ascending, or null for none) lists
    // those that carry an incoming bit 7.
    // An empty record that gains nothing keeps only the text's length: in
    // line, as most texts hold no such byte.
    void splice(int32_t cut, int32_t cutEnd, int32_t insertedCount, const std::vector<int32_t> *highInInserted) {
        if (gapStart_ == 0 && gapEnd_ == block_.size() && (!highInInserted || highInInserted->empty())) {
            length_ += insertedCount - (cutEnd - cut);
            return;
        }
        spliceEntries(cut, cutEnd, insertedCount, highInInserted);
    }

    // The count bytes at pos were written anew in place: they lose their
    // record. Costs a search when none of them had one.
    void overwrite(int32_t pos, int32_t count);

    // The recorded offsets, ascending.
    std::vector<int32_t> offsets() const;

    // How many recorded offsets lie below offset, and the recorded offset of
    // a rank (from 0, below count()).
    std::size_t countBelow(int32_t offset) const { return frontIndex(offset) + (backIndex(offset) - gapEnd_); }
    int32_t at(std::size_t rank) const {
        return rank < gapStart_ ? block_[rank] : length_ - block_[gapEnd_ + (rank - gapStart_)];
    }
    // The entries in front of the gap, the ranks from 0 up to frontCount(),
    // as they stand: for a walk that reads many and keeps them in registers.
    const int32_t *front() const { return block_.data(); }
    std::size_t frontCount() const { return gapStart_; }

private:
    void spliceEntries(int32_t cut, int32_t cutEnd, int32_t insertedCount, const std::vector<int32_t> *highInInserted);

    // Index of the first entry in front of the gap at or above offset (gapStart_
    // when none), and of the first one behind it (block_.size() when none).
    std::size_t frontIndex(int32_t offset) const;
    std::size_t backIndex(int32_t offset) const;

    std::vector<int32_t> block_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
    int32_t length_ = 0;  // the text's length, which the distances behind the gap count from
};

}  // namespace zqb
