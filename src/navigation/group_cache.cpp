#include "navigation/group_cache.h"

#include <string>

#include "frame/state.h"
#include "frame/text_scan.h"

namespace zqb {

namespace {

bool sameName(const std::string &recorded, std::string_view name) {
    return recorded.size() == name.size() && sameBytes(recorded.data(), name);
}

}  // namespace

int32_t cachedResume(Document &d, int32_t level, std::string_view name) {
    const Document &s = d;
    const NextGroupCache::Record &r = s.nextGroupCache.atLevel[level];
    // Edits behind the match move the parent's end tag but keep the record
    // (see dropMatchesFrom); its start and ordinal must be as recorded.
    const LevelEntry &parent = s.levelTable[level];
    if (!(s.nextGroupCache.recorded & (1u << level)) || r.parent.openStart != parent.openStart ||
        r.parent.nameEnd != parent.nameEnd || r.parent.childOrdinal != parent.childOrdinal || !sameName(r.name, name) ||
        r.children != d.childSearch())
        return -1;
    return r.resumeAt;
}

void holdRecordName(Document &d, int32_t level, std::string_view name) {
    d.nextGroupCache.recorded &= ~(1u << level);
    std::string &recorded = d.nextGroupCache.atLevel[level].name;
    // Mostly the room is there: the name recorded last.
    if (recorded.capacity() < name.size()) recorded.reserve(name.size());
}

void recordMatch(Document &d, int32_t level, std::string_view name, int32_t matchPos, int32_t resumeAt) {
    Document &s = d;
    NextGroupCache::Record &r = s.nextGroupCache.atLevel[level];
    s.nextGroupCache.recorded |= 1u << level;
    // Mostly the name recorded last: nothing to copy then.
    if (!sameName(r.name, name)) r.name.assign(name.data(), name.size());
    r.parent = s.levelTable[level];
    r.matchPos = matchPos;
    r.resumeAt = resumeAt;
    r.children = d.childSearch();
}

}  // namespace zqb
