#include "document/host_text.h"

#include "frame/text_scan.h"

namespace zqb {
namespace {

constexpr int32_t kMaxTagName = 255;

bool plainByte(const TextReader &t, int32_t pos, char c) { return t[pos] == static_cast<unsigned char>(c); }

}  // namespace

int32_t expandedTailAt(const Document &d, int32_t pos) {
    const TextReader t(d);
    if (!plainByte(t, pos, '>') || !plainByte(t, pos + 1, '<') || !plainByte(t, pos + 2, '/')) return 0;
    // The end tag's name, then the start tag's: from behind the nearest '<'
    // to the first byte of 0x20 or less (masked bytes count as name bytes,
    // as they did when the tag was rewritten).
    const int32_t name = pos + 3;
    int32_t close = name;
    while (close - name <= kMaxTagName && !plainByte(t, close, '>')) {
        if (t[close] == 0 && close >= static_cast<int32_t>(d.docText.size())) return 0;
        ++close;
    }
    const int32_t size = close - name;
    if (size == 0 || size > kMaxTagName) return 0;
    const int32_t open = findLastByte(d, '<', 0, pos);
    if (open < 0 || pos - (open + 1) < size) return 0;
    for (int32_t k = 0; k < size; ++k)
        if (t[open + 1 + k] != t[name + k]) return 0;
    const int32_t after = open + 1 + size;
    if (after < pos && t[after] > 0x20) return 0;
    return size + 4;
}

}  // namespace zqb
