// The masking passes: bytes of comments, CDATA sections, quoted text and
// element text get bit 7 set so that the tag searches only ever see markup.
// Every pass is one walk over the text, whatever the input.
#include "document/mask.h"

#include "document/empty_tags.h"
#include "frame/byte_kernels.h"
#include "frame/document.h"

namespace zqb {

void maskText(Document &d) {
    DocText &text = d.docText;
    if (d.mode.xmlRules) {
        maskXmlMarkup(text.flat(), text.size());
        expandEmptyTags(d);
    } else {
        // Comments and CDATA sections masked whole, then the bytes between
        // double quotes, paired left to right over the whole text the comment
        // pass left: one vector pass that masks each comment before the
        // pairing reaches its bytes.
        maskCommentsAndQuotes(text.flat(), text.size());
        expandEmptyTags(d);
        // The text between a '>' and a following "</" with no '>' between them.
        maskElementText(text.flat(), text.size());
    }
    dropMatchesFrom(d, 0);
}

}  // namespace zqb
