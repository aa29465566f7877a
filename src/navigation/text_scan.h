// Bounded byte searches over docText for the selection and reading routines:
// every read stays inside the text, whatever offsets the level table holds.
#pragma once

#include <cstdint>
#include <string_view>

namespace zqb {

// The byte at i, with the end of the text (and anything outside it) read as a NUL.
unsigned char byteAt(int32_t i);

// True when the bytes at pos equal pattern, all inside the text.
bool bytesAt(int32_t pos, std::string_view pattern);

// First offset p in [from, limit) where pattern stands, or -1.
int32_t findBytes(std::string_view pattern, int32_t from, int32_t limit);

// First offset in [from, limit) holding byte c, or -1.
int32_t findByte(char c, int32_t from, int32_t limit);

}  // namespace zqb
