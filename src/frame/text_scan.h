// Bounded byte searches over docText for the selection, reading and editing
// routines: every read stays inside the text, whatever offsets the level
// table holds, and none moves the text's gap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/state.h"

namespace zqb {

// The byte at i, with the end of the text (and anything outside it) read as a NUL.
inline unsigned char byteAt(int32_t i) {
    const DocText &text = state().docText;
    if (i < 0 || static_cast<std::size_t>(i) >= text.size()) return 0;
    return static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
}

bool bytesAcrossGap(int32_t pos, std::string_view pattern);

// True when the bytes at pos equal pattern, all inside the text.
inline bool bytesAt(int32_t pos, std::string_view pattern) {
    const std::string_view before = state().docText.beforeGap();
    if (pos >= 0 && static_cast<std::size_t>(pos) + pattern.size() <= before.size()) {
        // Names are short: a loop in line costs less than a call.
        const char *at = before.data() + pos;
        for (std::size_t k = 0; k < pattern.size(); ++k)
            if (at[k] != pattern[k]) return false;
        return true;
    }
    return bytesAcrossGap(pos, pattern);
}

// First offset p in [from, limit) where '<' stands followed by c or by '/'
// and c (bytes read across the gap, the end of the text as NUL), or -1: the
// candidates for a start or end tag of a name that begins with c (not NUL).
int32_t findTagCandidate(char c, int32_t from, int32_t limit);

// First offset p in [from, limit) where pattern stands, or -1.
int32_t findBytes(std::string_view pattern, int32_t from, int32_t limit);

// First offset in [from, limit) holding byte c, or -1.
int32_t findByte(char c, int32_t from, int32_t limit);

// Last offset in [from, limit) holding byte c, or -1.
int32_t findLastByte(char c, int32_t from, int32_t limit);

}  // namespace zqb
