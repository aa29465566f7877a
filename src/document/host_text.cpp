#include "document/host_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "frame/text_scan.h"

namespace zqb {
namespace {

constexpr int32_t kMaxTagName = 255;

bool plainByte(const TextReader &t, int32_t pos, char c) { return t[pos] == static_cast<unsigned char>(c); }

}  // namespace

int32_t expandedTailAt(const Document &d, int32_t open, int32_t pos) {
    // The name as the rewrite took it: from behind the '<' in front to the
    // first byte of 0x20 or less; masked bytes count as name bytes. The end
    // tag must still hold that very name.
    const int32_t start = open + 1;
    if (start >= pos) return 0;
    const std::string_view before = d.docText.beforeGap();
    if (static_cast<std::size_t>(pos) + kMaxTagName + 4 <= before.size()) {
        // All of it in front of the gap, as after a load: read in place.
        const unsigned char *t = reinterpret_cast<const unsigned char *>(before.data());
        if (t[pos] != '>' || t[pos + 1] != '<' || t[pos + 2] != '/') return 0;
        int32_t end = start;
        while (end < pos && end - start <= kMaxTagName && t[end] > 0x20) ++end;
        const int32_t size = end - start;
        if (size == 0 || size > kMaxTagName || t[pos + 3 + size] != '>') return 0;
        // Names are short: a loop in line costs less than a call.
        for (int32_t k = 0; k < size; ++k)
            if (t[pos + 3 + k] != t[start + k]) return 0;
        return size + 4;
    }
    const TextReader t(d);
    if (!plainByte(t, pos, '>') || !plainByte(t, pos + 1, '<') || !plainByte(t, pos + 2, '/')) return 0;
    int32_t end = start;
    while (end < pos && end - start <= kMaxTagName && t[end] > 0x20) ++end;
    const int32_t size = end - start;
    if (size == 0 || size > kMaxTagName || !plainByte(t, pos + 3 + size, '>')) return 0;
    for (int32_t k = 0; k < size; ++k)
        if (t[pos + 3 + k] != t[start + k]) return 0;
    return size + 4;
}

}  // namespace zqb
