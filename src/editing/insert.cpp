// Inserting an empty group on its own line, or an attribute with an empty
// value, into the current element.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/guard.h"
#include "frame/text_scan.h"
#include "frame/xml_chars.h"
#include "navigation/select.h"

namespace zqb {
namespace {

// The insertion point comes from entry `depth`, the indentation from the
// current level; an edit needs both to name the same sound element.
int insertionLevel(Document &d) {
    const int level = editableLevel(d);
    if (level >= 0 && d.depth != level) {
        reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
        return -1;
    }
    return level;
}

// The group goes right after the last real tag inside the element; when the
// element's end tag follows directly, that end tag moves to a line of its own.
// content (masked bytes) goes between the new group's tags.
void insertGroup(Document &d, const char *name, int level, int32_t *groupStart, std::string_view content) {
    const LevelEntry &e = d.levelTable[level];
    // With no '>' in front, the group goes in behind the text's first byte.
    const int32_t at = std::max(findLastByte(d, '>', 0, e.closeStart + 1), 0) + 1;
    const std::string_view lineEnd = lineEndAt(d, at);

    // Built on the stack where it fits (the name has at most 256 bytes,
    // checked before, the indentation two bytes per level): a flat value
    // has at most 255 bytes, one of the new interface any length.
    const std::size_t n = std::strlen(name);
    const std::size_t most = 2 * (n + 2 * kLevelCount + lineEnd.size()) + content.size() + 8;
    char stack[2 * (kMaxNameLength + 2 * kLevelCount) + kTextBufferSize + 16];
    std::string heap;
    char *line = stack;
    if (most > sizeof stack) {
        heap.resize(most);
        line = &heap[0];
    }
    std::size_t length = 0;
    const auto put = [&](const char *bytes, std::size_t count) {
        if (count) std::memcpy(line + length, bytes, count);
        length += count;
    };
    const auto indent = [&](int units) {
        std::memset(line + length, ' ', 2 * static_cast<std::size_t>(units));
        length += 2 * static_cast<std::size_t>(units);
    };
    // A name's own non-ASCII bytes (by XML's rules) keep their bit 7 on
    // output: the record lists them.
    std::vector<int32_t> high;
    const auto putName = [&] {
        for (std::size_t k = 0; k < n; ++k)
            if (name[k] & 0x80) high.push_back(static_cast<int32_t>(length + k));
        put(name, n);
    };
    put(lineEnd.data(), lineEnd.size());
    indent(level);
    put("<", 1);
    putName();
    put(">", 1);
    put(content.data(), content.size());
    put("</", 2);
    putName();
    put(">", 1);
    if (byteAt(d, at) == '<') {
        put(lineEnd.data(), lineEnd.size());
        indent(level - 1);
    }
    spliceText(d, at, at, std::string_view(line, length), high.empty() ? nullptr : &high);
    shiftLevels(d, at, at, static_cast<int32_t>(length));
    if (groupStart) *groupStart = at + static_cast<int32_t>(lineEnd.size()) + 2 * level;
}

// The attribute goes just before the '>' of the start tag; an element name
// ending right there keeps its nameEnd.
void insertAttribute(Document &d, const char *name, int level) {
    const int32_t at = startTagEnd(d, d.levelTable[level]);
    const std::string attribute = std::string(" ") + name + "=\"\"";
    const std::vector<int32_t> high = highByteOffsets(attribute);
    spliceText(d, at, at, attribute, high.empty() ? nullptr : &high);
    shiftLevels(d, at + 1, at, static_cast<int32_t>(attribute.size()));
}

}  // namespace

uint8_t insertItem(Document &d, const char *name, const char *kind, int32_t *groupStart, std::string_view groupContent) {
    const bool group = kind[0] == 'G';  // "Grp" or "Att"
    if (group && d.depth < 1) return reportError(d, ZQB_ERR_ARGUMENT, "Too shallow! Limit 1");

    // An attribute is not inserted where a value of that name exists; then
    // even the name check is skipped. An over-long name finds no value and is
    // refused after the name check.
    int level = -1;
    if (!group) {
        if ((level = insertionLevel(d)) < 0) return 0;
        char scratch[kTextBufferSize];
        if (getAttribute(d, name, scratch)) return 1;
    }
    if (d.mode.xmlRules ? !xmlName(name) : !nameAccepted(d, name, kind, unwritableByte))
        return d.mode.xmlRules ? reportError(d, ZQB_ERR_ARGUMENT, "%s %s is not an XML name", kind, name) : 0;
    if (nameTooLong(name)) return reportError(d, ZQB_ERR_TOO_LONG, "%s", kNameTooLong);
    if (level < 0 && (level = insertionLevel(d)) < 0) return 0;

    if (group)
        insertGroup(d, name, level, groupStart, groupContent);
    else
        insertAttribute(d, name, level);
    return 1;
}

}  // namespace zqb
