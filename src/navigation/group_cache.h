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

// Records matchPos as the start tag whose ordinal entry level holds now, and
// resumeAt (behind it) as where the next search goes on.
void recordMatch(Document &d, int32_t level, std::string_view name, int32_t matchPos, int32_t resumeAt);

}  // namespace zqb
