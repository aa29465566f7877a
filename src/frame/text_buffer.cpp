#include "frame/text_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zqb {

void DocText::moveGap(std::size_t to) {
    char *b = &block_[0];
    if (to < gapStart_) {
        const std::size_t n = gapStart_ - to;
        std::memmove(b + gapEnd_ - n, b + to, n);
        gapStart_ -= n;
        gapEnd_ -= n;
    } else if (to > gapStart_) {
        const std::size_t n = to - gapStart_;
        std::memmove(b + gapStart_, b + gapEnd_, n);
        gapStart_ += n;
        gapEnd_ += n;
    }
}

// Makes the gap at least room long, the text around it as before. A new
// block has room for half the text more at least, so growing costs amortized
// constant time per inserted byte.
void DocText::widenGap(std::size_t room) {
    const std::size_t length = size();
    const std::size_t limit = block_.max_size();
    if (room > limit - length) throw std::bad_alloc();
    // Spare room in the block's own storage (a loaded file's headroom) takes
    // the gap, a sixteenth of the text at a time: pages the gap does not
    // reach are never touched, and growing still costs amortized constant
    // time per inserted byte.
    const std::size_t spare = block_.capacity() - length;
    if (spare >= room + 64) {
        const std::size_t gap = std::min(spare, room + length / 16 + 4096);
        const std::size_t tail = block_.size() - gapEnd_;
        block_.resize(length + gap);
        std::memmove(&block_[gapStart_ + gap], &block_[gapEnd_], tail);
        gapEnd_ = gapStart_ + gap;
        return;
    }
    std::size_t gap = room + length / 2 + 64;
    if (gap > limit - length) gap = limit - length;
    // The gap's bytes are never read: the new block leaves them unwritten.
    TextBlock grown;
    grown.reserve(length + gap);
    grown.resize(length + gap);
    std::memcpy(grown.data(), block_.data(), gapStart_);
    std::memcpy(grown.data() + gapStart_ + gap, block_.data() + gapEnd_, block_.size() - gapEnd_);
    block_ = std::move(grown);
    gapEnd_ = gapStart_ + gap;
}

void DocText::replaceAnywhere(std::size_t cut, std::size_t cutEnd, std::string_view bytes) {
    const std::size_t removed = cutEnd - cut;
    if (bytes.size() > gapLength() + removed) widenGap(bytes.size() - removed);
    // The gap moves to the nearer end of the cut, so the removed bytes are
    // never moved; then it takes them in.
    if (gapStart_ < cut)
        moveGap(cut);
    else if (gapStart_ > cutEnd)
        moveGap(cutEnd);
    gapEnd_ += cutEnd - gapStart_;
    gapStart_ = cut;
    if (!bytes.empty()) std::memcpy(&block_[gapStart_], bytes.data(), bytes.size());
    gapStart_ += bytes.size();
}

void DocText::overwrite(std::size_t pos, std::string_view bytes) {
    const std::size_t end = pos + bytes.size();
    char *b = &block_[0];
    const std::size_t front = end <= gapStart_ ? bytes.size() : pos < gapStart_ ? gapStart_ - pos : 0;
    if (front) std::memcpy(b + pos, bytes.data(), front);
    if (front < bytes.size()) std::memcpy(b + pos + front + gapLength(), bytes.data() + front, bytes.size() - front);
}

void DocText::copyOut(std::size_t from, std::size_t to, char *out) const {
    const char *b = block_.data();
    const std::size_t front = to <= gapStart_ ? to - from : from < gapStart_ ? gapStart_ - from : 0;
    if (front) std::memcpy(out, b + from, front);
    if (from + front < to) std::memcpy(out + front, b + from + front + gapLength(), to - from - front);
}

char *DocText::flat() {
    moveGap(size());
    // The gap's first byte stands behind the text: it holds the NUL there.
    if (gapStart_ < gapEnd_) block_[gapStart_] = '\0';
    return &block_[0];
}

char *DocText::flatWithRoom(std::size_t extra) {
    const std::size_t length = size();
    if (extra > block_.capacity() - length) return nullptr;
    moveGap(length);
    if (block_.size() < length + extra) block_.resize(length + extra);
    return &block_[0];
}

void DocText::setFlatLength(std::size_t length) {
    gapStart_ = length;
    gapEnd_ = block_.size();
    if (gapStart_ < gapEnd_) block_[gapStart_] = '\0';
}

void DocText::assign(TextBlock text) {
    block_ = std::move(text);
    gapStart_ = gapEnd_ = block_.size();
}

void DocText::clear() {
    block_.clear();
    gapStart_ = gapEnd_ = 0;
}

std::string DocText::str() const {
    std::string text(beforeGap());
    text.append(afterGap());
    return text;
}

}  // namespace zqb
