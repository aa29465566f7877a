#include "document/host_text.h"

#include <algorithm>

#include "frame/text_scan.h"

namespace zqb {
namespace {

constexpr int32_t kMaxTagName = 255;

bool plainByte(const TextReader &t, int32_t pos, char c) { return t[pos] == static_cast<unsigned char>(c); }

}  // namespace

int32_t expandedTailAt(const Document &d, int32_t pos) {
    const TextReader t(d);
    if (!plainByte(t, pos, '>') || !plainByte(t, pos + 1, '<') || !plainByte(t, pos + 2, '/')) return 0;
    // The name as the rewrite took it: from behind the nearest '<' in front
    // (from 1 when none) to the first byte of 0x20 or less; masked bytes
    // count as name bytes. The end tag must still hold that very name.
    const int32_t start = std::max(findLastByte(d, '<', 1, pos), 0) + 1;
    int32_t end = start;
    while (end < pos && t[end] > 0x20) ++end;
    const int32_t size = end - start;
    if (size == 0 || size > kMaxTagName || !plainByte(t, pos + 3 + size, '>')) return 0;
    for (int32_t k = 0; k < size; ++k)
        if (t[pos + 3 + k] != t[start + k]) return 0;
    return size + 4;
}

}  // namespace zqb
