// Removing the current group, one of its attributes, or the comment lines
// above it: each one cut out of the text and one shift of the level table.
#include <algorithm>
#include <cstring>
#include <string>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/text_scan.h"
#include "navigation/select.h"

namespace zqb {
namespace {

// Selects the current element again at its own ordinal among the matches of
// name inside its parent, which refreshes its offsets (or picks the element
// of that ordinal under another name). Returns its entry, or -1.
int reselectCurrent(Document &d, const char *name) {
    const int level = currentLevel(d);
    if (level < 1) {
        reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
        return -1;
    }
    if (isStaleEntry(d, level - 1)) {
        reportError(d, ZQB_ERR_STATE, "%s", kStaleGroup);
        return -1;
    }
    int32_t &ordinal = d.levelTable[level - 1].childOrdinal;
    --ordinal;
    // Counted as the search that found it counted: among children or at any depth.
    d.descendants = (d.anyDepthLevels >> level) & 1u;
    const uint8_t found = getNextGroup(d, name, level - 1);
    d.descendants = false;
    if (!found) {
        ++ordinal;
        return -1;
    }
    return level;
}

// Just past the nearest plain '>' before pos; masked comments in between are
// passed over. With none before pos, the text's start.
int32_t previousTagEnd(const Document &d, int32_t pos) { return findLastByte(d, '>', 0, pos + 1) + 1; }

// The shallowest of entries 0 to last whose start tag begins at or behind pos
// (start tags nest, so those of the deeper entries do too); last + 1 when none.
int firstStartingFrom(const Document &d, int32_t pos, int last) {
    int first = last + 1;
    while (first > 0 && d.levelTable[first - 1].openStart >= pos) --first;
    return first;
}

// A cut at the text's start must leave the zero fields of unpopulated entries alone.
void removeText(Document &d, int32_t cut, int32_t cutEnd, int32_t shiftFrom) {
    spliceText(d, cut, cutEnd, {});
    shiftLevels(d, shiftFrom, shiftFrom, cut - cutEnd, cut == 0);
}

// Removes [cut, cutEnd): lines that begin with the line end in front of
// them. Where the document keeps each line's own line end, the line end that
// ends up behind cut is the first one removed (that of the line cut stands
// on), put in place of the one behind the removed lines, which went with
// them: one splice.
void removeLines(Document &d, int32_t cut, int32_t cutEnd, int32_t shiftFrom) {
    if (!d.mode.textLineEnds) {
        std::string_view first;
        for (int32_t p = cut; p < cutEnd && first.empty(); ++p) first = lineEndStartingAt(d, p);
        int32_t blanks = cutEnd;
        while ((byteAt(d, blanks) & 0x7F) == ' ' || (byteAt(d, blanks) & 0x7F) == '\t') ++blanks;
        const std::string_view next = lineEndStartingAt(d, blanks);
        if (!first.empty() && !next.empty() && first != next) {
            std::string bytes(static_cast<std::size_t>(blanks - cutEnd), '\0');
            d.docText.copyOut(static_cast<std::size_t>(cutEnd), static_cast<std::size_t>(blanks), &bytes[0]);
            const char mask = static_cast<char>(byteAt(d, blanks) & 0x80);
            for (const char c : first) bytes.push_back(static_cast<char>(c | mask));
            const int32_t end = blanks + static_cast<int32_t>(next.size());
            spliceText(d, cut, end, bytes);
            shiftLevels(d, shiftFrom, shiftFrom, static_cast<int32_t>(bytes.size()) - (end - cut), cut == 0);
            return;
        }
    }
    removeText(d, cut, cutEnd, shiftFrom);
}

// A blank or tab, masked or not (a comment line's indentation is masked
// with it); a byte that came in with bit 7 set is none.
bool blankByte(const Document &d, int32_t pos) {
    const unsigned char c = byteAt(d, pos) & 0x7F;
    return (c == ' ' || c == '\t') && !((byteAt(d, pos) & 0x80) && d.highBytes.contains(pos));
}

// The first offset of the line pos stands on when nothing but blanks stand
// between it and pos; -1 otherwise.
int32_t blankLineStart(const Document &d, int32_t pos) {
    const int32_t start = lineStartBefore(d, pos);
    for (int32_t p = start; p < pos; ++p)
        if (!blankByte(d, p)) return -1;
    return start;
}

// Where the contiguous block of comment lines directly above the line that
// starts at lineStart begins (no blank line between, each comment alone on
// its lines); lineStart when there is none.
int32_t commentBlockAbove(const Document &d, int32_t lineStart) {
    int32_t top = lineStart;
    for (;;) {
        // The line end in front of the line, CR LF as one, then blanks.
        int32_t q = top - 1;
        if (q >= 1 && byteAt(d, q) == '\n' && byteAt(d, q - 1) == '\r') --q;
        if (q < 0 || lineEndStartingAt(d, q).empty()) return top;
        --q;
        while (q >= 0 && blankByte(d, q)) --q;
        // A comment ends there: "-->", masked, the end of a run of masked bytes.
        if (q < 3 || (byteAt(d, q) & 0x7F) != '>' || (byteAt(d, q - 1) & 0x7F) != '-' || (byteAt(d, q - 2) & 0x7F) != '-' ||
            !(byteAt(d, q) & 0x80))
            return top;
        int32_t open = q;
        while (open > 0 && (byteAt(d, open - 1) & 0x80) && !d.highBytes.contains(open - 1)) --open;
        while (open < q && blankByte(d, open)) ++open;
        if ((byteAt(d, open) & 0x7F) != '<' || (byteAt(d, open + 1) & 0x7F) != '!' || (byteAt(d, open + 2) & 0x7F) != '-')
            return top;
        const int32_t start = blankLineStart(d, open);
        if (start < 0) return top;
        top = start;
    }
}

// What a deletion of the element [open, close) cuts by XML's rules: its own
// line only when it stands alone on it, and then with the block of comment
// lines directly above it; otherwise (in mixed content) only its own bytes.
void elementCut(const Document &d, int32_t open, int32_t close, int32_t &cut, int32_t &cutEnd) {
    cut = open;
    cutEnd = close;
    const int32_t start = blankLineStart(d, open);
    int32_t after = close;
    while (blankByte(d, after)) ++after;
    const std::string_view lineEnd = lineEndStartingAt(d, after);
    const bool lastLine = after >= static_cast<int32_t>(d.docText.size());
    if (start >= 0 && (!lineEnd.empty() || lastLine)) {
        cut = commentBlockAbove(d, start);
        cutEnd = after + static_cast<int32_t>(lineEnd.size());
    }
}

}  // namespace

uint8_t delGroup(Document &d, const char *name) {
    // A document without its root is no XML document.
    if (d.mode.xmlRules && currentLevel(d) == 1) return reportError(d, ZQB_ERR_ARGUMENT, "The root cannot be deleted");
    const int level = reselectCurrent(d, name);
    if (level < 0) return 0;
    Document &s = d;
    const LevelEntry &e = s.levelTable[level];
    const int32_t cut = previousTagEnd(d, e.openStart);
    // The cut reaches back to the tag end before the group. An ancestor's
    // start tag can lie behind that point too (the root's, when the group
    // starts where the root does; any, in a start tag holding a '<'): its
    // entry loses its element with the group's.
    if (d.mode.xmlRules) {
        int32_t from, to;
        elementCut(d, e.openStart, e.closeEnd, from, to);
        const int stale = firstStartingFrom(d, from, level);
        removeText(d, from, to, from);
        s.staleEntry = stale;
        return 1;
    }
    const int stale = firstStartingFrom(d, cut, level);
    removeLines(d, cut, e.closeEnd, cut);
    s.staleEntry = stale;
    return 1;
}

uint8_t delComment(Document &d, const char *name) {
    const int level = reselectCurrent(d, name);
    if (level < 0) return 0;
    const int32_t open = d.levelTable[level].openStart;
    if (d.mode.xmlRules) {
        // The block of comment lines directly above the group's line.
        const int32_t start = blankLineStart(d, open);
        const int32_t top = start < 0 ? -1 : commentBlockAbove(d, start);
        if (top >= 0 && top < start) removeText(d, top, start, top);
        return 1;
    }
    const int32_t cut = previousTagEnd(d, open);
    // The line end in front of the element's line, CR LF as one.
    int32_t lastLineFeed = findLastByte(d, '\n', 0, open + 1);
    if (!d.mode.textLineEnds) {
        lastLineFeed = lineStartBefore(d, open) - 1;
        if (lastLineFeed > 0 && byteAt(d, lastLineFeed) == '\n' && byteAt(d, lastLineFeed - 1) == '\r') --lastLineFeed;
    }
    // The element on the same line as the tag before it: no comment line to
    // remove. Nor when an ancestor's start tag stands in those lines (one
    // without a '>', or the element inside it): they are no comment lines.
    const int ancestor = firstStartingFrom(d, cut, level - 1);
    const bool holdsStartTag = ancestor < level && d.levelTable[ancestor].openStart < lastLineFeed;
    if (lastLineFeed > cut && !holdsStartTag) removeLines(d, cut, lastLineFeed, cut);
    return 1;
}

uint8_t delAttribute(Document &d, const char *name) {
    const int level = editableLevel(d);
    if (level < 0) return 0;
    char scratch[kTextBufferSize];
    if (!getAttribute(d, name, scratch)) return 0;

    const Document &s = d;
    const int32_t length = static_cast<int32_t>(std::strlen(name));
    // The attribute's own name ends in front of the byte before its value (the
    // '=', a blank or the opening quote); an unquoted value that begins with
    // the name is stepped over as the masking steps over a quoted one.
    int32_t p = s.valueStart - 1 - length;
    while (p >= 1 && !bytesAt(d, p, std::string_view(name, static_cast<std::size_t>(length)))) --p;
    if (p < 1) return reportError(d, ZQB_ERR_NOT_FOUND, "Can't find start of attribute %s", name);
    if (byteAt(d, p - 1) == '<') return reportError(d, ZQB_ERR_ARGUMENT, "The attribute \"%s\" is a group, use ZQB_delGroup", name);

    // A quoted value goes with its closing quote; an unquoted one leaves the
    // byte that ended it, so the tag keeps its '>'.
    const int32_t cut = p - 1;
    const unsigned char after = byteAt(d, s.valueEnd);
    const int32_t cutEnd = after == '"' || (d.mode.xmlRules && after == '\'') ? s.valueEnd + 1 : s.valueEnd;
    const LevelEntry &e = s.levelTable[level];
    const bool blankBefore = static_cast<signed char>(byteAt(d, cut)) <= 0x20;
    if (!blankBefore || cut < e.nameEnd || cutEnd > startTagEnd(d, e))
        return reportError(d, ZQB_ERR_NOT_FOUND, "Can't find start of attribute %s", name);
    removeText(d, cut, cutEnd, cut + 1);
    return 1;
}

}  // namespace zqb
