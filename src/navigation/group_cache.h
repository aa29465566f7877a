// Memory of the last selection at each level: the next search at that level
// continues behind it, which gives the ordinal count's result without
// counting again from the parent's start.
#pragma once

#include <cstdint>
#include <string_view>
#include "frame/state.h"

namespace zqb {

// Where the search for the start tag after the one whose ordinal entry level
// holds now goes on, when the last selection at level recorded it under name,
// no text up to it has changed since and the entry's start and childOrdinal
// are as they were; otherwise -1. No start tag of name lies between the
// recorded match and that position.
int32_t cachedResume(Document &d, int32_t level, std::string_view name);

// Drops the record of level and makes room for name in it: the one step of
// recording that may fail (out of memory), taken before a selection changes
// anything, so that recordMatch then cannot fail.
void holdRecordName(Document &d, int32_t level, std::string_view name);

// Records matchPos as the start tag whose ordinal entry level holds now, and
// resumeAt (behind it) as where the next search goes on. Allocates nothing
// once holdRecordName made room for the name.
void recordMatch(Document &d, int32_t level, std::string_view name, int32_t matchPos, int32_t resumeAt);

}  // namespace zqb
