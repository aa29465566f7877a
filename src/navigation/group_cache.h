// Memory of the last selection at each level: the next search at that level
// continues behind it, which gives the ordinal count's result without
// counting again from the parent's start.
#pragma once

#include <cstdint>
#include <string_view>

namespace zqb {

// Offset of the start tag whose ordinal entry level holds now, when the last
// selection at level recorded it under name, no text up to it has changed
// since and the entry's start and childOrdinal are as they were; otherwise -1.
int32_t cachedMatch(int32_t level, std::string_view name);

// Records matchPos as the start tag whose ordinal entry level holds now.
void recordMatch(int32_t level, std::string_view name, int32_t matchPos);

}  // namespace zqb
