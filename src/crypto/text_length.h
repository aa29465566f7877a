// Length of a caller's text, read no further than needed to know it is too long.
#pragma once

#include <cstddef>

namespace zqb {

// The number of bytes before the NUL, or `limit` when there are at least that many.
inline std::size_t boundedLength(const char *text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return length;
}

}  // namespace zqb
