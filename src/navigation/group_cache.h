// Memory of the last selection at each level: the next search at that level
// continues behind it, which gives the ordinal count's result without
// counting again from the parent's start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "frame/state.h"
#include "frame/text_scan.h"

namespace zqb {

// In line: each selection records and each next search asks, and the work
// is a few comparisons.

inline bool sameRecordedName(const std::string &recorded, std::string_view name) {
    return recorded.size() == name.size() && sameBytes(recorded.data(), name);
}

// Where the search for the start tag after the one whose ordinal entry level
// holds now goes on, when the last selection at level recorded it under name,
// no text up to it has changed since and the entry's start and childOrdinal
// are as they were; otherwise -1. No start tag of name lies between the
// recorded match and that position. tagThere tells that the selection saw a
// start tag of name at it (among children, one that opens an element).
inline int32_t cachedResume(const Document &d, int32_t level, std::string_view name, bool &tagThere) {
    const NextGroupCache::Record &r = d.nextGroupCache.atLevel[level];
    // Edits behind the match move the parent's end tag but keep the record
    // (see dropMatchesFrom); its start and ordinal must be as recorded.
    const LevelEntry &parent = d.levelTable[level];
    if (!(d.nextGroupCache.recorded & (1u << level)) || r.parent.openStart != parent.openStart ||
        r.parent.nameEnd != parent.nameEnd || r.parent.childOrdinal != parent.childOrdinal ||
        !sameRecordedName(r.name, name) || r.children != d.childSearch())
        return -1;
    tagThere = r.tagAt == r.resumeAt;
    return r.resumeAt;
}

// Drops the record of level and makes room for name in it: the one step of
// recording that may fail (out of memory), taken before a selection changes
// anything, so that recordMatch then cannot fail.
inline void holdRecordName(Document &d, int32_t level, std::string_view name) {
    d.nextGroupCache.recorded &= ~(1u << level);
    std::string &recorded = d.nextGroupCache.atLevel[level].name;
    // Mostly the room is there: the name recorded last.
    if (recorded.capacity() < name.size()) recorded.reserve(name.size());
}

// Records matchPos as the start tag whose ordinal entry level holds now, and
// resumeAt (behind it) as where the next search goes on, tagThere when a
// start tag of name stands there (as cachedResume tells it). Allocates
// nothing once holdRecordName made room for the name.
inline void recordMatch(Document &d, int32_t level, std::string_view name, int32_t matchPos, int32_t resumeAt,
                        bool tagThere) {
    NextGroupCache::Record &r = d.nextGroupCache.atLevel[level];
    d.nextGroupCache.recorded |= 1u << level;
    // Mostly the name recorded last: nothing to copy then.
    if (!sameRecordedName(r.name, name)) r.name.assign(name.data(), name.size());
    r.parent = d.levelTable[level];
    r.matchPos = matchPos;
    r.resumeAt = resumeAt;
    // Never matchPos + 1, where a change behind the match puts resumeAt: a
    // start tag's second byte is no '<'.
    r.tagAt = tagThere ? resumeAt : -1;
    r.children = d.childSearch();
}

}  // namespace zqb
