// The masking passes: bytes of comments, CDATA sections, quoted text and
// element text get bit 7 set so that the tag searches only ever see markup.
// Every pass is one walk over the text, whatever the input.
#include "document/mask.h"

#include <string_view>

#include "document/empty_tags.h"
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

// Comments and CDATA sections masked whole, then the bytes between paired
// double quotes, paired left to right over the whole text the comment pass
// left (its quotes inside comments masked): one vector pass that masks each
// comment before it reaches its bytes and carries the quote state from
// block to block.
void maskCommentsAndQuotedText(FlatText text) { maskCommentsAndQuotes(text.bytes, text.view.size()); }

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
        maskCommentsAndQuotedText(FlatText(text));
        expandEmptyTags(d);
        maskElementText(FlatText(text));
    }
    dropMatchesFrom(d, 0);
}

}  // namespace zqb
