// A comment line above the line of the current element's start tag.
#include <cstring>
#include <string>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/text_scan.h"
#include "frame/xml_chars.h"

namespace zqb {
namespace {

constexpr std::size_t kCommentWidth = 71;  // indentation, text and fill: "-->" ends in column 78

}  // namespace

uint8_t newComment(Document &d, std::string_view text) {
    const int level = editableLevel(d);
    if (level < 0) return 0;
    // By XML's rules a comment holds no "--" and does not end in '-'.
    if (d.mode.xmlRules) {
        if (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-'))
            return reportError(d, ZQB_ERR_ARGUMENT, "Comment text holds \"--\" or ends in '-'");
        const std::size_t wrong = firstNonXmlChar(text);
        if (wrong != std::string_view::npos)
            return reportError(d, ZQB_ERR_ARGUMENT, "Comment text: byte %zu is not part of an XML character in UTF-8",
                               wrong);
    }
    const int32_t open = d.levelTable[level].openStart;
    const int32_t lineStart = lineStartBefore(d, open);
    const std::size_t indent = static_cast<std::size_t>(open - lineStart);
    const std::size_t textLength = text.size();

    std::string body(indent, ' ');
    body += "<!--";
    body.append(text);
    if (indent + textLength < kCommentWidth) body.append(kCommentWidth - indent - textLength, ' ');
    body += "-->";

    // The record keeps the text's own non-ASCII bytes; they sit behind the
    // indentation and the "<!--".
    std::vector<int32_t> high = highByteOffsets(text);
    for (int32_t &offset : high) offset += static_cast<int32_t>(indent + 4);

    const std::string_view lineEnd = lineEndAt(d, lineStart);
    std::string line;
    line.reserve(body.size() + lineEnd.size());
    appendMasked(line, body);
    line += lineEnd;
    spliceText(d, lineStart, lineStart, line, &high);
    shiftLevels(d, lineStart, lineStart, static_cast<int32_t>(line.size()), true);
    return 1;
}

}  // namespace zqb
