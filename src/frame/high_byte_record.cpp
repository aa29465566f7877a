#include "frame/high_byte_record.h"

#include <algorithm>
#include <utility>

namespace zqb {

void HighByteRecord::install(std::vector<int32_t> offsets, int32_t length) {
    block_.swap(offsets);
    gapStart_ = gapEnd_ = block_.size();
    length_ = length;
}

void HighByteRecord::clear() {
    block_.clear();
    gapStart_ = gapEnd_ = 0;
    length_ = 0;
}

std::size_t HighByteRecord::frontIndex(int32_t offset) const {
    return static_cast<std::size_t>(std::lower_bound(block_.begin(), block_.begin() + gapStart_, offset) -
                                    block_.begin());
}

std::size_t HighByteRecord::backIndex(int32_t offset) const {
    // Distances fall as offsets rise: the first entry at or above offset is
    // the first whose distance is at most length_ - offset.
    const int64_t distance = int64_t(length_) - offset;
    return static_cast<std::size_t>(
        std::lower_bound(block_.begin() + gapEnd_, block_.end(), distance,
                         [](int32_t entry, int64_t d) { return entry > d; }) -
        block_.begin());
}

bool HighByteRecord::contains(int32_t offset) const {
    const std::size_t i = frontIndex(offset);
    // An entry in front of the gap at or above offset: every entry behind it
    // lies higher still.
    if (i < gapStart_) return block_[i] == offset;
    const std::size_t j = backIndex(offset);
    return j < block_.size() && length_ - block_[j] == offset;
}

void HighByteRecord::reserve(std::size_t n) {
    if (gapEnd_ - gapStart_ >= n) return;
    // Room for half the record more at least, so adding entries costs
    // amortized constant time each.
    const std::size_t entries = count();
    const std::size_t gap = n + entries / 2 + 16;
    std::vector<int32_t> grown;
    grown.reserve(entries + gap);
    grown.insert(grown.end(), block_.begin(), block_.begin() + gapStart_);
    grown.resize(gapStart_ + gap);
    grown.insert(grown.end(), block_.begin() + gapEnd_, block_.end());
    block_.swap(grown);
    gapEnd_ = gapStart_ + gap;
}

void HighByteRecord::spliceEntries(int32_t cut, int32_t cutEnd, int32_t insertedCount,
                                   const std::vector<int32_t> *highInInserted) {
    reserve(highInInserted ? highInInserted->size() : 0);
    // The gap moves to the cut: entries behind cutEnd cross it, entries of
    // the cut range leave. Only one side has entries on the wrong side.
    while (gapStart_ > 0 && block_[gapStart_ - 1] >= cutEnd) {
        const int32_t offset = block_[--gapStart_];
        block_[--gapEnd_] = length_ - offset;
    }
    while (gapStart_ > 0 && block_[gapStart_ - 1] >= cut) --gapStart_;
    while (gapEnd_ < block_.size() && length_ - block_[gapEnd_] < cut) {
        const int32_t offset = length_ - block_[gapEnd_++];
        block_[gapStart_++] = offset;
    }
    while (gapEnd_ < block_.size() && length_ - block_[gapEnd_] < cutEnd) ++gapEnd_;

    length_ += insertedCount - (cutEnd - cut);
    if (highInInserted)
        for (const int32_t h : *highInInserted) block_[gapStart_++] = cut + h;
}

void HighByteRecord::overwrite(int32_t pos, int32_t count) {
    bool any = false;
    forEachIn(pos, pos + count, [&](int32_t) { any = true; });
    if (any) splice(pos, pos + count, count, nullptr);
}

std::vector<int32_t> HighByteRecord::offsets() const {
    std::vector<int32_t> all;
    all.reserve(count());
    forEachIn(0, length_, [&](int32_t offset) { all.push_back(offset); });
    return all;
}

}  // namespace zqb
