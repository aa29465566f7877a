/*
 * Keeps a growable run of bytes with a NUL behind it. Construction from text and appending both
 * grow through reserve, which allocates before it changes a member, so a failed allocation leaves
 * the old bytes intact. Wherever block_ changes, bytes_ is set again, to a shared static NUL if no
 * block remains.
 */
#include "frame/text_block.h"

#include <cstring>
#include <new>

namespace zqb {

TextBlock::TextBlock(std::string_view text, std::size_t capacity) {
    reserve(capacity > text.size() ? capacity : text.size());
    append(text.data(), text.size());
}

TextBlock::TextBlock(std::unique_ptr<char[]> block, std::size_t size, std::size_t capacity)
    : block_(std::move(block)), bytes_(block_.get()), size_(size), capacity_(capacity) {
    block_[size_] = '\0';
}

TextBlock::TextBlock(TextBlock &&other) noexcept { *this = std::move(other); }

TextBlock &TextBlock::operator=(TextBlock &&other) noexcept {
    if (this == &other) return *this;
    block_ = std::move(other.block_);
    bytes_ = block_ ? block_.get() : empty();
    size_ = other.size_;
    capacity_ = other.capacity_;
    // The old address now belongs to this object, so other must stop pointing at it.
    other.bytes_ = empty();
    other.size_ = other.capacity_ = 0;
    return *this;
}

void TextBlock::reserve(std::size_t capacity) {
    if (capacity <= capacity_ && block_) return;
    if (capacity > max_size()) throw std::bad_alloc();
    // new char[] leaves the bytes as they are: no page is touched before the
    // text is written to it.
    std::unique_ptr<char[]> grown(new char[capacity + 1]);
    // The extra byte is the NUL; without a block it comes from the static one.
    std::memcpy(grown.get(), data(), size_ + 1);
    block_ = std::move(grown);
    bytes_ = block_.get();
    capacity_ = capacity;
}

void TextBlock::resize(std::size_t size) {
    // An empty text needs no block: clearing never allocates.
    if (size == 0 && !block_) return;
    if (size > capacity_ || !block_) {
        const std::size_t wider = capacity_ + capacity_ / 2;
        // From capacity 100, size 101 reserves 150 and size 200 reserves 200.
        reserve(size > wider || wider > max_size() ? size : wider);
    }
    size_ = size;
    block_[size_] = '\0';
}

void TextBlock::append(const char *bytes, std::size_t n) {
    const std::size_t at = size_;
    // Tested by subtraction, since at + n could wrap around.
    if (n > max_size() - at) throw std::bad_alloc();
    resize(at + n);
    // An empty view may carry a null pointer, which memcpy must not be given.
    if (n) std::memcpy(block_.get() + at, bytes, n);
}

std::size_t TextBlock::find(char c, std::size_t from) const {
    if (from >= size_) return npos;
    const void *hit = std::memchr(data() + from, c, size_ - from);
    return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - data()) : npos;
}

}  // namespace zqb
