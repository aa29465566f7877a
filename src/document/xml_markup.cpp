// The masking pass by XML's rules: one walk from markup to markup that
// hides comments, CDATA sections, processing instructions, declarations,
// quoted values and the '>' of text.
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
// short range in at most three steps.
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

// By XML's rules, one walk from markup to markup: comments, CDATA sections,
// processing instructions and declarations (the DOCTYPE with its internal
// subset) are masked whole; in a tag, the values between double or single
// quotes; in text, each '>' (the only markup byte text may hold), so that no
// search takes text for a tag's end. Quotes in text pair with nothing.
class XmlMarkup {
public:
    XmlMarkup(char *bytes, std::size_t n) : bytes_(bytes), view_(bytes, n), n_(n) {}

    // The tags, their values and the text go to the vector kernel, which
    // hands each "<!" or "<?" in text to the searches below and goes on
    // behind what they mask.
    void run() {
        const auto take = [](void *walk, std::size_t at) { return static_cast<XmlMarkup *>(walk)->construct(at); };
        maskTagsKernel()(bytes_, n_, take, this);
    }

private:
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
                const std::size_t end = view_.find(c, p + 1);
                p = end == std::string_view::npos ? n_ : end;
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
    bool commentsClose_ = true;
    bool sectionsClose_ = true;
    bool instructionsClose_ = true;
    bool declarationsClose_ = true;
};

}  // namespace

void maskXmlMarkup(char *bytes, std::size_t n) { XmlMarkup(bytes, n).run(); }

}  // namespace zqb
