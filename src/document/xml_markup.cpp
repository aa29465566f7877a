// The masking pass by XML's rules: one walk from markup to markup that
// hides comments, CDATA sections, processing instructions, declarations,
// quoted values and the '>' of text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "document/mask.h"
#include "frame/byte_kernels.h"

namespace zqb {
namespace {

constexpr unsigned char kMaskBit = 0x80;

// Sets bit 7 of the bytes [from, to), eight at a time (the last eight
// overlapping the ones before: setting a bit twice changes nothing), a
// short range in at most three steps: most values are short. In line in the
// walk, which calls it for the values it closes.
inline void maskRange(char *bytes, std::size_t from, std::size_t to) {
    const auto maskWord = [](char *at, auto word) {
        std::memcpy(&word, at, sizeof word);
        word |= static_cast<decltype(word)>(0x8080808080808080ull);
        std::memcpy(at, &word, sizeof word);
    };
    char *p = bytes + from;
    const std::size_t n = to > from ? to - from : 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) maskWord(p + i, uint64_t());
        maskWord(p + n - 8, uint64_t());
        return;
    }
    if (n & 4) maskWord(p + (n & 3), uint32_t());
    if (n & 2) maskWord(p + (n & 1), uint16_t());
    if (n & 1) *p = static_cast<char>(static_cast<unsigned char>(*p) | kMaskBit);
}

// The bits below bit `count` of a word (count up to 64).
uint64_t bitsBelow(unsigned count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

// Bit i set where an odd number of bits stand at or below i.
uint64_t prefixParity(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The markup bytes '<', '>' and the quotes, and the '<' that open tags,
// classified by the vector kernel a chunk at a time. The walk masks only
// bytes behind the place it goes on from, so the bits of the bytes ahead
// stay true.
class MarkupStops {
public:
    MarkupStops(char *bytes, std::size_t n)
        : bytes_(bytes), n_(n), kernel_(markupBitsKernel()), maskKernel_(maskBitsKernel()) {}

    // First position at or after from that holds '<', '>', '"' or '\'', or n.
    std::size_t next(std::size_t from) {
        if (from >= n_) return n_;
        std::size_t w = from / 64;
        uint64_t bits = all(word(w)) & (~uint64_t(0) << (from % 64));
        while (!bits) {
            if (++w * 64 >= n_) return n_;
            bits = all(word(w));
        }
        return w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    }

    // The bits of word w (w * 64 below n).
    const MarkupWord &word(std::size_t w) {
        // Word indices over the whole text; the chunk holds words
        // [first_, first_ + count_) (an index below first_ wraps around
        // and reads as outside).
        if (w - first_ >= count_) fill(w);
        return words_[w - first_];
    }

    // Bit 7 is to be set in the bytes of word w (one of the chunk's) that
    // bits names: a chunk's bytes are masked together, by the vector kernel,
    // before the next chunk is taken and at the end.
    void mask(std::size_t w, uint64_t bits) { masks_[w - first_] |= bits; }

    void flush() {
        if (!pending_) return;
        pending_ = false;
        const std::size_t from = first_ * 64;
        maskKernel_(bytes_ + from, std::min(n_ - from, 64 * count_), masks_);
        std::fill(masks_, masks_ + count_, 0);
    }

private:
    static constexpr std::size_t kWords = 64;

    static uint64_t all(const MarkupWord &m) { return m.opens | m.closes | m.quotes | m.apostrophes; }

    void fill(std::size_t w) {
        flush();
        const std::size_t from = w * 64;
        const std::size_t length = std::min(n_ - from, 64 * kWords);
        first_ = w;
        count_ = (length + 63) / 64;
        pending_ = true;
        // One byte more where the text goes on: the tag bit of the chunk's
        // last byte looks at it.
        kernel_(bytes_ + from, std::min(n_ - from, 64 * kWords + 1), words_);
    }

    char *const bytes_;
    const std::size_t n_;
    const MarkupBitsKernel kernel_;
    const MaskBitsKernel maskKernel_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    bool pending_ = false;
    MarkupWord words_[kWords + 1];
    uint64_t masks_[kWords] = {};
};

// By XML's rules, one walk from markup to markup: comments, CDATA sections,
// processing instructions and declarations (the DOCTYPE with its internal
// subset) are masked whole; in a tag, the values between double or single
// quotes; in text, each '>' (the only markup byte text may hold), so that no
// search takes text for a tag's end. Quotes in text pair with nothing.
class XmlMarkup {
public:
    XmlMarkup(char *bytes, std::size_t n) : bytes_(bytes), view_(bytes, n), n_(n), stops_(bytes, n) {}

    // The walk takes the rest of a word at a step, from the bits of its
    // markup bytes: the quotes of one kind, paired by their parity, give the
    // values; the '<' and '>' outside them, taking turns, give the tags.
    // That holds up to the first byte where the reading breaks down (the
    // cut): a quote of the other kind, a quote in text, a '<' in a tag, a
    // '>' in text, or a '<' that opens no tag. The walk takes the bytes in
    // front of the cut by their bits, the byte at the cut by itself, and goes
    // on behind it. A value is masked once its close is found (an unclosed
    // one hides nothing); what begins with "<!" or "<?" is left to the
    // searches below, and the walk goes on behind it.
    void run() {
        // Locals, so that they stay in registers across the calls below.
        char *const bytes = bytes_;
        // The state a step starts in, as words of all ones or none: in a
        // value (which is in a tag), in a tag.
        uint64_t valueCarry = 0, tagCarry = 0;
        bool apostrophes = false;  // the kind of quote the values are read by
        std::size_t quoteAt = 0;   // the opening quote of the value in
        for (std::size_t p = 0; p < n_;) {
            const std::size_t base = p & ~std::size_t(63);
            const MarkupWord &m = stops_.word(p / 64);
            const uint64_t ahead = ~uint64_t(0) << (p % 64);
            if (!valueCarry) {
                // The kind whose lowest bit comes first (minus one, a kind
                // without bits reads as the largest); most texts hold few
                // single quotes.
                const uint64_t a = m.apostrophes & ahead;
                apostrophes = false;
                if (a) {
                    const uint64_t q = m.quotes & ahead;
                    apostrophes = (a & (~a + 1)) - 1 < (q & (~q + 1)) - 1;
                }
            }
            const uint64_t kind = (apostrophes ? m.apostrophes : m.quotes) & ahead;
            const uint64_t other = (apostrophes ? m.quotes : m.apostrophes) & ahead;
            // Below p, each reads as the state the step starts in.
            const uint64_t value = prefixParity(kind) ^ valueCarry;
            const uint64_t opens = m.opens & ahead & ~value;
            const uint64_t closes = m.closes & ahead & ~value;
            // Where '<' and '>' take turns, the tags run from each '<' up
            // to the next '>': the difference of their bits (a borrow runs
            // on to the word's end from a tag left open), in a tag the
            // complement of the text's. In front of the first byte where
            // they do not take turns, the bits are exact all the same. A
            // '<' in text that opens no tag breaks the reading too.
            const uint64_t tag = tagCarry ? ~(opens - closes) : closes - opens;
            const uint64_t broken = (opens & ~(tag & m.tags)) | (closes & tag) | (kind & ~tag) | other;
            // The bytes in front of the cut, by their bits, given the state
            // in front of the cut: the values they close are masked.
            const auto take = [&](uint64_t walked, bool valueBefore, bool tagBefore) {
                const uint64_t quotes = kind & walked;
                uint64_t masked = value & ~kind & walked;
                // A value that began in an earlier step and closes in this one.
                if (valueCarry && quotes) maskRange(bytes, quoteAt + 1, p);
                if (valueBefore) {
                    // The value open at the cut waits for its close.
                    if (quotes) {
                        const unsigned last = 63u - static_cast<unsigned>(__builtin_clzll(quotes));
                        quoteAt = base + last;
                        masked &= bitsBelow(last);
                    } else {
                        masked = 0;
                    }
                }
                if (masked) stops_.mask(p / 64, masked);
                valueCarry = valueBefore ? ~uint64_t(0) : 0;
                tagCarry = valueBefore || tagBefore ? ~uint64_t(0) : 0;
            };
            if (!broken) {
                // Most steps take the rest of the word whole.
                take(ahead, value >> 63, tag >> 63);
                p = base + 64;
                continue;
            }
            const unsigned cut = static_cast<unsigned>(__builtin_ctzll(broken));
            take(bitsBelow(cut) & ahead, (cut ? value >> (cut - 1) : valueCarry) & 1,
                 (cut ? tag >> (cut - 1) : tagCarry) & 1);
            const std::size_t at = base + cut;
            const char c = bytes[at];
            p = at + 1;
            if (valueCarry) continue;  // a quote of the other kind: a value byte
            if (tagCarry) {
                // A '<' in a tag is no markup; a quote of the other kind
                // opens a value.
                if (c != '<') {
                    valueCarry = ~uint64_t(0);
                    apostrophes = c == '\'';
                    quoteAt = at;
                }
            } else if (c == '>') {
                bytes[at] = static_cast<char>(c | kMaskBit);
            } else if (c == '<') {
                // One that opens a tag is no cut: its bit is in m.tags.
                const unsigned char first = at + 1 < n_ ? static_cast<unsigned char>(bytes[at + 1]) : 0;
                if (first == '!' || first == '?') {
                    p = construct(at);
                } else {
                    // A '<' that begins nothing is text.
                    bytes[at] = static_cast<char>(c | kMaskBit);
                }
            }
            // Else a quote in text, which pairs with nothing.
        }
        stops_.flush();
    }

private:
    // First position at or after from holding c, one of the stops, or n_.
    std::size_t next(char c, std::size_t from) {
        std::size_t p = stops_.next(from);
        while (p < n_ && bytes_[p] != c) p = stops_.next(p + 1);
        return p;
    }
    // Whether s stands at i (i at most n_): the markers are a few bytes
    // long, compared at once.
    bool at(std::size_t i, std::string_view s) const {
        return n_ - i >= s.size() && std::memcmp(bytes_ + i, s.data(), s.size()) == 0;
    }
    void mask(std::size_t from, std::size_t to) { maskRange(bytes_, from, to); }


    // The markup that starts with the "<!" or "<?" at i, masked as it must
    // be; where the walk goes on behind it.
    std::size_t construct(std::size_t i) {
        if (bytes_[i + 1] == '?') return hidden(i, 2, "?>", instructionsClose_);
        if (at(i, "<!--")) return hidden(i, 4, "-->", commentsClose_);
        if (at(i, "<![CDATA[")) return hidden(i, 9, "]]>", sectionsClose_);
        return declaration(i);
    }

    // From the opening at i through the first close behind it; unclosed, it
    // hides nothing (and, once one kind is found unclosed, no later one of
    // that kind can close).
    std::size_t hidden(std::size_t i, std::size_t opening, std::string_view close, bool &closes) {
        const std::size_t end = closes ? view_.find(close, i + opening) : std::string_view::npos;
        if (end == std::string_view::npos) {
            closes = false;
            return i + 1;
        }
        mask(i, end + close.size());
        return end + close.size();
    }

    // "<!" up to the '>' outside quotes and outside the internal subset's
    // brackets (once one runs to the end of the text unclosed, so would any
    // later one).
    std::size_t declaration(std::size_t i) {
        if (!declarationsClose_) return i + 1;
        int brackets = 0;
        for (std::size_t p = i + 2; p < n_; ++p) {
            const char c = view_[p];
            // Comments and processing instructions of the internal subset
            // may hold quotes and brackets of their own.
            const std::string_view close = at(p, "<!--") ? "-->" : at(p, "<?") ? "?>" : "";
            if (!close.empty()) {
                const std::size_t end = view_.find(close, p + 2);
                if (end == std::string_view::npos) break;
                p = end + close.size() - 1;
            } else if (c == '"' || c == '\'') {
                p = next(c, p + 1);
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                mask(i, p + 1);
                return p + 1;
            }
        }
        declarationsClose_ = false;
        return i + 1;
    }

    char *const bytes_;
    const std::string_view view_;
    const std::size_t n_;
    MarkupStops stops_;
    bool commentsClose_ = true;
    bool sectionsClose_ = true;
    bool instructionsClose_ = true;
    bool declarationsClose_ = true;
};

}  // namespace

void maskXmlMarkup(char *bytes, std::size_t n) { XmlMarkup(bytes, n).run(); }

}  // namespace zqb
