// The masking passes: bytes of comments, quoted text and element text get
// bit 7 set so that the tag searches only ever see markup. Every pass is one
// walk over the text, whatever the input.
#include "document/mask.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "document/empty_tags.h"
#include "frame/document.h"

namespace zqb {
namespace {

constexpr unsigned char kMaskBit = 0x80;

void maskRange(std::string &text, int32_t from, int32_t to) {
    char *bytes = &text[0];
    for (int32_t i = from; i < to; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) | kMaskBit);
}

// "<!--" up to the first "-->" that has at least one byte behind it.
void maskComments(std::string &text) {
    const std::string_view view(text);
    const int32_t n = static_cast<int32_t>(text.size());
    // '!' is rare outside comments, so it leads the search.
    for (std::size_t bang = view.find('!', 1); bang != std::string_view::npos; bang = view.find('!', bang + 1)) {
        const int32_t i = static_cast<int32_t>(bang) - 1;
        if (i >= n - 7) return;
        if (view.compare(static_cast<std::size_t>(i), 4, "<!--") != 0) continue;
        const std::size_t close = view.find("-->", static_cast<std::size_t>(i) + 4);
        // The end bound is the same for every later comment: once no closing
        // "-->" is found, none will be.
        if (close == std::string_view::npos || static_cast<int32_t>(close) >= n - 3) return;
        maskRange(text, i, static_cast<int32_t>(close) + 3);
        bang = close + 3;  // the scan goes on at the byte behind the comment
    }
}

// Bytes between paired double quotes, paired left to right over the whole text.
void maskQuotedText(std::string &text) {
    const int32_t n = static_cast<int32_t>(text.size());
    const char *bytes = text.data();
    int32_t j = 0;
    while (j < n - 1) {
        const void *open = std::memchr(bytes + j, '"', static_cast<std::size_t>(n - 1 - j));
        if (!open) return;
        const int32_t first = static_cast<int32_t>(static_cast<const char *>(open) - bytes);
        const void *close = std::memchr(bytes + first + 1, '"', static_cast<std::size_t>(n - first - 1));
        if (!close) return;
        const int32_t second = static_cast<int32_t>(static_cast<const char *>(close) - bytes);
        maskRange(text, first + 1, second);
        bytes = text.data();
        j = second + 1;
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
        const std::size_t found = view.find("</", static_cast<std::size_t>(j));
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
