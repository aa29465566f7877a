// The masking passes: bytes of comments, CDATA sections, quoted text and
// element text get bit 7 set so that the tag searches only ever see markup.
// Every pass is one walk over the text, whatever the input.
#include "document/mask.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "document/empty_tags.h"
#include "document/mask_range.h"
#include "document/text_search.h"
#include "frame/byte_kernels.h"
#include "frame/document.h"

namespace zqb {
namespace {

// The text closed up into one run of bytes, which a pass changes in place.
struct FlatText {
    explicit FlatText(DocText &text) : bytes(text.flat()), view(bytes, text.size()) {}
    char *bytes;
    std::string_view view;
};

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

}  // namespace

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
