// Byte searches shared by the masking passes and the root search.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zqb {

// First position at or after from that holds c, or npos. A few bytes are
// looked at in line before the library search: in markup the next hit is
// often close, and a call per hit would cost more than the bytes.
inline std::size_t findByte(std::string_view text, std::size_t from, char c) {
    const std::size_t n = text.size();
    const std::size_t probeEnd = std::min(n, from + 16);
    for (std::size_t p = from; p < probeEnd; ++p)
        if (text[p] == c) return p;
    if (probeEnd >= n) return std::string_view::npos;
    const void *hit = std::memchr(text.data() + probeEnd, c, n - probeEnd);
    return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - text.data()) : std::string_view::npos;
}

// First position at or after from where "</" stands, or npos. The search
// keys on the '/', which is far rarer in a document than the '<'.
inline std::size_t findEndTagOpen(std::string_view text, std::size_t from) {
    for (std::size_t q = findByte(text, from + 1, '/'); q != std::string_view::npos; q = findByte(text, q + 1, '/'))
        if (text[q - 1] == '<') return q - 1;
    return std::string_view::npos;
}

}  // namespace zqb
