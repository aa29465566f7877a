// A comment line above the line of the current element's start tag.
#include <cstring>
#include <string>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"

namespace zqb {
namespace {

constexpr std::size_t kCommentWidth = 71;  // indentation, text and fill: "-->" ends in column 78

}  // namespace

uint8_t newComment(const char *text) {
    const int level = editableLevel();
    if (level < 0) return 0;
    const std::string &doc = state().docText;
    const int32_t open = state().levelTable[level].openStart;

    int32_t lineStart = open;
    while (lineStart > 0 && doc[static_cast<std::size_t>(lineStart - 1)] != '\n') --lineStart;
    const std::size_t indent = static_cast<std::size_t>(open - lineStart);
    const std::size_t textLength = std::strlen(text);

    std::string body(indent, ' ');
    body += "<!--";
    body.append(text, textLength);
    if (indent + textLength < kCommentWidth) body.append(kCommentWidth - indent - textLength, ' ');
    body += "-->";

    // The record keeps the text's own non-ASCII bytes; they sit behind the
    // indentation and the "<!--".
    std::vector<int32_t> high = highByteOffsets(std::string_view(text, textLength));
    for (int32_t &offset : high) offset += static_cast<int32_t>(indent + 4);

    std::string line;
    line.reserve(body.size() + 1);
    appendMasked(line, body);
    line += '\n';
    spliceText(lineStart, lineStart, line, &high);
    shiftLevels(lineStart, lineStart, static_cast<int32_t>(line.size()), true);
    return 1;
}

}  // namespace zqb
