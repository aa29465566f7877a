// Byte searches shared by the masking passes and the root search.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "frame/byte_kernels.h"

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

// First position at or after from where a followed by b stands, or npos.
inline std::size_t findPair(std::string_view text, std::size_t from, char a, char b) {
    if (from >= text.size()) return std::string_view::npos;
    const std::size_t n = text.size() - from;
    const std::size_t at = findBytePair(text.data() + from, n, a, b);
    return at == n ? std::string_view::npos : from + at;
}

// First position at or after from where "</" stands, or npos.
inline std::size_t findEndTagOpen(std::string_view text, std::size_t from) { return findPair(text, from, '<', '/'); }

// Last position in [from, to) that holds c, or npos.
inline std::size_t findLast(std::string_view text, std::size_t from, std::size_t to, char c) {
    if (to <= from) return std::string_view::npos;
    const std::size_t at = findLastByte(text.data() + from, to - from, c);
    return at == to - from ? std::string_view::npos : from + at;
}

}  // namespace zqb
