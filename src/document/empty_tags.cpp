// Rewriting of empty-element tags in one pass that builds the new text.
//
// An empty tag whose name is empty, longer than 255 bytes or ends in '/'
// stays as it is (the end tag of a name ending in '/' would end in a "/>" of
// its own and start a chain of ever longer rewrites). So the end tag a
// rewrite inserts never holds a "/>" that is rewritten in turn: one at its
// start has an empty name, and one inside its name gets that same name with
// a '/' in front, which stayed unrewritten before for one of those three
// reasons. The scan therefore goes on behind the inserted end tag. Input is
// copied to the new text only up to a tag that is rewritten, and the nearest
// '<' and the name's end are found with cursors that only move forward, so
// the pass is linear whatever the input.
#include "document/empty_tags.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "document/text_search.h"
#include "frame/byte_move.h"
#include "frame/document.h"

namespace zqb {
namespace {

constexpr int32_t kMaxTagName = 255;

bool blankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// First position in [from, limit) that holds a byte of 0x20 or less, or
// limit: eight bytes at a time where the text has them. In a word, the
// lowest byte flagged by the borrow trick is exact (bytes of 0x80 and above
// are never flagged); higher ones may be false.
inline int64_t firstBlank(std::string_view text, int64_t from, int64_t limit) {
    const int64_t n = static_cast<int64_t>(text.size());
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; from + 8 <= n && from < limit; from += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + from, sizeof word);
        const uint64_t flagged = (word - 0x2121212121212121ull) & ~word & 0x8080808080808080ull;
        if (flagged) {
            // Little-endian order of the bytes in the word.
            const int64_t at = from + __builtin_ctzll(flagged) / 8;
            return at < limit ? at : limit;
        }
    }
#endif
    for (; from < limit; ++from)
        if (blankOrControl(text[static_cast<std::size_t>(from)])) return from;
    return limit;
}

// The bytes of 0x20 or less among text[at, at + 8) flagged as the borrow
// trick flags them (the lowest flagged exact), or 0 where the text of n
// bytes holds no eight from at.
inline uint64_t eightBlanks(const char *text, std::size_t n, int64_t at) {
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (static_cast<std::size_t>(at) + 8 > n) return 0;
    uint64_t word;
    std::memcpy(&word, text + at, sizeof word);
    return (word - 0x2121212121212121ull) & ~word & 0x8080808080808080ull;
#else
    return 0;
#endif
}

// The next position at or after from that holds the '/' of a "/>" with at
// least `behind` bytes behind it (the scan looks no further), or npos. The
// flat rules want one; a document that keeps its bytes takes a "/>" at the
// very end too.
std::size_t nextEmptyTagEnd(std::string_view text, std::size_t from, std::size_t behind) {
    const std::size_t q = findPair(text, from, '/', '>');
    return q != std::string_view::npos && q + 2 + behind <= text.size() ? q : std::string_view::npos;
}

std::size_t bytesBehind(const Document &d) { return d.mode.expandEmptyTags ? 1 : 0; }

// The rewrites the forward walk in place found, kept in the bytes of their
// own tags until the backward walk reads them, so that keeping them takes
// no room of its own. The "/>" of each holds 14 bits (bit 7 set in both
// bytes, so that the walk reads neither as a '<' or a '/'): the name's
// length (up to 63) and the bytes between it and the "/>" (up to 127), or,
// with the top bit set, the distance from the name's start (up to 8191),
// the length then read from the name again. The '<' of each but the first
// holds its distance behind the '>' of the one before (a byte; the walk does
// not look behind that '>' again). A distance too long for its bytes goes to
// a list of its own, in order. The bytes get their '<', '/' and '>' back as
// the backward walk reads them, or all at once where the walk gives up.
class RewritesInText {
public:
    explicit RewritesInText(char *text) : text_(text) {}

    // The rewrite of the "/>" at q whose name is [start, end), the one
    // before it at previous (-1 for none); throws std::bad_alloc with
    // nothing kept of it. The walk counts them and gives their number and
    // the last one to finish.
    void push(int32_t q, int32_t start, int32_t end, int32_t previous) {
        const uint32_t back = static_cast<uint32_t>(q - start);  // from 1 on
        const uint32_t gap = static_cast<uint32_t>(start - 3 - previous);
        if (previous < 0 || gap >= kFarGap || back >= kLongBack) {
            pushRare(q, start, end, previous);
            return;
        }
        text_[start - 1] = static_cast<char>(gap);
        keepInTag(q, back, static_cast<uint32_t>(end - start));
    }
    void finish(std::size_t count, int32_t last) {
        count_ = count;
        lastQ_ = last;
    }
    std::size_t size() const { return count_; }

    // Calls visit(q, start, size) for every rewrite, the last first, once
    // its bytes hold their '<', '/' and '>' again (size 0 where the name's
    // length is to be read from the name); the record is used up.
    template <class Visit>
    void takeBackward(Visit visit) {
        char *const text = text_;
        int32_t q = lastQ_;
        const std::size_t count = count_;
        count_ = 0;
        for (std::size_t k = count; k > 0; --k) {
            uint16_t bytes;
            std::memcpy(&bytes, text + q, sizeof bytes);
            const uint32_t near = (bytes & 0x7F) | (bytes >> 1 & 0x3F80);
            int32_t size = 0, start;
            if (!(near & kLong)) {
                size = static_cast<int32_t>(near & (kShortSize - 1));
                start = q - size - static_cast<int32_t>(near >> 6);
            } else {
                const uint32_t back = near & (kLongBack - 1);
                start = q - static_cast<int32_t>(back ? back : takeFar());
            }
            std::memcpy(text + q, "/>", 2);
            int32_t before = 0;
            if (k > 1) {
                const uint32_t gap = static_cast<unsigned char>(text[start - 1]);
                text[start - 1] = '<';
                before = start - 3 - static_cast<int32_t>(gap == kFarGap ? takeFar() : gap);
            }
            visit(q, start, size);
            q = before;
        }
    }

private:
    static constexpr uint32_t kShortSize = 64;
    static constexpr uint32_t kShortRest = 128;
    static constexpr uint32_t kLong = 1u << 13;
    static constexpr uint32_t kLongBack = 1u << 13;
    static constexpr uint32_t kFarGap = 255;

    // The first rewrite, which has no rewrite before it, and those with a
    // distance too long for their bytes.
    void pushRare(int32_t q, int32_t start, int32_t end, int32_t previous) {
        const uint32_t back = static_cast<uint32_t>(q - start);
        const uint32_t gap = static_cast<uint32_t>(start - 3 - previous);
        const bool farGap = previous >= 0 && gap >= kFarGap;
        if (farGap || back >= kLongBack) keepFar(farGap, gap, back);
        if (previous >= 0) text_[start - 1] = static_cast<char>(farGap ? kFarGap : gap);
        keepInTag(q, back < kLongBack ? back : 0, static_cast<uint32_t>(end - start));
    }
    // The 14 bits in the "/>" at q: a short name's length and the bytes
    // behind it, or the distance back (0 where the list holds it).
    void keepInTag(int32_t q, uint32_t back, uint32_t size) {
        const uint32_t near = size < kShortSize && back - size < kShortRest ? size | (back - size) << 6 : kLong | back;
        const uint16_t bytes = static_cast<uint16_t>(0x8080 | (near & 0x7F) | (near & 0x3F80) << 1);
        std::memcpy(text_ + q, &bytes, sizeof bytes);  // both bytes with bit 7 set, in either order
    }
    void keepFar(bool farGap, uint32_t gap, uint32_t back) {
        far_.reserve(far_.size() + 2);
        if (farGap) far_.push_back(gap);
        if (back >= kLongBack) far_.push_back(back);
    }
    uint32_t takeFar() {
        const uint32_t v = far_.back();
        far_.pop_back();
        return v;
    }

    char *const text_;
    std::vector<uint32_t> far_;
    std::size_t count_ = 0;
    int32_t lastQ_ = 0;
};

class TagExpander {
public:
    TagExpander(Document &d, std::string_view text, bool shiftTable)
        : d_(d), in_(text), inHigh_(d.highBytes), shiftTable_(shiftTable), behind_(bytesBehind(d)),
          keepTags_(!d.mode.expandEmptyTags) {
        out_.reserve(text.size() + text.size() / 2);
    }

    void run() {
        while (expandNextInInput()) {
        }
    }

    TextBlock out_;
    std::vector<int32_t> outHigh_;
    std::vector<int32_t> outEmpty_;  // the '<' (or 0) and the '>' of each rewritten tag

private:
    // Rewrites the next empty tag that stands in the input, copying the input
    // up to it; false (with the rest copied) when there is none.
    bool expandNextInInput() {
        for (std::size_t from = next_;;) {
            const std::size_t q = nextEmptyTagEnd(in_, from, behind_);
            if (q == std::string_view::npos) {
                copyInputUpTo(in_.size());
                return false;
            }
            const int32_t j = static_cast<int32_t>(out_.size() + (q - next_));
            int32_t start, end;
            if (nameBefore(j, start, end)) {
                copyInputUpTo(q + 1);
                expand(j, start, end);
                return true;
            }
            from = q + 1;
            // A name that starts with a blank or runs over 255 bytes stays so
            // until a '<' gives a new start: no tag before it is rewritten.
            if (end - start > kMaxTagName || blankOrControl(at(start))) {
                from = findByte(in_, from, '<');
                if (from == std::string_view::npos) from = in_.size();
            }
        }
    }

    // The text so far: out_, then the input not yet copied.
    int32_t length() const { return static_cast<int32_t>(out_.size()); }
    char at(int32_t pos) const {
        const std::size_t p = static_cast<std::size_t>(pos);
        return p < out_.size() ? out_[p] : in_[next_ + (p - out_.size())];
    }

    void copyInputUpTo(std::size_t end) {
        const int32_t shift = length() - static_cast<int32_t>(next_);
        inHigh_.forEachIn(static_cast<int32_t>(next_), static_cast<int32_t>(end),
                          [&](int32_t offset) { outHigh_.push_back(offset + shift); });
        out_.append(in_.data() + next_, end - next_);
        next_ = end;
    }

    // The name [start, end) of the empty tag whose "/>" stands at j: from
    // behind the nearest '<' below j (or from 1) to the first byte of 0x20 or
    // less or j. False for a name that stays unrewritten (see the top).
    bool nameBefore(int32_t j, int32_t &start, int32_t &end) {
        start = nearestOpen(j) + 1;
        end = start;
        if (start >= j) return false;
        end = nameEnd(start, j);
        const int32_t size = end - start;
        return size > 0 && size <= kMaxTagName && at(end - 1) != '/';
    }

    // Nearest '<' in [1, j), or 0. j never goes down.
    int32_t nearestOpen(int32_t j) {
        for (int32_t p = j - 1; p >= openScanned_; --p)
            if (at(p) == '<') {
                lastOpen_ = p;
                break;
            }
        openScanned_ = std::max(openScanned_, j);
        return lastOpen_;
    }

    // First byte of 0x20 or less in [start, j), or j. start never goes down.
    int32_t nameEnd(int32_t start, int32_t j) {
        if (start != blankFrom_) {
            blankFrom_ = start;
            if (blankAt_ < start) blankAt_ = -1;
            blankScanned_ = std::max(blankScanned_, start);
        }
        if (blankAt_ < 0) {
            for (; blankScanned_ < j; ++blankScanned_)
                if (blankOrControl(at(blankScanned_))) {
                    blankAt_ = blankScanned_;
                    break;
                }
        }
        return blankAt_ >= 0 ? blankAt_ : j;
    }

    // Rewrites the "/>" at j (the text so far ends with its '/') as "></" +
    // name + ">"; the name's bytes keep their incoming bit 7.
    void expand(int32_t j, int32_t start, int32_t end) {
        const int32_t size = end - start;
        if (out_.size() + (in_.size() - next_) + static_cast<std::size_t>(size) + 2 >
            static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw std::bad_alloc();  // beyond the 32-bit offsets of the text

        out_[static_cast<std::size_t>(j)] = '>';
        if (keepTags_) {
            outEmpty_.push_back(start - 1);
            outEmpty_.push_back(j);
        }
        ++next_;  // the input's '>'
        if (shiftTable_) shiftLevels(d_, start, j, size + 2);

        const auto firstHigh = std::lower_bound(outHigh_.begin(), outHigh_.end(), start) - outHigh_.begin();
        const auto endHigh = std::lower_bound(outHigh_.begin(), outHigh_.end(), end) - outHigh_.begin();
        const int32_t shift = length() + 2 - start;
        for (auto h = firstHigh; h < endHigh; ++h) outHigh_.push_back(outHigh_[static_cast<std::size_t>(h)] + shift);
        char endTag[kMaxTagName + 3];
        endTag[0] = '<';
        endTag[1] = '/';
        std::memcpy(endTag + 2, out_.data() + start, static_cast<std::size_t>(size));
        endTag[size + 2] = '>';
        out_.append(endTag, static_cast<std::size_t>(size) + 3);
    }

    Document &d_;
    const std::string_view in_;
    const HighByteRecord &inHigh_;
    const bool shiftTable_;
    const std::size_t behind_;
    const bool keepTags_;  // the document writes its empty tags back
    std::size_t next_ = 0;  // next input byte not yet copied

    int32_t openScanned_ = 1;  // [1, openScanned_) searched for '<'
    int32_t lastOpen_ = 0;
    int32_t blankFrom_ = -1;  // start of the name whose end is sought
    int32_t blankAt_ = -1;    // first blank at or after blankFrom_, once found
    int32_t blankScanned_ = 0;
};

bool tableIsZero(const Document &d) {
    for (const LevelEntry &e : d.levelTable)
        if (e.openStart || e.nameEnd || e.closeStart || e.closeEnd) return false;
    return true;
}

// The rewrite done where the text stands, into the room its block has behind
// it: one walk forward finds the growth, one walk backward moves each byte
// once, last byte first, and writes each end tag in front of what follows.
// Names must then come from the text as it was: when the nearest '<' in
// front of a "/>" would be that of an end tag inserted in front of it (as in
// "<a/>b/>"), the walk gives up and the one-pass rewrite does the work.
class InPlaceExpansion {
public:
    InPlaceExpansion(std::string_view text, std::size_t behind) : in_(text), behind_(behind) {}

    // The forward walk: calls rewrite(q, start, end, previous) for each "/>"
    // at q whose name [start, end) is rewritten, in order (previous the q of
    // the one before, -1 for none); false at a name that would
    // come from an inserted end tag. The "/>" and '<' come from the vector
    // kernel's bits a chunk at a time; the nearest '<' is sought back to the
    // last "/>" only, and a name's end no further than its longest, so the
    // walk takes time linear in the text.
    template <class Visit>
    bool forEachRewrite(Visit rewrite) {
        const std::size_t n = in_.size();
        if (n < 2 + behind_) return true;
        const int64_t lastEnd = static_cast<int64_t>(n - 2 - behind_);  // the last q the scan takes
        const TagEndBitsKernel kernel = tagEndBitsKernel();
        int64_t lastRewrite = -1;
        int64_t lastOpen = 0;      // nearest '<' in [1, openScanned), or 0
        int64_t openScanned = 1;
        uint64_t opens[kChunkWords + 1], ends[kChunkWords + 1];
        for (std::size_t from = 0; static_cast<int64_t>(from) <= lastEnd; from += 64 * kChunkWords) {
            // One byte more than the chunk, for a "/>" across its end.
            const std::size_t length = std::min(n - from, 64 * kChunkWords + 1);
            kernel(in_.data() + from, length, opens, ends);
            const std::size_t words = (std::min(length, 64 * kChunkWords) + 63) / 64;
            const int64_t chunk = static_cast<int64_t>(from);
            for (std::size_t w = 0; w < words; ++w) {
                uint64_t e = ends[w];
                if (!e) continue;
                const int64_t base = chunk + static_cast<int64_t>(64 * w);
                if (lastEnd - base < 63) e &= below(static_cast<unsigned>(std::max<int64_t>(lastEnd - base + 1, 0)));
                while (e) {
                    const unsigned at = static_cast<unsigned>(__builtin_ctzll(e));
                    e &= e - 1;
                    const int64_t q = base + at;
                    // Mostly the '<' stands in the same word: its highest
                    // one below q, unless that lies below openScanned (then
                    // none is in range).
                    if (const uint64_t o = opens[w] & ((uint64_t(1) << at) - 1)) {
                        const int64_t open = base + (63 - __builtin_clzll(o));
                        if (open >= openScanned) lastOpen = open;
                    } else if (base > openScanned) {
                        lastOpen = std::max(lastOpen, nearestOpen(opens, w, at, chunk, openScanned));
                    }
                    openScanned = std::max(openScanned, q);
                    if (lastRewrite > lastOpen) return false;
                    const int64_t start = lastOpen + 1;
                    if (start >= q) continue;
                    // Past the longest name without a blank: too long
                    // either way. A "/>" whose name starts where the last
                    // one's did looks at no more than that many bytes again.
                    const int64_t end = nameEnd(start, std::min(q, start + kMaxTagName + 1));
                    if (!rewritten(static_cast<int32_t>(start), static_cast<int32_t>(end))) continue;
                    rewrite(static_cast<int32_t>(q), static_cast<int32_t>(start), static_cast<int32_t>(end),
                            static_cast<int32_t>(lastRewrite));
                    lastRewrite = q;
                }
            }
        }
        return true;
    }

    // The backward walk over the same rewrites, last first (rewrites holds
    // each one as the forward walk found it, in order): the text's bytes
    // behind each "/>" move up by the growth in front of them, and the end
    // tag is written in the "/>"'s place. block holds the text and growth
    // more bytes. high, the ascending offsets of incoming bit-7 bytes,
    // becomes the record of the rewritten text; with keepTags, tags receives
    // the offsets of each rewritten tag's '<' (0 when none) and '>',
    // ascending.
    void rewriteBackward(char *block, int64_t growth, RewritesInText &rewrites, std::vector<int32_t> &high,
                         bool keepTags, std::vector<int32_t> &tags) const {
        // A walk for each case, so that the walk over a text without incoming
        // bit-7 bytes, or one that keeps no tags, tests for none on each tag.
        if (keepTags)
            high.empty() ? walkBackward<true, false>(block, growth, rewrites, high, tags)
                         : walkBackward<true, true>(block, growth, rewrites, high, tags);
        else
            high.empty() ? walkBackward<false, false>(block, growth, rewrites, high, tags)
                         : walkBackward<false, true>(block, growth, rewrites, high, tags);
    }

private:
    template <bool kKeepTags, bool kHigh>
    void walkBackward(char *block, int64_t growth, RewritesInText &rewrites, std::vector<int32_t> &high,
                      std::vector<int32_t> &tags) const {
        // Filled from the back: the last rewrite's offsets come first.
        if (kKeepTags) tags.resize(2 * rewrites.size());
        int32_t *tagsLeft = tags.data() + tags.size();
        std::vector<int32_t> out;
        if (kHigh) out.reserve(high.size() + high.size() / 4);
        std::size_t h = high.size();  // high[h..] are placed
        int32_t srcEnd = static_cast<int32_t>(in_.size());
        // The block as far as it holds bytes, for the name's end, which the
        // backward walk finds again where the forward walk found it.
        const std::string_view readable(block, in_.size() + static_cast<std::size_t>(growth));
        rewrites.takeBackward([&](int32_t q, int32_t start, int32_t size) {
            if (size == 0) size = static_cast<int32_t>(firstBlank(readable, start, q)) - start;
            moveBytes(block + q + 2 + growth, block + q + 2, static_cast<std::size_t>(srcEnd - q - 2));
            if (kHigh)
                for (; h > 0 && high[h - 1] >= q + 2; --h) out.push_back(static_cast<int32_t>(high[h - 1] + growth));
            growth -= size + 2;
            char *tag = block + q + growth;
            if (kKeepTags) {
                *--tagsLeft = static_cast<int32_t>(q + growth);
                *--tagsLeft = static_cast<int32_t>(start - 1 + growth);
            }
            tag[0] = '>';
            tag[1] = '<';
            tag[2] = '/';
            moveBytes(tag + 3, block + start, static_cast<std::size_t>(size));
            tag[size + 3] = '>';
            // The name's bytes keep their incoming bit 7 in the end tag too.
            if (kHigh && h > 0 && high[h - 1] >= start) {
                const auto placed = high.begin() + static_cast<std::ptrdiff_t>(h);
                const auto nameFirst = std::lower_bound(high.begin(), placed, start);
                for (auto k = std::lower_bound(nameFirst, placed, start + size); k != nameFirst; --k)
                    out.push_back(static_cast<int32_t>(*(k - 1) + q + growth + 3 - start));
            }
            srcEnd = q;
        });
        if (kHigh) {
            for (; h > 0; --h) out.push_back(high[h - 1]);
            std::reverse(out.begin(), out.end());
            high.swap(out);
        }
    }

    static constexpr std::size_t kChunkWords = 64;

    // The first byte of 0x20 or less in [start, limit), or limit; mostly a
    // name ends in its first eight bytes.
    int64_t nameEnd(int64_t start, int64_t limit) const {
        if (const uint64_t flagged = eightBlanks(in_.data(), in_.size(), start))
            return std::min(start + __builtin_ctzll(flagged) / 8, limit);
        return firstBlank(in_, start, limit);
    }

    // The bits below bit `count` of a word (count up to 64).
    static uint64_t below(unsigned count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

    // The last '<' in [scanned, q), q standing at bit `at` of the chunk's
    // word w (the chunk starting at chunk), or -1: from the bits back to the
    // chunk's start, then in the text.
    int64_t nearestOpen(const uint64_t *opens, std::size_t w, unsigned at, int64_t chunk, int64_t scanned) const {
        // The highest '<' below q decides: below scanned, none is in range.
        for (uint64_t bits = opens[w] & ((uint64_t(1) << at) - 1);; bits = opens[--w]) {
            const int64_t base = chunk + static_cast<int64_t>(64 * w);
            if (bits) {
                const int64_t open = base + (63 - __builtin_clzll(bits));
                return open >= scanned ? open : -1;
            }
            if (base <= scanned) return -1;
            if (w == 0) break;
        }
        const std::size_t hit =
            findLast(in_, static_cast<std::size_t>(scanned), static_cast<std::size_t>(chunk), '<');
        return hit == std::string_view::npos ? -1 : static_cast<int64_t>(hit);
    }

    bool rewritten(int32_t start, int32_t end) const {
        const int32_t size = end - start;
        return size > 0 && size <= kMaxTagName && in_[static_cast<std::size_t>(end - 1)] != '/';
    }

    const std::string_view in_;
    const std::size_t behind_;
};

// Where the document keeps its empty tags, the record of the rewritten ones,
// so that output can write them back as they were.
void keepEmptyTags(Document &s, std::vector<int32_t> tags) {
    if (s.mode.expandEmptyTags) tags.clear();
    s.emptyTags.install(std::move(tags), static_cast<int32_t>(s.docText.size()));
    s.editedFrom = s.editedTo = -1;
}

// The rewrite in place; false, with nothing changed, when it cannot be done so.
bool expandInPlace(Document &s) {
    DocText &docText = s.docText;
    char *const flat = docText.flat();
    const std::string_view text(flat, docText.size());
    InPlaceExpansion expansion(text, bytesBehind(s));
    LevelEntry table[kLevelCount];
    std::copy(std::begin(s.levelTable), std::end(s.levelTable), table);
    const bool shiftTable = !tableIsZero(s);
    int64_t growth = 0;
    // Kept so the backward walk need not search for them again; until then
    // the text holds them, so whatever stops the rewrite puts it back.
    RewritesInText rewrites(flat);
    std::size_t count = 0;
    int32_t last = -1;  // the last rewrite's "/>"
    bool walked = false;
    char *block = nullptr;
    try {
        // A walk for a table to shift and one for a zero table (a load's),
        // which then tests for nothing on each tag.
        const auto walk = [&](auto shift) {
            return expansion.forEachRewrite([&](int32_t q, int32_t start, int32_t end, int32_t previous) {
                rewrites.push(q, start, end, previous);
                const int32_t size = end - start;
                if (decltype(shift)::value)
                    shiftLevels(s, static_cast<int32_t>(start + growth), static_cast<int32_t>(q + growth), size + 2);
                growth += size + 2;
                ++count;
                last = q;
            });
        };
        const bool possible = shiftTable ? walk(std::true_type()) : walk(std::false_type());
        rewrites.finish(count, last);
        walked = true;
        block = possible && int64_t(text.size()) + growth <= std::numeric_limits<int32_t>::max()
                    ? docText.flatWithRoom(static_cast<std::size_t>(growth))
                    : nullptr;
        if (!block) {
            rewrites.takeBackward([](int32_t, int32_t, int32_t) {});
            std::copy(table, table + kLevelCount, s.levelTable);
            return false;
        }
        std::vector<int32_t> high = s.highBytes.offsets();
        std::vector<int32_t> tags;
        expansion.rewriteBackward(block, growth, rewrites, high, !s.mode.expandEmptyTags, tags);
        const std::size_t length = text.size() + static_cast<std::size_t>(growth);
        docText.setFlatLength(length);
        s.highBytes.install(std::move(high), static_cast<int32_t>(length));
        keepEmptyTags(s, std::move(tags));
    } catch (...) {
        // Out of memory before the backward walk began: the text as it was,
        // its length too.
        if (!walked) rewrites.finish(count, last);
        rewrites.takeBackward([](int32_t, int32_t, int32_t) {});
        if (block) docText.setFlatLength(text.size());
        throw;
    }
    dropMatchesFrom(s, 0);
    return true;
}

}  // namespace

void expandEmptyTags(Document &d) {
    const std::string_view text(d.docText.flat(), d.docText.size());
    if (nextEmptyTagEnd(text, 0, bytesBehind(d)) == std::string_view::npos) return;
    // Where the text's block has the room, the text is rewritten where it
    // stands, without a second copy of it.
    if (expandInPlace(d)) return;

    // A zero field never moves (every rewrite lies above offset 0), so a zero
    // table, as after a load, needs no shifting.
    TagExpander expander(d, text, !tableIsZero(d));
    expander.run();
    std::vector<int32_t> tags = std::move(expander.outEmpty_);
    installText(d, std::move(expander.out_), std::move(expander.outHigh_));
    keepEmptyTags(d, std::move(tags));
}

}  // namespace zqb
