// The masking passes: bytes of comments, quoted text and element text get
// bit 7 set so that the tag searches only ever see markup. Every pass is one
// walk over the text, whatever the input.
#include "document/mask.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "document/empty_tags.h"
#include "document/text_search.h"
#include "frame/document.h"

namespace zqb {
namespace {

constexpr unsigned char kMaskBit = 0x80;

void maskRange(std::string &text, int32_t from, int32_t to) {
    char *bytes = &text[0];
    for (int32_t i = from; i < to; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) | kMaskBit);
}

// First position at or after from where "-->" stands, or npos. Keyed on the
// '>', which comment text rarely holds.
std::size_t findCommentClose(std::string_view text, std::size_t from) {
    for (std::size_t g = findByte(text, from + 2, '>'); g != std::string_view::npos; g = findByte(text, g + 1, '>'))
        if (text[g - 1] == '-' && text[g - 2] == '-') return g - 2;
    return std::string_view::npos;
}

// "<!--" up to the first "-->" that has at least one byte behind it.
void maskComments(std::string &text) {
    const std::string_view view(text);
    const int32_t n = static_cast<int32_t>(text.size());
    // '!' is rare outside comments, so it leads the search.
    for (std::size_t bang = findByte(view, 1, '!'); bang != std::string_view::npos;
         bang = findByte(view, bang + 1, '!')) {
        const int32_t i = static_cast<int32_t>(bang) - 1;
        if (i >= n - 7) return;
        if (view.compare(static_cast<std::size_t>(i), 4, "<!--") != 0) continue;
        const std::size_t close = findCommentClose(view, static_cast<std::size_t>(i) + 4);
        // The end bound is the same for every later comment: once no closing
        // "-->" is found, none will be.
        if (close == std::string_view::npos || static_cast<int32_t>(close) >= n - 3) return;
        maskRange(text, i, static_cast<int32_t>(close) + 3);
        bang = close + 3;  // the scan goes on at the byte behind the comment
    }
}

// Bytes between paired double quotes, paired left to right over the whole text.
void maskQuotedText(std::string &text) {
    const std::string_view view(text);
    const std::size_t n = text.size();
    for (std::size_t open = findByte(view, 0, '"'); open != std::string_view::npos && open + 1 < n;) {
        const std::size_t close = findByte(view, open + 1, '"');
        if (close == std::string_view::npos) return;
        maskRange(text, static_cast<int32_t>(open) + 1, static_cast<int32_t>(close));
        open = findByte(view, close + 1, '"');
    }
}

// The text between a '>' and a following "</" that has no '>' between them.
// The nearest '>' is tracked over every position, and no byte is masked twice,
// so a long run of end tags costs one walk.
void maskElementText(std::string &text) {
    const std::string_view view(text);
    const int32_t n = static_cast<int32_t>(text.size());
    int32_t lastClose = -1;  // nearest '>' below scannedTo
    int32_t scannedTo = 0;
    int32_t maskedTo = 0;
    int32_t j = 0;
    while (j < n - 4) {
        const std::size_t found = findEndTagOpen(view, static_cast<std::size_t>(j));
        if (found == std::string_view::npos || static_cast<int32_t>(found) >= n - 4) return;
        const int32_t end = static_cast<int32_t>(found);
        for (int32_t p = end - 1; p >= scannedTo; --p)
            if (view[static_cast<std::size_t>(p)] == '>') {
                lastClose = p;
                break;
            }
        scannedTo = end;
        if (lastClose >= 0) {
            maskRange(text, std::max(lastClose + 1, maskedTo), end);
            maskedTo = end;
        }
        j = end + 5;
    }
}

}  // namespace

void maskText() {
    LibraryState &s = state();
    maskComments(s.docText);
    maskQuotedText(s.docText);
    expandEmptyTags();
    maskElementText(s.docText);
    dropMatchesFrom(0);
}

}  // namespace zqb
