// A plain transcription of the selection calls as the ordinal count defines
// them: every next-sibling search counts the start tags again from the
// parent's nameEnd. It works on a copy of the text and the level table, so a
// test can run it beside the library and compare.
#pragma once

#include <cstdint>
#include <string>

#include "frame/state.h"

namespace oracle {

// The state the functions below share. A successful search rewrites table and depth; a failed one
// changes only error, so the previous selection survives it.
struct Selection {
    std::string text;
    zqb::LevelEntry table[zqb::kLevelCount];
    int32_t depth = 0;
    std::string error;
};

inline Selection snapshot(zqb::Document &s) {
    Selection m;
    m.text = s.docText.str();
    for (int e = 0; e < zqb::kLevelCount; ++e) m.table[e] = s.levelTable[e];
    m.depth = s.depth;
    m.error = s.errorText.text();
    return m;
}

// The text as a NUL-terminated block: the NUL at its end reads as 0.
inline unsigned char byteOf(const Selection &m, int64_t i) {
    // Any index outside the text, negative ones included, reads as 0, so the scans below can look
    // past the end without a bounds check.
    return i >= 0 && i < int64_t(m.text.size()) ? static_cast<unsigned char>(m.text[size_t(i)]) : 0;
}

inline bool patternAt(const Selection &m, int64_t p, const std::string &pattern) {
    for (size_t k = 0; k < pattern.size(); ++k)
        if (byteOf(m, p + int64_t(k)) != static_cast<unsigned char>(pattern[k])) return false;
    return true;
}

inline bool startMatch(const Selection &m, int64_t p, const std::string &name) {
    if (!patternAt(m, p, "<" + name)) return false;
    // The byte behind the name keeps longer names out: for name "a", "<ab>" fails here because 'b'
    // follows, while "<a>" and "<a x" match.
    const unsigned char after = byteOf(m, p + int64_t(name.size()) + 1);
    return after == '>' || after <= 0x20;
}

// limit bounds only where the end tag starts. Nesting is not counted: in "<a><a></a></a>" the
// search from the outer start tag returns the inner end tag.
inline int64_t endTag(const Selection &m, int64_t from, int64_t limit, const std::string &name) {
    for (int64_t q = from; q < limit; ++q)
        if (patternAt(m, q, "</" + name + ">")) return q;
    return -1;
}

inline uint8_t fail(Selection &m, const std::string &message) {
    // Messages are cut to 255 bytes. The 0 returned lets callers fail in a single return
    // statement.
    m.error = message.substr(0, 255);
    return 0;
}

inline uint8_t checks(Selection &m, const std::string &name, int32_t level) {
    // Must come before the table access below, since it holds level to 0 through 30.
    if (level + 1 < 1 || level + 1 > 31) return fail(m, "Too deep! Limit 30");
    const zqb::LevelEntry &parent = m.table[level];
    if (parent.nameEnd == 0 || parent.closeStart == 0) return fail(m, "Higher group missing " + name);
    return 1;
}

inline void select(Selection &m, const std::string &name, int32_t level, int64_t start, int64_t close,
                   int32_t ordinal) {
    const int32_t n = int32_t(name.size());
    m.depth = level + 1;
    // Clears the new child's entry and everything deeper, which belonged to the previous
    // selection. The parent's entry at level stays.
    for (int e = level + 1; e < zqb::kLevelCount; ++e) m.table[e] = zqb::LevelEntry();
    zqb::LevelEntry &child = m.table[level + 1];
    child.openStart = int32_t(start);
    // With "<ab>" at 10 and "</ab>" at 20, nameEnd is 13, the byte behind the name, and closeEnd
    // is 25, one past the end tag.
    child.nameEnd = int32_t(start) + n + 1;
    child.closeStart = int32_t(close);
    child.closeEnd = int32_t(close) + n + 3;
    m.table[level].childOrdinal = ordinal;
}

inline uint8_t getFrstGroup(Selection &m, const std::string &name, int32_t level) {
    if (!checks(m, name, level)) return 0;
    const zqb::LevelEntry parent = m.table[level];
    int64_t start = -1;
    for (int64_t p = parent.nameEnd; p < parent.closeStart; ++p) {
        if (startMatch(m, p, name)) {
            start = p;
            break;
        }
    }
    // Only the first matching start tag is tried; if no end tag follows it inside the parent, the
    // call fails.
    const int64_t close = start < 0 ? -1 : endTag(m, start, parent.closeStart, name);
    if (close < 0) return fail(m, "Can't find GROUP " + name);
    select(m, name, level, start, close, 1);
    return 1;
}

// Does not check level or the parent entry, so callers run checks first.
inline uint8_t findNextGroup(Selection &m, const std::string &name, int32_t level) {
    const zqb::LevelEntry parent = m.table[level];
    const int64_t target = int64_t(parent.childOrdinal) + 1;
    int64_t count = 0;
    int64_t start = -1;
    for (int64_t p = parent.nameEnd; p < parent.closeStart; ++p) {
        // Counts start tags at any depth inside the parent: in "<a><a></a></a>" the second match
        // is the nested one.
        if (startMatch(m, p, name) && ++count == target) {
            start = p;
            break;
        }
    }
    const int64_t close = start < 0 ? -1 : endTag(m, start, parent.closeStart, name);
    if (close < 0)
        return fail(m, std::string("Can't find ") + (parent.childOrdinal == 0 ? "any groups " : "any more groups ") +
                           name);
    select(m, name, level, start, close, int32_t(target));
    return 1;
}

inline uint8_t getNextGroup(Selection &m, const std::string &name, int32_t level) {
    if (!checks(m, name, level)) return 0;
    return findNextGroup(m, name, level);
}

inline uint8_t getLastGroup(Selection &m, const std::string &name, int32_t level) {
    if (!getFrstGroup(m, name, level)) return 0;
    // Ends on the first failed search, which leaves the last match selected but also leaves its
    // "any more groups" message in error, although the call returns 1.
    while (findNextGroup(m, name, level)) {
    }
    return 1;
}

inline int32_t deProfundis(Selection &m) {
    // Stands when no entry from 2 on is empty.
    int d = 31;
    for (int e = 2; e < zqb::kLevelCount; ++e) {
        if (m.table[e].nameEnd == 0 && m.table[e].closeStart == 0) {
            d = e - 1;
            break;
        }
    }
    // Entry 1 is never dropped; the 0 returned here is also the result after dropping entry 2.
    if (d <= 1) return 0;
    m.table[d] = zqb::LevelEntry();
    // With entries 1 to 3 filled, entry 3 is cleared and 1 returned; zeroing entry 2's ordinal
    // makes the next sibling search there start again at the first match.
    m.table[d - 1].childOrdinal = 0;
    --m.depth;
    return d - 2;
}

}  // namespace oracle
