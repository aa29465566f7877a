// The masking passes: bytes of comments, CDATA sections, quoted text and
// element text get bit 7 set so that the tag searches only ever see markup.
// Every pass is one walk over the text, whatever the input.
#include "document/mask.h"

#include <algorithm>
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

void maskRange(FlatText text, int32_t from, int32_t to) {
    char *bytes = text.bytes;
    for (int32_t i = from; i < to; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) | kMaskBit);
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
    // '!' is rare outside comments and sections, so it leads the search.
    for (std::size_t bang = findByte(view, 1, '!'); bang != std::string_view::npos;
         bang = findByte(view, bang + 1, '!')) {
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
        maskRange(text, static_cast<int32_t>(i), static_cast<int32_t>(close) + 3);
        bang = close + 3;  // the scan goes on at the byte behind the close
    }
}

// Bytes between paired double quotes, paired left to right over the whole
// text: a vector pass that carries the quote state from block to block.
void maskQuotedText(FlatText text) { maskQuoted(text.bytes, text.view.size()); }

// The text between a '>' and a following "</" that has no '>' between them:
// one vector pass that carries the last '>' from block to block.
void maskElementText(FlatText text) { zqb::maskElementText(text.bytes, text.view.size()); }

}  // namespace

void maskText(Document &d) {
    DocText &text = d.docText;
    maskComments(FlatText(text));
    maskQuotedText(FlatText(text));
    expandEmptyTags(d);
    maskElementText(FlatText(text));
    dropMatchesFrom(d, 0);
}

}  // namespace zqb
