#include "navigation/select.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/document.h"
#include "frame/errors.h"
#include "frame/guard.h"
#include "navigation/group_cache.h"
#include "frame/text_scan.h"

namespace zqb {

namespace {

// The checks every selection makes before it looks at the text.
bool selectionAllowed(Document &d, std::string_view name, int32_t level) {
    if (!hasDocument(d)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    if (level < 0 || level > kMaxLevel) return reportError(d, ZQB_ERR_ARGUMENT, "Too deep! Limit %d", kMaxLevel);
    // A deleted group refuses before its offsets are looked at.
    if (isStaleEntry(d, level)) return reportError(d, ZQB_ERR_STATE, "%s", kStaleGroup);
    const LevelEntry &parent = d.levelTable[level];
    if (parent.nameEnd == 0 || parent.closeStart == 0)
        return reportError(d, ZQB_ERR_NO_DOCUMENT, "Higher group missing %.*s", static_cast<int>(name.size()),
                           name.data());
    if (name.size() > kMaxNameLength) return reportError(d, ZQB_ERR_TOO_LONG, "%s", kNameTooLong);
    if (!entryInText(d, parent)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    return true;
}

}  // namespace

bool startTagAt(const Document &d, int32_t pos, std::string_view name) {
    const int32_t n = static_cast<int32_t>(name.size());
    // Mostly the tag lies in front of the gap: its bytes are read in place.
    const std::string_view before = d.docText.beforeGap();
    unsigned char after;
    if (pos >= 0 && int64_t(pos) + n + 2 <= int64_t(before.size())) {
        const char *at = before.data() + pos;
        if (at[0] != '<' || !sameBytes(at + 1, name)) return false;
        after = static_cast<unsigned char>(at[n + 1]);
    } else {
        if (byteAt(d, pos) != '<' || !bytesAt(d, pos + 1, name)) return false;
        after = byteAt(d, pos + 1 + n);
    }
    return after == '>' || after <= 0x20;
}

int32_t endTagLength(const Document &d, int32_t pos, std::string_view name) {
    const int32_t n = static_cast<int32_t>(name.size());
    // Mostly the tag lies in front of the gap: its bytes are read in place.
    const std::string_view before = d.docText.beforeGap();
    if (pos >= 0 && int64_t(pos) + n + 3 <= int64_t(before.size())) {
        const char *at = before.data() + pos;
        if (at[0] != '<' || at[1] != '/' || !sameBytes(at + 2, name)) return 0;
        // By XML's rules blanks may stand in front of the '>'.
        if (at[n + 2] == '>' || !d.mode.xmlRules) return at[n + 2] == '>' ? n + 3 : 0;
    }
    if (byteAt(d, pos + 1) != '/' || !bytesAt(d, pos + 2, name) || byteAt(d, pos) != '<') return 0;
    int32_t end = pos + 2 + n;
    // XML allows blanks in front of the '>'.
    if (d.mode.xmlRules)
        while (byteAt(d, end) == ' ' || byteAt(d, end) == '\t' || byteAt(d, end) == '\n' || byteAt(d, end) == '\r') ++end;
    return byteAt(d, end) == '>' ? end + 1 - pos : 0;
}

namespace {

// "</" + name + ">" stands at pos (by XML's rules, blanks allowed before the '>').
bool endTagAt(const Document &d, int32_t pos, std::string_view name) {
    return endTagLength(d, pos, name) > 0;
}

// The next position in [from, limit) where a start or end tag of name may
// stand: a '<' followed by the name's first byte or by '/' and it. Any '<'
// for the empty name.
int32_t nextTagCandidate(const Document &d, std::string_view name, int32_t from, int32_t limit) {
    return name.empty() ? findByte(d, '<', from, limit) : findTagCandidate(d, name[0], from, limit);
}

}  // namespace

int32_t findMatchingEndTag(Document &d, std::string_view name, int32_t open, int32_t limit) {
    if (!d.mode.xmlRules) return findEndTag(d, name, open, limit);
    int32_t depth = 0;
    for (int32_t at = nextTagCandidate(d, name, open + 1, limit); at >= 0; at = nextTagCandidate(d, name, at + 1, limit)) {
        if (endTagAt(d, at, name)) {
            if (depth-- == 0) return at;
        } else if (startTagAt(d, at, name)) {
            ++depth;
        }
    }
    return -1;
}

int32_t findEndTag(const Document &d, std::string_view name, int32_t from, int32_t limit) {
    for (int32_t at = nextTagCandidate(d, name, from, limit); at >= 0; at = nextTagCandidate(d, name, at + 1, limit))
        if (endTagAt(d, at, name)) return at;
    return -1;
}

int32_t findStartTag(const Document &d, std::string_view name, int32_t from, int32_t limit) {
    for (int32_t at = nextTagCandidate(d, name, from, limit); at >= 0; at = nextTagCandidate(d, name, at + 1, limit))
        if (startTagAt(d, at, name)) return at;
    return -1;
}

void selectGroupSpan(Document &d, std::string_view name, int32_t level, int32_t matchPos, int32_t close,
                     int32_t closeEnd, int32_t ordinal, int32_t resumeAt) {
    Document &s = d;
    // What may fail comes first: a selection changes the level table only
    // once nothing can fail any more.
    if (ordinal > 0) holdRecordName(d, level, name);
    LevelEntry &parent = s.levelTable[level];
    const int32_t n = static_cast<int32_t>(name.size());
    LevelEntry &child = s.levelTable[level + 1];
    child = LevelEntry();
    child.openStart = matchPos;
    child.nameEnd = matchPos + n + 1;
    child.closeStart = close;
    child.closeEnd = closeEnd;
    // Deeper entries are zero from levelsInUse on, and mostly before it too:
    // only the others are written.
    for (int e = level + 2; e < s.levelsInUse; ++e)
        if (!(s.levelTable[e] == LevelEntry())) s.levelTable[e] = LevelEntry();
    s.levelsInUse = std::max(s.levelsInUse, level + 2);
    parent.childOrdinal = ordinal;
    s.depth = level + 1;
    const uint32_t bit = 1u << (level + 1);
    s.anyDepthLevels = (s.anyDepthLevels & (bit - 1)) | (d.childSearch() ? 0 : bit);
    // A selection that replaces the entry a deletion left ends its staleness.
    if (s.staleEntry >= 0 && level + 1 <= s.staleEntry) s.staleEntry = -1;
    if (ordinal > 0) recordMatch(d, level, name, matchPos, resumeAt);
}

uint8_t selectGroupAt(Document &d, std::string_view name, int32_t level, int32_t matchPos, int32_t ordinal) {
    const int32_t limit = d.levelTable[level].closeStart;
    // One walk over the element finds its end tag and the next start tag of
    // the name in front of it, where the next search then goes on; without
    // one in front, it goes on behind the end tag's '<'. By XML's rules an element of
    // the same name inside it ends first; otherwise the first end tag of the
    // name closes it.
    const bool nested = d.mode.xmlRules;
    int32_t close = -1;
    int32_t closeLength = 0;
    int32_t nextStart = -1;
    int32_t depth = 0;
    // The walk starts behind the start tag's '<': no tag can be both a start
    // and an end tag of one name.
    for (int32_t at = nextTagCandidate(d, name, matchPos + 1, limit); at >= 0;
         at = nextTagCandidate(d, name, at + 1, limit)) {
        if (const int32_t length = endTagLength(d, at, name)) {
            if (depth-- > 0) continue;
            close = at;
            closeLength = length;
            break;
        }
        if (startTagAt(d, at, name)) {
            if (nextStart < 0) nextStart = at;
            if (nested) ++depth;
        }
    }
    if (close < 0) return 0;
    const int32_t closeEnd = close + closeLength;
    // Among children the next one lies behind this one; otherwise behind the
    // end tag's '<' (no start tag of the name begins inside an end tag of it).
    const int32_t resumeAt = d.childSearch() ? closeEnd : nextStart >= 0 ? nextStart : close + 1;
    selectGroupSpan(d, name, level, matchPos, close, closeEnd, ordinal, resumeAt);
    return 1;
}

uint8_t reportCutGroupNotFound(Document &d, std::string_view what, std::string_view name) {
    // Put together without the formatter, as "Can't find %s %s" gives it.
    char *text = d.errorText.text();
    constexpr std::size_t kRoom = static_cast<std::size_t>(kTextBufferSize) - 1;
    std::size_t length = 0;
    const auto put = [&](std::string_view piece) {
        const std::size_t n = std::min(piece.size(), kRoom - length);
        std::memcpy(text + length, piece.data(), n);
        length += n;
    };
    put("Can't find ");
    put(what);
    put(" ");
    put(name);
    text[length] = '\0';
    d.errorCode = ZQB_ERR_NOT_FOUND;
    return 0;
}

bool elementStartAt(const Document &d, int32_t at) {
    const unsigned char next = byteAt(d, at + 1);
    return next != '/' && next != '!' && next != '?' && next != '>' && next > 0x20;
}

namespace {

// Where the element whose start tag is at at ends (behind its end tag, or
// its '>' when it is an empty tag left as written); limit when it does not
// end below limit. The tags inside are counted, whatever their names.
int32_t afterElement(const Document &d, int32_t at, int32_t limit) {
    int32_t depth = 0;
    for (int32_t p = at; p >= 0 && p < limit; p = findByte(d, '<', p, limit)) {
        const int32_t end = findByte(d, '>', p, limit);
        if (end < 0) return limit;
        if (byteAt(d, p + 1) == '/') {
            if (--depth == 0) return end + 1;
        } else if (elementStartAt(d, p) && byteAt(d, end - 1) != '/') {
            ++depth;
        } else if (depth == 0) {
            return end + 1;
        }
        p = end + 1;
    }
    return limit;
}

// The next start tag of name at or after from (which lies between two
// children of the parent) that is a direct child: the children's contents
// are stepped over. -1 when there is none below limit.
int32_t nextChildStartTag(const Document &d, std::string_view name, int32_t from, int32_t limit) {
    for (int32_t at = findByte(d, '<', from, limit); at >= 0; at = findByte(d, '<', at, limit)) {
        if (!elementStartAt(d, at)) {
            ++at;
            continue;
        }
        if (startTagAt(d, at, name)) return at;
        at = afterElement(d, at, limit);
    }
    return -1;
}

}  // namespace

int32_t firstMatchFrom(const Document &d, int32_t level) {
    const LevelEntry &parent = d.levelTable[level];
    // By XML's rules the matches are the parent's children: its content
    // starts behind its start tag (the root's span holds the root itself).
    if (!d.childSearch() || level == 0) return parent.nameEnd;
    return startTagEnd(d, parent) + 1;
}

int32_t nextMatch(const Document &d, std::string_view name, int32_t level, int32_t from) {
    const int32_t limit = d.levelTable[level].closeStart;
    return d.childSearch() ? nextChildStartTag(d, name, from, limit) : findStartTag(d, name, from, limit);
}

int32_t afterMatch(const Document &d, int32_t level, int32_t match) {
    return d.childSearch() ? afterElement(d, match, d.levelTable[level].closeStart) : match + 1;
}

uint8_t getFrstGroup(Document &d, std::string_view name, int32_t level) {
    if (!selectionAllowed(d, name, level)) return 0;
    const int32_t match = nextMatch(d, name, level, firstMatchFrom(d, level));
    if (match < 0 || !selectGroupAt(d, name, level, match, 1)) return reportGroupNotFound(d, "GROUP", name);
    return 1;
}

uint8_t getNextGroup(Document &d, std::string_view name, int32_t level) {
    if (!selectionAllowed(d, name, level)) return 0;
    return findNextGroup(d, name, level);
}

uint8_t findNextGroup(Document &d, std::string_view name, int32_t level) {
    const LevelEntry &parent = d.levelTable[level];
    // Matches are counted across descendants (by XML's rules among the
    // children); the target is the one after the ordinal the parent holds.
    const int64_t target = int64_t(parent.childOrdinal) + 1;
    int32_t match = -1;
    if (target >= 1) {
        int64_t count = 0;
        const int32_t resumeAt = cachedResume(d, level, name);
        int32_t from = resumeAt;
        if (resumeAt >= 0)
            count = parent.childOrdinal;
        else
            from = firstMatchFrom(d, level);
        while ((match = nextMatch(d, name, level, from)) >= 0 && ++count < target) from = afterMatch(d, level, match);
    }
    if (match < 0 || !selectGroupAt(d, name, level, match, static_cast<int32_t>(target)))
        return reportGroupNotFound(d, parent.childOrdinal == 0 ? "any groups" : "any more groups", name);
    return 1;
}

uint8_t getLastGroup(Document &d, std::string_view name, int32_t level) {
    if (!getFrstGroup(d, name, level)) return 0;
    // The failing search at the end leaves its message, though the call succeeds.
    while (findNextGroup(d, name, level)) {
    }
    return 1;
}

int32_t deProfundis(Document &d) {
    Document &s = d;
    int level = 1;
    while (level + 1 < kLevelCount && s.levelTable[level + 1].populated()) ++level;
    if (level <= 1) return 0;
    s.levelTable[level] = LevelEntry();
    s.levelTable[level - 1].childOrdinal = 0;
    --s.depth;
    if (s.staleEntry == level) s.staleEntry = -1;
    return level - 2;
}

}  // namespace zqb
