// A growable block of bytes whose new bytes are not written before use: a
// file's text is read straight into it, and the text's gap grows in it,
// without first filling every page with zeros. A NUL always stands behind
// the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zqb {

class TextBlock {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    TextBlock() = default;
    // A copy of text, with room for capacity bytes (at least its own).
    explicit TextBlock(std::string_view text, std::size_t capacity = 0);
    // Takes over block, which holds capacity + 1 bytes, the first size of
    // them text.
    TextBlock(std::unique_ptr<char[]> block, std::size_t size, std::size_t capacity);
    // A block moved from is empty.
    TextBlock(TextBlock &&other) noexcept;
    TextBlock &operator=(TextBlock &&other) noexcept;

    char *data() { return bytes_; }
    const char *data() const { return bytes_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::size_t max_size() const { return static_cast<std::size_t>(PTRDIFF_MAX) - 1; }
    char &operator[](std::size_t i) { return data()[i]; }
    char operator[](std::size_t i) const { return data()[i]; }
    std::string_view view() const { return {data(), size_}; }

    // Room for capacity bytes; the bytes kept. Throws std::bad_alloc.
    void reserve(std::size_t capacity);
    // size bytes: new ones hold whatever the block held (the caller writes
    // them), a NUL behind them. Growing beyond the room takes a block half
    // as large again, so appending costs amortized constant time a byte.
    void resize(std::size_t size);
    // bytes never lie in this block.
    void append(const char *bytes, std::size_t n);
    // First position at or after from that holds c, or npos.
    std::size_t find(char c, std::size_t from = 0) const;
    void clear() { resize(0); }

private:
    static char *empty() {
        static char nul = '\0';
        return &nul;
    }

    std::unique_ptr<char[]> block_;  // capacity_ + 1 bytes, or none
    // The block's bytes, or a NUL of their own where there is no block: read
    // without a test on every access.
    char *bytes_ = empty();
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace zqb
