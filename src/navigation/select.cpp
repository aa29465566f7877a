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
bool selectionAllowed(const char *name, int32_t level) {
    if (!hasDocument()) return reportError("%s", kNoDocument);
    if (level < 0 || level > kMaxLevel) return reportError("Too deep! Limit %d", kMaxLevel);
    // A deleted group refuses before its offsets are looked at.
    if (isStaleEntry(level)) return reportError("%s", kStaleGroup);
    const LevelEntry &parent = state().levelTable[level];
    if (parent.nameEnd == 0 || parent.closeStart == 0) return reportError("Higher group missing %s", name);
    if (nameTooLong(name)) return reportError("%s", kNameTooLong);
    if (!entryInText(parent)) return reportError("%s", kNoDocument);
    return true;
}

}  // namespace

bool startTagAt(int32_t pos, std::string_view name) {
    if (byteAt(pos) != '<' || !bytesAt(pos + 1, name)) return false;
    const unsigned char after = byteAt(pos + 1 + static_cast<int32_t>(name.size()));
    return after == '>' || after <= 0x20;
}

namespace {

// "</" + name + ">" stands at pos.
bool endTagAt(int32_t pos, std::string_view name) {
    return byteAt(pos + 1) == '/' && bytesAt(pos + 2, name) && byteAt(pos + 2 + static_cast<int32_t>(name.size())) == '>' &&
           byteAt(pos) == '<';
}

// The next position in [from, limit) where a start or end tag of name may
// stand: a '<' followed by the name's first byte or by '/' and it. Any '<'
// for the empty name.
int32_t nextTagCandidate(std::string_view name, int32_t from, int32_t limit) {
    return name.empty() ? findByte('<', from, limit) : findTagCandidate(name[0], from, limit);
}

}  // namespace

int32_t findEndTag(std::string_view name, int32_t from, int32_t limit) {
    for (int32_t at = nextTagCandidate(name, from, limit); at >= 0; at = nextTagCandidate(name, at + 1, limit))
        if (endTagAt(at, name)) return at;
    return -1;
}

int32_t findStartTag(std::string_view name, int32_t from, int32_t limit) {
    for (int32_t at = nextTagCandidate(name, from, limit); at >= 0; at = nextTagCandidate(name, at + 1, limit))
        if (startTagAt(at, name)) return at;
    return -1;
}

void selectGroupSpan(std::string_view name, int32_t level, int32_t matchPos, int32_t close, int32_t ordinal,
                     int32_t resumeAt) {
    LibraryState &s = state();
    LevelEntry &parent = s.levelTable[level];
    const int32_t n = static_cast<int32_t>(name.size());
    LevelEntry &child = s.levelTable[level + 1];
    child = LevelEntry();
    child.openStart = matchPos;
    child.nameEnd = matchPos + n + 1;
    child.closeStart = close;
    child.closeEnd = close + n + 3;
    // Deeper entries are mostly zero already: only the others are written,
    // whole zero blocks passed over at once.
    for (int e = level + 2; e < kLevelCount; ++e) {
        if (e % kLevelBlock == 0 && levelBlockIsZero(&s.levelTable[e])) {
            e += kLevelBlock - 1;
            continue;
        }
        if (!(s.levelTable[e] == LevelEntry())) s.levelTable[e] = LevelEntry();
    }
    parent.childOrdinal = ordinal;
    s.depth = level + 1;
    // A selection that replaces the entry a deletion left ends its staleness.
    if (s.staleEntry >= 0 && level + 1 <= s.staleEntry) s.staleEntry = -1;
    if (ordinal > 0) recordMatch(level, name, matchPos, resumeAt);
}

uint8_t selectGroupAt(std::string_view name, int32_t level, int32_t matchPos, int32_t ordinal) {
    const int32_t limit = state().levelTable[level].closeStart;
    // One walk over the element finds its end tag and the next start tag of
    // the name in front of it, where the next search then goes on; without
    // one in front, it goes on at the end tag.
    int32_t close = -1;
    int32_t nextStart = -1;
    for (int32_t at = nextTagCandidate(name, matchPos, limit); at >= 0; at = nextTagCandidate(name, at + 1, limit)) {
        if (endTagAt(at, name)) {
            close = at;
            break;
        }
        if (nextStart < 0 && at > matchPos && startTagAt(at, name)) nextStart = at;
    }
    if (close < 0) return 0;
    selectGroupSpan(name, level, matchPos, close, ordinal, nextStart >= 0 ? nextStart : close);
    return 1;
}

uint8_t reportGroupNotFound(const char *what, const char *name) {
    // Some calls leave this message on every success: put together without
    // the formatter, as "Can't find %s %s" gives it.
    char *text = state().errorText.text();
    std::size_t length = 0;
    for (const std::string_view piece : {std::string_view("Can't find "), std::string_view(what),
                                         std::string_view(" "), std::string_view(name)}) {
        const std::size_t n = std::min(piece.size(), static_cast<std::size_t>(kTextBufferSize) - 1 - length);
        std::memcpy(text + length, piece.data(), n);
        length += n;
    }
    text[length] = '\0';
    return 0;
}

uint8_t getFrstGroup(const char *name, int32_t level) {
    if (!selectionAllowed(name, level)) return 0;
    const LevelEntry &parent = state().levelTable[level];
    const int32_t match = findStartTag(name, parent.nameEnd, parent.closeStart);
    if (match < 0 || !selectGroupAt(name, level, match, 1)) return reportGroupNotFound("GROUP", name);
    return 1;
}

uint8_t getNextGroup(const char *name, int32_t level) {
    if (!selectionAllowed(name, level)) return 0;
    return findNextGroup(name, level);
}

uint8_t findNextGroup(const char *name, int32_t level) {
    const LevelEntry &parent = state().levelTable[level];
    // Matches are counted across descendants; the target is the one after the
    // ordinal the parent holds.
    const int64_t target = int64_t(parent.childOrdinal) + 1;
    int32_t match = -1;
    if (target >= 1) {
        int64_t count = 0;
        int32_t from = parent.nameEnd;
        const int32_t resumeAt = cachedResume(level, name);
        if (resumeAt >= 0) {
            count = parent.childOrdinal;
            from = resumeAt;
        }
        while ((match = findStartTag(name, from, parent.closeStart)) >= 0 && ++count < target) from = match + 1;
    }
    if (match < 0 || !selectGroupAt(name, level, match, static_cast<int32_t>(target)))
        return reportGroupNotFound(parent.childOrdinal == 0 ? "any groups" : "any more groups", name);
    return 1;
}

uint8_t getLastGroup(const char *name, int32_t level) {
    if (!getFrstGroup(name, level)) return 0;
    // The failing search at the end leaves its message, though the call succeeds.
    while (findNextGroup(name, level)) {
    }
    return 1;
}

int32_t deProfundis() {
    LibraryState &s = state();
    int d = 1;
    while (d + 1 < kLevelCount && s.levelTable[d + 1].populated()) ++d;
    if (d <= 1) return 0;
    s.levelTable[d] = LevelEntry();
    s.levelTable[d - 1].childOrdinal = 0;
    --s.depth;
    if (s.staleEntry == d) s.staleEntry = -1;
    return d - 2;
}

}  // namespace zqb
