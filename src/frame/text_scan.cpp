#include "frame/text_scan.h"

#include <algorithm>
#include <cstring>

#include "frame/state.h"

namespace zqb {

namespace {

const DocText &text() { return state().docText; }

int64_t textLength() { return static_cast<int64_t>(text().size()); }

// Offset of the first byte behind the gap.
int64_t gapAt() { return static_cast<int64_t>(text().beforeGap().size()); }

// First offset at or after from where pattern stands inside one side of the
// gap (whose first byte has offset base) and ends by offset to, or -1.
int64_t findIn(std::string_view side, int64_t base, std::string_view pattern, int64_t from, int64_t to) {
    if (from < base) from = base;
    if (to < from) return -1;
    if (to - base < int64_t(side.size())) side = side.substr(0, static_cast<std::size_t>(to - base));
    const std::size_t at = side.find(pattern, static_cast<std::size_t>(from - base));
    return at == std::string_view::npos ? -1 : base + static_cast<int64_t>(at);
}

}  // namespace

unsigned char byteAt(int32_t i) {
    if (i < 0 || i >= textLength()) return 0;
    return static_cast<unsigned char>(text()[static_cast<std::size_t>(i)]);
}

bool bytesAt(int32_t pos, std::string_view pattern) {
    if (pos < 0 || pos + static_cast<int64_t>(pattern.size()) > textLength()) return false;
    const std::string_view before = text().beforeGap();
    const std::string_view after = text().afterGap();
    const std::size_t p = static_cast<std::size_t>(pos);
    const std::size_t m = pattern.size();
    if (p + m <= before.size()) return before.substr(p, m) == pattern;
    if (p >= before.size()) return after.substr(p - before.size(), m) == pattern;
    const std::size_t front = before.size() - p;
    return before.substr(p) == pattern.substr(0, front) && after.substr(0, m - front) == pattern.substr(front);
}

int32_t findBytes(std::string_view pattern, int32_t from, int32_t limit) {
    from = std::max(from, 0);
    if (from >= limit) return -1;
    // A match below limit ends at most pattern.size() - 1 bytes past it.
    const int64_t m = static_cast<int64_t>(pattern.size());
    const int64_t reach = std::min<int64_t>(textLength(), int64_t(limit) - 1 + m);
    if (reach < from) return -1;
    // Matches in front of the gap come first, then those across it, then
    // those behind it.
    const int64_t gap = gapAt();
    int64_t at = from < gap ? findIn(text().beforeGap(), 0, pattern, from, std::min(reach, gap)) : -1;
    for (int64_t p = std::max<int64_t>(from, gap - m + 1); at < 0 && p < gap && p + m <= reach; ++p)
        if (bytesAt(static_cast<int32_t>(p), pattern)) at = p;
    if (at < 0) at = findIn(text().afterGap(), gap, pattern, from, reach);
    return static_cast<int32_t>(at);
}

int32_t findByte(char c, int32_t from, int32_t limit) {
    from = std::max(from, 0);
    const int64_t end = std::min<int64_t>(textLength(), limit);
    if (from >= end) return -1;
    const int64_t gap = gapAt();
    if (from < gap) {
        const char *base = text().beforeGap().data();
        const void *hit = std::memchr(base + from, c, static_cast<std::size_t>(std::min(end, gap) - from));
        if (hit) return static_cast<int32_t>(static_cast<const char *>(hit) - base);
    }
    const int64_t start = std::max<int64_t>(from, gap);
    if (start >= end) return -1;
    const char *base = text().afterGap().data();
    const void *hit = std::memchr(base + (start - gap), c, static_cast<std::size_t>(end - start));
    return hit ? static_cast<int32_t>(gap + (static_cast<const char *>(hit) - base)) : -1;
}

int32_t findLastByte(char c, int32_t from, int32_t limit) {
    from = std::max(from, 0);
    const int64_t end = std::min<int64_t>(textLength(), limit);
    if (from >= end) return -1;
    const int64_t gap = gapAt();
    if (end > gap) {
        const int64_t start = std::max<int64_t>(from, gap);
        const std::string_view after = text().afterGap().substr(static_cast<std::size_t>(start - gap),
                                                                static_cast<std::size_t>(end - start));
        const std::size_t at = after.rfind(c);
        if (at != std::string_view::npos) return static_cast<int32_t>(start + static_cast<int64_t>(at));
    }
    if (from >= gap) return -1;
    const std::string_view before = text().beforeGap().substr(
        static_cast<std::size_t>(from), static_cast<std::size_t>(std::min(end, gap) - from));
    const std::size_t at = before.rfind(c);
    return at == std::string_view::npos ? -1 : static_cast<int32_t>(from + static_cast<int64_t>(at));
}

}  // namespace zqb
