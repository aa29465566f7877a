// The masking passes: bytes of comments, CDATA sections, quoted text and
// element text get bit 7 set so that the tag searches only ever see markup.
// Every pass is one walk over the text, whatever the input.
#include "document/mask.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/empty_tags.h"
#include "document/text_search.h"
#include "frame/byte_kernels.h"
#include "frame/document.h"

namespace zqb {
namespace {

constexpr unsigned char kMaskBit = 0x80;

// The text closed up into one run of bytes, which a pass changes in place.
struct FlatText {
    explicit FlatText(DocText &text) : bytes(text.flat()), view(bytes, text.size()) {}
    char *bytes;
    std::string_view view;
};

// Sets bit 7 of the bytes [from, to), eight at a time (the last eight
// overlapping the ones before: setting a bit twice changes nothing), a
// short range in at most three steps: most values are short.
void maskRange(char *bytes, std::size_t from, std::size_t to) {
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

// First position at or after from where c, c and '>' stand ("-->" or
// "]]>"), or npos. Keyed on the '>', which the enclosed text rarely holds.
std::size_t findClose(std::string_view text, std::size_t from, char c) {
    for (std::size_t g = findByte(text, from + 2, '>'); g != std::string_view::npos; g = findByte(text, g + 1, '>'))
        if (text[g - 1] == c && text[g - 2] == c) return g - 2;
    return std::string_view::npos;
}

// Comments, "<!--" up to the first "-->" that has at least one byte behind
// it, and CDATA sections, "<![CDATA[" up to the first "]]>" anywhere behind
// it. Whichever opens first is masked whole, the other's markers inside it
// included.
void maskComments(FlatText text) {
    const std::string_view view = text.view;
    const int32_t n = static_cast<int32_t>(view.size());
    // The end bound is the same for every later opening: once no close of a
    // kind is found, none will be.
    bool commentsClose = true;
    bool sectionsClose = true;
    // '!' is rare outside comments and sections, so it leads the search, and
    // the library's search takes it from the first byte on.
    const auto nextBang = [&](std::size_t from) -> std::size_t {
        if (from >= view.size()) return std::string_view::npos;
        const void *hit = std::memchr(view.data() + from, '!', view.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - view.data()) : std::string_view::npos;
    };
    for (std::size_t bang = nextBang(1); bang != std::string_view::npos; bang = nextBang(bang + 1)) {
        const std::size_t i = bang - 1;
        if (static_cast<int32_t>(i) >= n - 7) return;
        std::size_t close;
        if (commentsClose && view.compare(i, 4, "<!--") == 0) {
            close = findClose(view, i + 4, '-');
            if (close != std::string_view::npos && static_cast<int32_t>(close) >= n - 3) close = std::string_view::npos;
            commentsClose = close != std::string_view::npos;
        } else if (sectionsClose && view.compare(i, 9, "<![CDATA[") == 0) {
            close = findClose(view, i + 9, ']');
            sectionsClose = close != std::string_view::npos;
        } else {
            continue;
        }
        if (close == std::string_view::npos) continue;
        maskRange(text.bytes, i, close + 3);
        bang = close + 3;  // the scan goes on at the byte behind the close
    }
}

// Bytes between paired double quotes, paired left to right over the whole
// text: a vector pass that carries the quote state from block to block.
void maskQuotedText(FlatText text) { maskQuoted(text.bytes, text.view.size()); }

// The text between a '>' and a following "</" that has no '>' between them:
// one vector pass that carries the last '>' from block to block.
void maskElementText(FlatText text) { zqb::maskElementText(text.bytes, text.view.size()); }

// The positions of '<', '>' and the quotes, classified by the vector kernel
// a chunk at a time and taken one set bit at a time. The walk masks only
// bytes behind the place it goes on from, so the bits of the bytes ahead
// stay true.
class MarkupStops {
public:
    MarkupStops(const char *bytes, std::size_t n) : bytes_(bytes), n_(n), kernel_(markupBitsKernel()) {}

    // First position at or after from that holds '<', '>', '"' or '\'', or n.
    std::size_t next(std::size_t from) {
        if (from >= n_) return n_;
        // Word indices over the whole text; the chunk holds words
        // [first_, first_ + count_) (an index below first_ wraps around
        // and reads as outside).
        std::size_t w = from / 64;
        if (w - first_ >= count_) fill(w);
        uint64_t word = words_[w - first_] & (~uint64_t(0) << (from % 64));
        while (!word) {
            if (++w - first_ >= count_) {
                if (w * 64 >= n_) return n_;
                fill(w);
            }
            word = words_[w - first_];
        }
        return w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
    }

    // The bits of word w (w * 64 below n).
    uint64_t word(std::size_t w) {
        if (w - first_ >= count_) fill(w);
        return words_[w - first_];
    }

private:
    static constexpr std::size_t kWords = 64;

    void fill(std::size_t w) {
        const std::size_t from = w * 64;
        const std::size_t length = std::min(n_ - from, 64 * kWords);
        first_ = w;
        count_ = (length + 63) / 64;
        kernel_(bytes_ + from, length, words_);
    }

    const char *bytes_;
    const std::size_t n_;
    const MarkupBitsKernel kernel_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    uint64_t words_[kWords];
};

// By XML's rules, one walk from markup to markup: comments, CDATA sections,
// processing instructions and declarations (the DOCTYPE with its internal
// subset) are masked whole; in a tag, the values between double or single
// quotes; in text, each '>' (the only markup byte text may hold), so that no
// search takes text for a tag's end. Quotes in text pair with nothing.
class XmlMarkup {
public:
    XmlMarkup(char *bytes, std::size_t n) : bytes_(bytes), view_(bytes, n), n_(n), stops_(bytes, n) {}

    // The stops taken a set bit at a time: a tag and its quoted values are
    // followed from bit to bit; what begins with "<!" or "<?" is left to the
    // searches below, and the bits are taken up again behind it.
    void run() {
        // Locals, so that they stay in registers across the calls below.
        char *const bytes = bytes_;
        const std::size_t n = n_;
        enum { text, inTag, inQuote } state = text;
        char quote = 0;
        std::size_t quoteAt = 0;
        std::size_t w = 0;
        uint64_t bits = n ? stops_.word(0) : 0;
        for (;;) {
            while (!bits) {
                if (++w * 64 >= n) return;
                bits = stops_.word(w);
            }
            const std::size_t at = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            bits &= bits - 1;
            const char c = bytes[at];
            if (state == inQuote) {
                if (c != quote) continue;
                maskRange(bytes, quoteAt + 1, at);
                state = inTag;
            } else if (state == inTag) {
                if (c == '>') {
                    state = text;
                } else if (c != '<') {
                    quote = c;
                    quoteAt = at;
                    state = inQuote;
                }
            } else if (c == '>') {
                bytes[at] = static_cast<char>(c | kMaskBit);
            } else if (c == '<') {
                const unsigned char first = at + 1 < n ? static_cast<unsigned char>(bytes[at + 1]) : 0;
                if (startsTag(first)) {
                    state = inTag;
                } else if (first == '!' || first == '?') {
                    const std::size_t i = construct(at);
                    if (i >= n) return;
                    w = i / 64;
                    bits = stops_.word(w) & (~uint64_t(0) << (i % 64));
                } else {
                    // A '<' that begins nothing is text.
                    bytes[at] = static_cast<char>(c | kMaskBit);
                }
            }
        }
    }

private:
    // First position at or after from holding c, one of the stops, or n_.
    std::size_t next(char c, std::size_t from) {
        std::size_t p = stops_.next(from);
        while (p < n_ && bytes_[p] != c) p = stops_.next(p + 1);
        return p;
    }
    bool at(std::size_t i, std::string_view s) const { return view_.compare(i, s.size(), s) == 0; }
    void mask(std::size_t from, std::size_t to) { maskRange(bytes_, from, to); }

    // The byte behind a '<' that opens a start or an end tag.
    static bool startsTag(unsigned char first) {
        return first == '/' || first == ':' || first == '_' || first >= 0x80 ||
               static_cast<unsigned>((first | 0x20) - 'a') < 26u;
    }

    // The markup that starts with the "<!" or "<?" at i, masked as it must
    // be; where the walk goes on behind it.
    std::size_t construct(std::size_t i) {
        if (view_[i + 1] == '?') return hidden(i, 2, "?>", instructionsClose_);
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

void maskText(Document &d) {
    DocText &text = d.docText;
    if (d.mode.xmlRules) {
        maskXmlMarkup(text.flat(), text.size());
        expandEmptyTags(d);
    } else {
        maskComments(FlatText(text));
        maskQuotedText(FlatText(text));
        expandEmptyTags(d);
        maskElementText(FlatText(text));
    }
    dropMatchesFrom(d, 0);
}

}  // namespace zqb
