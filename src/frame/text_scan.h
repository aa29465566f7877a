// Bounded byte searches over a document's text for the selection, reading and editing
// routines: every read stays inside the text, whatever offsets the level
// table holds, and none moves the text's gap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/state.h"

namespace zqb {

// The byte at i, with the end of the text (and anything outside it) read as a NUL.
inline unsigned char byteAt(const Document &d, int32_t i) {
    const DocText &text = d.docText;
    if (i < 0 || static_cast<std::size_t>(i) >= text.size()) return 0;
    return static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
}

bool bytesAcrossGap(const Document &d, int32_t pos, std::string_view pattern);

// The text's bytes for a tight loop: each read without a call, valid until
// the text changes. Outside the text reads as NUL.
class TextReader {
public:
    explicit TextReader(const Document &d) {
        const DocText &text = d.docText;
        const std::string_view before = text.beforeGap();
        before_ = reinterpret_cast<const unsigned char *>(before.data());
        gap_ = static_cast<uint32_t>(before.size());
        // Offsets behind the gap index this from the block's start: it stays
        // inside the block.
        after_ = reinterpret_cast<const unsigned char *>(text.afterGap().data()) - gap_;
        length_ = static_cast<uint32_t>(text.size());
    }
    unsigned char operator[](int32_t i) const {
        const uint32_t u = static_cast<uint32_t>(i);
        if (u >= length_) return 0;
        return u < gap_ ? before_[u] : after_[u];
    }
    bool bytesAt(int32_t pos, std::string_view pattern) const {
        for (std::size_t k = 0; k < pattern.size(); ++k)
            if ((*this)[pos + static_cast<int32_t>(k)] != static_cast<unsigned char>(pattern[k])) return false;
        return true;
    }
    // First offset in [from, limit) holding a or b; limit when none does.
    int32_t findEither(int32_t from, int32_t limit, unsigned char a, unsigned char b) const {
        for (; from < limit; ++from)
            if ((*this)[from] == a || (*this)[from] == b) return from;
        return limit;
    }
    // First offset in [from, limit) holding a byte up to 0x20, quote or '>'
    // (where an attribute value ends); limit when none does.
    int32_t findValueEnd(int32_t from, int32_t limit, unsigned char quote) const {
        for (; from < limit; ++from) {
            const unsigned char c = (*this)[from];
            if (c <= 0x20 || c == quote || c == '>') return from;
        }
        return limit;
    }

private:
    const unsigned char *before_;
    const unsigned char *after_;
    uint32_t gap_;
    uint32_t length_;
};

// True when the name.size() bytes at at equal name: names are short, a
// comparison in line costs less than a call. Whole words, the last one
// overlapping the one in front, read no byte outside either range.
inline bool sameBytes(const char *at, std::string_view name) {
    const std::size_t n = name.size();
    const char *p = name.data();
    const auto same = [&](std::size_t k, auto word) {
        decltype(word) x, y;
        std::memcpy(&x, at + k, sizeof x);
        std::memcpy(&y, p + k, sizeof y);
        return x == y;
    };
    if (n >= 8) {
        for (std::size_t k = 0; k + 8 < n; k += 8)
            if (!same(k, uint64_t())) return false;
        return same(n - 8, uint64_t());
    }
    if (n >= 4) return same(0, uint32_t()) && same(n - 4, uint32_t());
    if (n >= 2) return same(0, uint16_t()) && same(n - 2, uint16_t());
    return n == 0 || at[0] == p[0];
}

// The bytes of a range that lies on one side of the gap, read as plainly
// as an array: the fast form of TextReader for a scan that stays inside the
// range it was made for (see withBytes).
class PlainBytes {
public:
    explicit PlainBytes(const unsigned char *origin) : origin_(origin) {}
    unsigned char operator[](int32_t i) const { return origin_[i]; }
    bool bytesAt(int32_t pos, std::string_view pattern) const {
        return sameBytes(reinterpret_cast<const char *>(origin_ + pos), pattern);
    }
    // First offset in [from, limit) holding a or b; limit when none does.
    int32_t findEither(int32_t from, int32_t limit, unsigned char a, unsigned char b) const {
        return firstHit(
            from, limit, [&](uint64_t word) { return zeroBytes(word ^ (kOnes * a)) | zeroBytes(word ^ (kOnes * b)); },
            [&](unsigned char c) { return c == a || c == b; });
    }
    // First offset in [from, limit) holding a byte up to 0x20, quote or '>';
    // limit when none does. A byte below 0x21 stands where the word less 0x21
    // in each byte borrows.
    int32_t findValueEnd(int32_t from, int32_t limit, unsigned char quote) const {
        return firstHit(
            from, limit,
            [&](uint64_t word) {
                return ((word - kOnes * 0x21) & ~word & kHigh) | zeroBytes(word ^ (kOnes * quote)) |
                       zeroBytes(word ^ (kOnes * '>'));
            },
            [&](unsigned char c) { return c <= 0x20 || c == quote || c == '>'; });
    }

private:
    static constexpr uint64_t kOnes = 0x0101010101010101u;
    static constexpr uint64_t kHigh = 0x8080808080808080u;
    // The high bit of each zero byte of x. The lowest bit set stands in the
    // first zero byte: what lies above it may be a false hit, what lies below
    // never is.
    static uint64_t zeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHigh; }

    // First offset in [from, limit) whose byte passes isHit; limit when none
    // does. Eight bytes at a time: wordHits marks a word's hits by the high
    // bits of their bytes, the lowest one exact (a big-endian target reads
    // the word's bytes one by one).
    template <class WordHits, class IsHit>
    int32_t firstHit(int32_t from, int32_t limit, WordHits wordHits, IsHit isHit) const {
        for (; int64_t(from) + 8 <= limit; from += 8) {
            uint64_t word;
            std::memcpy(&word, origin_ + from, sizeof word);
            const uint64_t hits = wordHits(word);
            if (hits == 0) continue;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return from + static_cast<int32_t>(__builtin_ctzll(hits) / 8);
#else
            break;
#endif
        }
        for (; from < limit; ++from)
            if (isHit(origin_[from])) return from;
        return limit;
    }

    const unsigned char *origin_;  // origin_[i] is the text's byte i
};

// Calls scan(bytes) with a PlainBytes when every byte in [from, to] lies
// inside the text on one side of the gap, otherwise with a TextReader:
// a scan that reads nothing outside [from, to] sees the same bytes either way.
template <class Scan>
auto withBytes(const Document &d, int64_t from, int64_t to, Scan &&scan) {
    const DocText &text = d.docText;
    const int64_t gap = static_cast<int64_t>(text.beforeGap().size());
    if (from >= 0 && to < gap)
        return scan(PlainBytes(reinterpret_cast<const unsigned char *>(text.beforeGap().data())));
    if (from >= gap && to < static_cast<int64_t>(text.size()))
        return scan(PlainBytes(reinterpret_cast<const unsigned char *>(text.afterGap().data()) - gap));
    return scan(TextReader(d));
}

// True when the bytes at pos equal pattern, all inside the text.
inline bool bytesAt(const Document &d, int32_t pos, std::string_view pattern) {
    const std::string_view before = d.docText.beforeGap();
    if (pos >= 0 && static_cast<std::size_t>(pos) + pattern.size() <= before.size()) {
        return sameBytes(before.data() + pos, pattern);
    }
    return bytesAcrossGap(d, pos, pattern);
}

// First offset p in [from, limit) where '<' stands followed by c or by '/'
// and c (bytes read across the gap, the end of the text as NUL), or -1: the
// candidates for a start or end tag of a name that begins with c (not NUL).
int32_t findTagCandidate(const Document &d, char c, int32_t from, int32_t limit);

// First offset p in [from, limit) where pattern stands, or -1.
int32_t findBytes(const Document &d, std::string_view pattern, int32_t from, int32_t limit);

// First offset in [from, limit) holding byte c, or -1.
int32_t findByte(const Document &d, char c, int32_t from, int32_t limit);

// Last offset in [from, limit) holding byte c, or -1.
int32_t findLastByte(const Document &d, char c, int32_t from, int32_t limit);

}  // namespace zqb
