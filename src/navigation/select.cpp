#include "navigation/select.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/byte_kernels.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/guard.h"
#include "navigation/group_cache.h"
#include "frame/text_scan.h"

namespace zqb {

namespace {

// The checks every selection makes before it looks at the text, in their
// order; with kReport the first that fails reports why.
template <bool kReport>
[[gnu::always_inline]] inline bool selectionChecks(Document &d, std::string_view name, int32_t level) {
    if (!hasDocument(d)) return kReport && reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    if (level < 0 || level > kMaxLevel)
        return kReport && reportError(d, ZQB_ERR_ARGUMENT, "Too deep! Limit %d", kMaxLevel);
    // A deleted group refuses before its offsets are looked at.
    if (isStaleEntry(d, level)) return kReport && reportError(d, ZQB_ERR_STATE, "%s", kStaleGroup);
    const LevelEntry &parent = d.levelTable[level];
    if (parent.nameEnd == 0 || parent.closeStart == 0)
        return kReport && reportError(d, ZQB_ERR_NO_DOCUMENT, "Higher group missing %.*s",
                                      static_cast<int>(name.size()), name.data());
    if (name.size() > kMaxNameLength) return kReport && reportError(d, ZQB_ERR_TOO_LONG, "%s", kNameTooLong);
    if (!entryInText(d, parent)) return kReport && reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    return true;
}

bool selectionAllowed(Document &d, std::string_view name, int32_t level) { return selectionChecks<true>(d, name, level); }

// getNextGroup with the reports: the way of a call whose checks do not all pass.
[[gnu::noinline]] uint8_t checkedNextGroup(Document &d, std::string_view name, int32_t level);

}  // namespace

bool startTagAcrossGap(const Document &d, int32_t pos, std::string_view name) {
    if (byteAt(d, pos) != '<' || !bytesAt(d, pos + 1, name)) return false;
    const unsigned char after = byteAt(d, pos + 1 + static_cast<int32_t>(name.size()));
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

namespace {

// selectGroupSpan's work, in line in the selection that walks the element.
[[gnu::always_inline]] inline void fillSelection(Document &d, std::string_view name, int32_t level, int32_t matchPos,
                                                 int32_t close, int32_t closeEnd, int32_t ordinal, int32_t resumeAt,
                                                 bool tagThere) {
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
    if (ordinal > 0) recordMatch(d, level, name, matchPos, resumeAt, tagThere);
}

}  // namespace

void selectGroupSpan(Document &d, std::string_view name, int32_t level, int32_t matchPos, int32_t close,
                     int32_t closeEnd, int32_t ordinal, int32_t resumeAt) {
    fillSelection(d, name, level, matchPos, close, closeEnd, ordinal, resumeAt, false);
}

namespace {

// What the walk over a selected element finds: its end tag, and the first
// start tag of the name behind its start tag (-1 when none stands in front
// of where the walk stopped); where a look ahead for that start tag behind
// the end tag ended without one (-1 when it was not made).
struct ElementWalk {
    int32_t close = -1;
    int32_t closeLength = 0;
    int32_t nextStart = -1;
    int32_t lookedTo = -1;
};

// How far behind the end tag a selection goes on looking for the next start
// tag of the name, so that the next search starts on it. Bounded: a single
// selection in a long parent reads little more than its element.
constexpr int32_t kLookAhead = 512;

// The walk through the bounded readers, for any text.
void walkElement(const Document &d, std::string_view name, int32_t from, int32_t limit, ElementWalk &w) {
    const bool nested = d.mode.xmlRules;
    int32_t depth = 0;
    for (int32_t at = nextTagCandidate(d, name, from, limit); at >= 0; at = nextTagCandidate(d, name, at + 1, limit)) {
        if (const int32_t length = endTagLength(d, at, name)) {
            if (depth-- > 0) continue;
            w.close = at;
            w.closeLength = length;
            return;
        }
        if (startTagAt(d, at, name)) {
            if (w.nextStart < 0) w.nextStart = at;
            if (nested) ++depth;
        }
    }
}

// The same walk over bytes read in place: t holds every byte up to
// limit + the name's length + 3, and the name is not empty. The candidate
// kernel is asked for once; the tags are tested in line. Behind the end tag,
// when no start tag of the name stood inside the element, it goes on up to
// kLookAhead bytes (not past limit) unless lookAhead is false; nextStart then
// is the next start tag, or -1 with lookedTo where the look ended.
void walkElementInPlace(const Document &d, const char *t, std::string_view name, int32_t from, int32_t limit,
                        bool lookAhead, ElementWalk &w) {
    const TagCandidateKernel kernel = tagCandidateKernel();
    const int32_t n = static_cast<int32_t>(name.size());
    const char c = name[0];
    const bool nested = d.mode.xmlRules;
    int32_t depth = 0;
    for (int32_t at = from; at < limit; ++at) {
        // The kernel reads two bytes past the range: they lie in t.
        at += static_cast<int32_t>(kernel(t + at, static_cast<std::size_t>(limit + 2 - at), c));
        if (at >= limit) break;
        const char *p = t + at;
        if (p[1] == '/' && sameBytes(p + 2, name)) {
            // By XML's rules blanks may stand in front of the '>'.
            const int32_t length = p[n + 2] == '>' ? n + 3 : nested ? endTagLength(d, at, name) : 0;
            if (length) {
                if (depth-- > 0) continue;
                w.close = at;
                w.closeLength = length;
                break;
            }
        }
        if (startTagBytes(p, name)) {
            if (w.nextStart < 0) w.nextStart = at;
            if (nested) ++depth;
        }
    }
    if (w.close < 0 || w.nextStart >= 0 || !lookAhead) return;
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(limit, int64_t(w.close) + 1 + kLookAhead));
    int32_t ahead = w.close + 1;
    // Mostly the first '<' behind the end tag begins the next start tag of
    // the name: found without the candidate kernel's setup.
    if (ahead < end) {
        const void *hit = std::memchr(t + ahead, '<', static_cast<std::size_t>(end - ahead));
        ahead = hit ? static_cast<int32_t>(static_cast<const char *>(hit) - t) : end;
        if (hit && startTagBytes(t + ahead, name)) {
            w.nextStart = ahead;
            return;
        }
    }
    for (int32_t at = ahead; at < end; ++at) {
        at += static_cast<int32_t>(kernel(t + at, static_cast<std::size_t>(end + 2 - at), c));
        if (at >= end) break;
        if (startTagBytes(t + at, name)) {
            w.nextStart = at;
            return;
        }
    }
    w.lookedTo = end;
}

// A start tag of name opens an element (elementStartAt) unless the name's
// own first byte makes it markup of another kind.
bool startTagOpensElement(std::string_view name) {
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    return first != '/' && first != '!' && first != '?' && first != '>' && first > 0x20;
}

// Among children, where the search for the next one goes on behind the end
// tag at closeEnd: the next child's start tag when the first '<' behind it
// (in the next kLookAhead bytes, below limit) opens an element of the name,
// so that the next search takes it at once; closeEnd otherwise. t holds
// every byte up to limit + the name's length + 3, and the name is not empty.
int32_t nextSiblingAhead(const char *t, std::string_view name, int32_t closeEnd, int32_t limit) {
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(limit, int64_t(closeEnd) + kLookAhead));
    if (closeEnd >= end) return closeEnd;
    const void *hit = std::memchr(t + closeEnd, '<', static_cast<std::size_t>(end - closeEnd));
    if (!hit) return closeEnd;
    const char *p = static_cast<const char *>(hit);
    if (!startTagBytes(p, name) || !startTagOpensElement(name)) return closeEnd;
    return static_cast<int32_t>(p - t);
}

}  // namespace

uint8_t selectGroupAt(Document &d, std::string_view name, int32_t level, int32_t matchPos, int32_t ordinal) {
    const int32_t limit = d.levelTable[level].closeStart;
    // One walk over the element finds its end tag and the next start tag of
    // the name in front of it, where the next search then goes on; without
    // one in front, it goes on behind the end tag's '<'. By XML's rules an element of
    // the same name inside it ends first; otherwise the first end tag of the
    // name closes it. The walk starts behind the start tag's '<': no tag can
    // be both a start and an end tag of one name.
    ElementWalk w;
    const bool children = d.childSearch();
    // Mostly the element and the bytes a tag test reads behind it lie in
    // front of the gap.
    const std::string_view before = d.docText.beforeGap();
    const int32_t from = matchPos + 1;
    const bool inPlace = !name.empty() && from >= 1 && from <= limit &&
                         int64_t(limit) + int64_t(name.size()) + 3 <= int64_t(before.size());
    if (inPlace) {
        // Where the search among descendants goes on next is looked for now,
        // while the bytes are at hand.
        walkElementInPlace(d, before.data(), name, from, limit, !children, w);
    } else {
        walkElement(d, name, from, limit, w);
    }
    if (w.close < 0) return 0;
    const int32_t closeEnd = w.close + w.closeLength;
    // Among children the next one lies behind this one; otherwise at the
    // next start tag, or where no start tag of the name lies in front of
    // (behind the end tag's '<' at least: no start tag of the name begins
    // inside an end tag of it).
    int32_t resumeAt = w.close + 1;
    bool tagThere = false;
    if (children) {
        resumeAt = inPlace ? nextSiblingAhead(before.data(), name, closeEnd, limit) : closeEnd;
        tagThere = resumeAt != closeEnd;
    } else if (w.nextStart >= 0) {
        resumeAt = w.nextStart;
        tagThere = true;
    } else if (w.lookedTo >= 0) {
        resumeAt = w.lookedTo;
    }
    fillSelection(d, name, level, matchPos, w.close, closeEnd, ordinal, resumeAt, tagThere);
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

namespace {

uint8_t checkedNextGroup(Document &d, std::string_view name, int32_t level) {
    if (!selectionAllowed(d, name, level)) return 0;
    return findNextGroup(d, name, level);
}

}  // namespace

uint8_t getNextGroup(Document &d, std::string_view name, int32_t level) {
    // Mostly every check passes: they are made first without the reports,
    // which are on a way of their own, and the search is the call's last step.
    if (!selectionChecks<false>(d, name, level)) return checkedNextGroup(d, name, level);
    return findNextGroup(d, name, level);
}

uint8_t findNextGroup(Document &d, std::string_view name, int32_t level) {
    const LevelEntry &parent = d.levelTable[level];
    // Matches are counted across descendants (by XML's rules among the
    // children); the target is the one after the ordinal the parent holds.
    const int64_t target = int64_t(parent.childOrdinal) + 1;
    int32_t match = -1;
    if (target >= 1) {
        bool tagThere = false;
        const int32_t resumeAt = cachedResume(d, level, name, tagThere);
        int64_t count = resumeAt >= 0 ? parent.childOrdinal : 0;
        int32_t from = resumeAt >= 0 ? resumeAt : firstMatchFrom(d, level);
        // Mostly the selection before found the start tag the search would
        // find first: it is the target (among children when it opens an
        // element; that search goes on only between children).
        if (resumeAt >= 0 && resumeAt < parent.closeStart &&
            (tagThere || (startTagAt(d, resumeAt, name) && (!d.childSearch() || startTagOpensElement(name)))))
            match = resumeAt;
        else
            while ((match = nextMatch(d, name, level, from)) >= 0 && ++count < target)
                from = afterMatch(d, level, match);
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
