/*
 * Reads and searches the document text in the shared state by byte offset, accepting offsets and
 * limits outside it. Both searches clamp their range to the text before they look at a byte, and
 * give -1 for a miss. Nothing is kept between calls, so an offset holds only until the text
 * changes.
 */
#include "navigation/text_scan.h"

#include <algorithm>
#include <cstring>

#include "frame/state.h"

namespace zqb {

namespace {

int64_t textLength() { return static_cast<int64_t>(state().docText.size()); }

}  // namespace

unsigned char byteAt(int32_t i) {
    if (i < 0 || i >= textLength()) return 0;
    return static_cast<unsigned char>(state().docText[static_cast<std::size_t>(i)]);
}

bool bytesAt(int32_t pos, std::string_view pattern) {
    // Added in 64 bits, so a pos near the int32_t maximum cannot overflow and pass the test.
    if (pos < 0 || pos + static_cast<int64_t>(pattern.size()) > textLength()) return false;
    return std::memcmp(state().docText.data() + pos, pattern.data(), pattern.size()) == 0;
}

int32_t findBytes(std::string_view pattern, int32_t from, int32_t limit) {
    from = std::max(from, 0);
    if (from >= limit) return -1;
    // A match below limit ends at most pattern.size() - 1 bytes past it.
    const int64_t reach = std::min<int64_t>(textLength(), int64_t(limit) - 1 + int64_t(pattern.size()));
    if (reach < from) return -1;
    // With limit 5 and a 3-byte pattern, reach is at most 7: a match at 4 fits, one at 5 does not.
    const std::string_view hay(state().docText.data(), static_cast<std::size_t>(reach));
    const std::size_t at = hay.find(pattern, static_cast<std::size_t>(from));
    return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t findByte(char c, int32_t from, int32_t limit) {
    from = std::max(from, 0);
    const int64_t end = std::min<int64_t>(textLength(), limit);
    if (from >= end) return -1;
    const char *base = state().docText.data();
    const void *hit = std::memchr(base + from, c, static_cast<std::size_t>(end - from));
    return hit ? static_cast<int32_t>(static_cast<const char *>(hit) - base) : -1;
}

}  // namespace zqb
