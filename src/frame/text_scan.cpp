#include "frame/text_scan.h"

#include <algorithm>
#include <cstring>

#include "frame/byte_kernels.h"
#include "frame/state.h"

namespace zqb {

namespace {

int64_t lengthOf(const DocText &text) { return static_cast<int64_t>(text.size()); }

// Offset of the first byte behind the gap.
int64_t gapOf(const DocText &text) { return static_cast<int64_t>(text.beforeGap().size()); }

// First offset at or after from where pattern stands inside one side of the
// gap (whose first byte has offset base) and ends by offset to, or -1.
int64_t findIn(std::string_view side, int64_t base, std::string_view pattern, int64_t from, int64_t to) {
    if (from < base) from = base;
    if (to < from) return -1;
    if (to - base < int64_t(side.size())) side = side.substr(0, static_cast<std::size_t>(to - base));
    const std::size_t at = side.find(pattern, static_cast<std::size_t>(from - base));
    return at == std::string_view::npos ? -1 : base + static_cast<int64_t>(at);
}

// First offset in [from, end) holding c within one side of the gap, whose
// first byte has offset base, or -1.
int64_t findByteIn(std::string_view side, int64_t base, char c, int64_t from, int64_t end) {
    if (from < base) from = base;
    end = std::min(end, base + static_cast<int64_t>(side.size()));
    if (from >= end) return -1;
    const char *bytes = side.data() - base;
    const void *hit = std::memchr(bytes + from, c, static_cast<std::size_t>(end - from));
    return hit ? static_cast<const char *>(hit) - bytes : -1;
}

bool bytesAt(const DocText &text, int32_t pos, std::string_view pattern) {
    if (pos < 0 || pos + static_cast<int64_t>(pattern.size()) > lengthOf(text)) return false;
    const std::string_view before = text.beforeGap();
    const std::size_t p = static_cast<std::size_t>(pos);
    const std::size_t m = pattern.size();
    if (p + m <= before.size()) return before.compare(p, m, pattern) == 0;
    const std::string_view after = text.afterGap();
    if (p >= before.size()) return after.compare(p - before.size(), m, pattern) == 0;
    const std::size_t front = before.size() - p;
    return before.substr(p) == pattern.substr(0, front) && after.substr(0, m - front) == pattern.substr(front);
}

}  // namespace

bool bytesAcrossGap(const Document &d, int32_t pos, std::string_view pattern) { return bytesAt(d.docText, pos, pattern); }

namespace {

// findTagCandidate for a range with bytes on both sides of the gap, or
// whose two bytes behind it lie across it: out of line, so the common case
// pays for no registers it does not use.
[[gnu::noinline]] int32_t findTagCandidateAcrossGap(const Document &d, char c, int32_t from, int32_t limit) {
    const DocText &text = d.docText;
    const std::string_view sides[2] = {text.beforeGap(), text.afterGap()};
    int64_t base = 0;
    for (const std::string_view side : sides) {
        const int64_t sideEnd = base + static_cast<int64_t>(side.size());
        const int64_t a = std::max<int64_t>(from, base);
        const int64_t b = std::min<int64_t>(limit, sideEnd);
        if (a < b) {
            // The kernel reads inside this side only, two bytes past b where
            // the side has them; a candidate whose next bytes lie across the
            // gap is among the side's last two positions and checked by byte.
            const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(b + 2, sideEnd) - a);
            const std::size_t hit = zqb::findTagCandidate(side.data() + (a - base), n, c);
            if (static_cast<int64_t>(hit) < b - a) return static_cast<int32_t>(a + static_cast<int64_t>(hit));
            for (int64_t p = std::max(a, sideEnd - 2); p < b; ++p) {
                const int32_t q = static_cast<int32_t>(p);
                if (byteAt(d, q) == '<' && (byteAt(d, q + 1) == static_cast<unsigned char>(c) ||
                                         (byteAt(d, q + 1) == '/' && byteAt(d, q + 2) == static_cast<unsigned char>(c))))
                    return q;
            }
        }
        base = sideEnd;
    }
    return -1;
}

}  // namespace

int32_t findTagCandidate(const Document &d, char c, int32_t from, int32_t limit) {
    const DocText &text = d.docText;
    from = std::max(from, 0);
    limit = static_cast<int32_t>(std::min<int64_t>(limit, lengthOf(text)));
    if (from >= limit) return -1;
    // Mostly the range lies on one side of the gap with the two bytes
    // behind it on that side too, or at the text's end, which the kernel
    // reads as NUL: one kernel call, no byte checks.
    const int64_t gap = gapOf(text);
    const int64_t length = lengthOf(text);
    if (limit + int64_t(2) <= gap || (limit <= gap && gap == length) || from >= gap) {
        const char *side = from < gap ? text.beforeGap().data() : text.afterGap().data() - gap;
        const int64_t sideEnd = from < gap ? gap : length;
        const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(limit + int64_t(2), sideEnd) - from);
        const std::size_t hit = zqb::findTagCandidate(side + from, n, c);
        return hit < static_cast<std::size_t>(limit - from) ? from + static_cast<int32_t>(hit) : -1;
    }
    return findTagCandidateAcrossGap(d, c, from, limit);
}

int32_t findBytes(const Document &d, std::string_view pattern, int32_t from, int32_t limit) {
    const DocText &text = d.docText;
    from = std::max(from, 0);
    if (from >= limit) return -1;
    // A match below limit ends at most pattern.size() - 1 bytes past it.
    const int64_t m = static_cast<int64_t>(pattern.size());
    const int64_t reach = std::min<int64_t>(lengthOf(text), int64_t(limit) - 1 + m);
    if (reach < from) return -1;
    // Matches in front of the gap come first, then those across it, then
    // those behind it.
    const int64_t gap = gapOf(text);
    int64_t at = from < gap ? findIn(text.beforeGap(), 0, pattern, from, std::min(reach, gap)) : -1;
    for (int64_t p = std::max<int64_t>(from, gap - m + 1); at < 0 && p < gap && p + m <= reach; ++p)
        if (bytesAt(text, static_cast<int32_t>(p), pattern)) at = p;
    if (at < 0) at = findIn(text.afterGap(), gap, pattern, from, reach);
    return static_cast<int32_t>(at);
}

int32_t findByte(const Document &d, char c, int32_t from, int32_t limit) {
    const DocText &text = d.docText;
    const int64_t end = std::min<int64_t>(lengthOf(text), limit);
    const int64_t gap = gapOf(text);
    // Mostly the range lies in front of the gap: one search.
    if (from >= 0 && end <= gap) {
        if (from >= end) return -1;
        const char *bytes = text.beforeGap().data();
        const void *hit = std::memchr(bytes + from, c, static_cast<std::size_t>(end - from));
        return hit ? static_cast<int32_t>(static_cast<const char *>(hit) - bytes) : -1;
    }
    const int64_t at = findByteIn(text.beforeGap(), 0, c, from, end);
    return static_cast<int32_t>(at >= 0 ? at : findByteIn(text.afterGap(), gap, c, from, end));
}

int32_t findLastByte(const Document &d, char c, int32_t from, int32_t limit) {
    const DocText &text = d.docText;
    from = std::max(from, 0);
    int64_t end = std::min<int64_t>(lengthOf(text), limit);
    if (from >= end) return -1;
    const int64_t gap = gapOf(text);
    // The last bytes in line first: most of these searches stop at once (the
    // '>' in front of an end tag), and a call would cost more than the bytes.
    const char *before = text.beforeGap().data();
    const char *after = text.afterGap().data() - gap;
    for (const int64_t probeEnd = std::max<int64_t>(from, end - 16); end > probeEnd; --end)
        if ((end - 1 < gap ? before : after)[end - 1] == c) return static_cast<int32_t>(end - 1);
    if (from >= end) return -1;
    // The vector kernel, behind the gap first, then in front of it.
    if (end > gap) {
        const int64_t start = std::max<int64_t>(from, gap);
        const char *side = text.afterGap().data() + (start - gap);
        const std::size_t n = static_cast<std::size_t>(end - start);
        const std::size_t at = zqb::findLastByte(side, n, c);
        if (at != n) return static_cast<int32_t>(start + static_cast<int64_t>(at));
    }
    if (from >= gap) return -1;
    const std::size_t n = static_cast<std::size_t>(std::min(end, gap) - from);
    const std::size_t at = zqb::findLastByte(text.beforeGap().data() + from, n, c);
    return at == n ? -1 : static_cast<int32_t>(from + static_cast<int64_t>(at));
}

}  // namespace zqb
