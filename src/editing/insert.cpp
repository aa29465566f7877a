// Inserting an empty group on its own line, or an attribute with an empty
// value, into the current element.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/byte_move.h"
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

// Where a new group goes and the layout around it.
struct GroupLayout {
    int32_t at = 0;                  // the insertion point
    bool lines = true;               // on a line of its own (not in mixed content)
    std::string_view lineEnd;        // of the new line(s)
    std::string_view indent;         // in front of the group
    std::string_view closingIndent;  // in front of the element's end tag, when it moves to a new line
    std::string ownIndent, ownClosingIndent;  // what the views show when taken from the text
    bool remembered = false;                  // the views show the last insertion's memo
};

// The house layout's indentation, two blanks a level.
constexpr std::string_view kHouseBlanks = "                                                                ";
static_assert(kHouseBlanks.size() >= 2 * kLevelCount, "two blanks for every level");

// The blanks and tabs at the start of the line pos stands on.
std::string leadingBlanks(const Document &d, int32_t pos) {
    std::string blanks;
    for (int32_t p = lineStartBefore(d, pos); p < pos; ++p) {
        const char c = static_cast<char>(byteAt(d, p) & 0x7F);
        if (c != ' ' && c != '\t') break;
        blanks.push_back(c);
    }
    return blanks;
}

// The group goes right after the last real tag inside the element; when the
// element's end tag follows directly, that end tag moves to a line of its
// own. By the flat rules in the house layout, two blanks a level; by XML's,
// with the indentation of the element's children (or its own and the step
// its children or the root's use), and into mixed content without a line
// of its own, behind the text, which stays as it was.
void groupLayout(const Document &d, int level, GroupLayout &layout) {
    const LevelEntry &e = d.levelTable[level];
    // Right behind the group inserted last into the same element, with no
    // change of the text since: between that group's end tag and the
    // element's end tag stand only the bytes that followed its insertion
    // point, which hold no plain '>' and no text, so the new group goes
    // where that one ended, with its indentation. Its line end is read from
    // the text there: the group inserted last may hold line ends of its own
    // in its value, which the search for the nearest one can meet.
    const Document::GroupLayoutMemo &memo = d.groupLayoutMemo;
    const bool behindLast =
        memo.textChanges == d.textChanges && memo.parentOpen == e.openStart && memo.parentClose == e.closeStart;
    if (behindLast) {
        layout.at = memo.nextAt;
    } else {
        // With no '>' in front, the group goes in behind the text's first byte.
        layout.at = std::max(findLastByte(d, '>', 0, e.closeStart + 1), 0) + 1;
    }
    if (!d.mode.xmlRules) {
        layout.lineEnd = lineEndAt(d, layout.at);
        layout.indent = kHouseBlanks.substr(0, 2 * static_cast<std::size_t>(level));
        layout.closingIndent = kHouseBlanks.substr(0, 2 * static_cast<std::size_t>(level - 1));
        return;
    }
    if (behindLast) {
        layout.lineEnd = lineEndAt(d, layout.at);
        layout.indent = memo.indent;
        layout.closingIndent = memo.closingIndent;
        layout.remembered = true;
        return;
    }
    for (int32_t p = layout.at; p < e.closeStart; ++p) {
        const unsigned char c = byteAt(d, p);
        if (!(c & 0x80) && c > 0x20) {
            layout.lineEnd = lineEndAt(d, layout.at);
            layout.at = e.closeStart;
            layout.lines = false;
            return;
        }
    }
    layout.lineEnd = lineEndAt(d, layout.at);
    const int32_t startEnd = startTagEnd(d, e);
    layout.ownClosingIndent = leadingBlanks(d, e.openStart);
    layout.closingIndent = layout.ownClosingIndent;
    if (layout.at - 1 > startEnd) {
        layout.ownIndent = leadingBlanks(d, layout.at - 1);  // the last child's
        layout.indent = layout.ownIndent;
        return;
    }
    // No child yet: the parent's indentation and one step more, the step of
    // the root's first child line where it has one.
    const LevelEntry &root = d.levelTable[1];
    std::string step = "  ";
    const int32_t rootEnd = startTagEnd(d, root);
    int32_t next = rootEnd + 1;
    while (next < root.closeStart && (byteAt(d, next) == ' ' || byteAt(d, next) == '\t')) ++next;
    const std::string_view afterRoot = lineEndStartingAt(d, next);
    if (!afterRoot.empty()) {
        const int32_t childLine = next + static_cast<int32_t>(afterRoot.size());
        std::string first;
        for (int32_t p = childLine; p < root.closeStart; ++p) {
            const char c = static_cast<char>(byteAt(d, p));
            if (c != ' ' && c != '\t') break;
            first.push_back(c);
        }
        const std::string rootIndent = leadingBlanks(d, root.openStart);
        if (first.size() > rootIndent.size() && first.compare(0, rootIndent.size(), rootIndent) == 0)
            step = first.substr(rootIndent.size());
    }
    layout.ownIndent = layout.ownClosingIndent + step;
    layout.indent = layout.ownIndent;
}

// Copies bytes to out with bit 7 set, eight at a time; the last word may
// overlap the one before it.
void putMasked(char *out, std::string_view bytes) {
    constexpr uint64_t kHigh = 0x8080808080808080u;
    const std::size_t n = bytes.size();
    if (n < 8) {
        for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<char>(bytes[k] | 0x80);
        return;
    }
    uint64_t word;
    for (std::size_t k = 0; k + 8 <= n; k += 8) {
        std::memcpy(&word, bytes.data() + k, 8);
        word |= kHigh;
        std::memcpy(out + k, &word, 8);
    }
    std::memcpy(&word, bytes.data() + n - 8, 8);
    word |= kHigh;
    std::memcpy(out + n - 8, &word, 8);
}

// Notes the layout of the group just inserted on a line of its own, which
// ends at groupEnd, for the next insertion into the same element.
void rememberLayout(Document &d, int level, const GroupLayout &layout, int32_t groupEnd) {
    Document::GroupLayoutMemo &memo = d.groupLayoutMemo;
    memo.textChanges = ~uint64_t(0);
    if (!layout.lines) return;
    // By the flat rules the indentation follows from the level alone.
    if (!layout.remembered && d.mode.xmlRules) {
        // Nothing may fail once the text has changed: without the memory
        // the next insertion reads the layout from the text.
        try {
            memo.indent.assign(layout.indent.data(), layout.indent.size());
            memo.closingIndent.assign(layout.closingIndent.data(), layout.closingIndent.size());
        } catch (const std::bad_alloc &) {
            return;
        }
    }
    memo.parentOpen = d.levelTable[level].openStart;
    memo.parentClose = d.levelTable[level].closeStart;
    memo.nextAt = groupEnd;
    memo.textChanges = d.textChanges;
}

}  // namespace

// content (written masked) goes between the new group's tags.
void insertCheckedGroup(Document &d, const char *name, std::size_t n, bool asciiName, int level, int32_t *groupStart,
                        std::string_view content) {
    GroupLayout layout;
    groupLayout(d, level, layout);
    const int32_t at = layout.at;
    const std::string_view lineEnd = layout.lineEnd;

    // Built on the stack where it fits: a flat value has at most 255 bytes,
    // one of the new interface any length.
    const std::size_t most =
        2 * (n + lineEnd.size()) + layout.indent.size() + layout.closingIndent.size() + content.size() + 8;
    char stack[2 * (kMaxNameLength + 2 * kLevelCount) + kTextBufferSize + 16];
    std::string heap;
    char *line = stack;
    if (most > sizeof stack) {
        heap.resize(most);
        line = &heap[0];
    }
    std::size_t length = 0;
    const auto put = [&](const char *bytes, std::size_t count) {
        moveBytes(line + length, bytes, count);
        length += count;
    };
    // A name's own non-ASCII bytes (by XML's rules) keep their bit 7 on
    // output: the record lists them.
    unsigned char anyHigh = 0;
    if (!asciiName)
        for (std::size_t k = 0; k < n; ++k) anyHigh |= static_cast<unsigned char>(name[k]);
    std::vector<int32_t> high;
    const auto putName = [&] {
        if (anyHigh & 0x80)
            for (std::size_t k = 0; k < n; ++k)
                if (name[k] & 0x80) high.push_back(static_cast<int32_t>(length + k));
        put(name, n);
    };
    if (layout.lines) {
        put(lineEnd.data(), lineEnd.size());
        put(layout.indent.data(), layout.indent.size());
    }
    const std::size_t tagAt = length;
    put("<", 1);
    putName();
    put(">", 1);
    putMasked(line + length, content);
    length += content.size();
    put("</", 2);
    putName();
    put(">", 1);
    const std::size_t groupEnd = length;
    if (layout.lines && byteAt(d, at) == '<') {
        put(lineEnd.data(), lineEnd.size());
        put(layout.closingIndent.data(), layout.closingIndent.size());
    }
    // Where empty tags come back as written, a new empty group is one too
    // (<name/>) until something goes inside it.
    std::vector<int32_t> emptyTag;
    if (!d.mode.expandEmptyTags && content.empty())
        emptyTag = {static_cast<int32_t>(tagAt), static_cast<int32_t>(tagAt + 1 + n)};
    spliceText(d, at, at, std::string_view(line, length), high.empty() ? nullptr : &high,
               emptyTag.empty() ? nullptr : &emptyTag);
    shiftLevels(d, at, at, static_cast<int32_t>(length));
    if (groupStart) *groupStart = at + static_cast<int32_t>(tagAt);
    rememberLayout(d, level, layout, at + static_cast<int32_t>(groupEnd));
}

namespace {

// The attribute goes just before the '>' of the start tag; an element name
// ending right there keeps its nameEnd. By XML's rules with the spacing in front of the tag's last attribute when
// the tag is on one line, a blank otherwise.
void insertAttribute(Document &d, const char *name, int level) {
    const LevelEntry &e = d.levelTable[level];
    const int32_t at = startTagEnd(d, e);
    std::string spacing = " ";
    if (d.mode.xmlRules) {
        int32_t run = -1, lastRun = -1, lastRunEnd = -1;
        for (int32_t p = e.nameEnd; p < at; ++p) {
            const unsigned char c = byteAt(d, p);
            const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (blank && run < 0) run = p;
            if (!blank && run >= 0) {
                lastRun = run;
                lastRunEnd = p;
                run = -1;
            }
        }
        bool oneLine = true;
        for (int32_t p = e.openStart; p < at && oneLine; ++p) oneLine = byteAt(d, p) != '\n' && byteAt(d, p) != '\r';
        if (lastRun >= 0 && oneLine) {
            spacing.clear();
            for (int32_t p = lastRun; p < lastRunEnd; ++p) spacing.push_back(static_cast<char>(byteAt(d, p)));
        }
    }
    const std::string attribute = spacing + name + "=\"\"";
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
        insertCheckedGroup(d, name, std::strlen(name), false, level, groupStart, groupContent);
    else
        insertAttribute(d, name, level);
    return 1;
}

}  // namespace zqb
