// Setting bit 7 of a run of bytes: what every masking pass does to the
// bytes it hides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zqb {

constexpr unsigned char kMaskBit = 0x80;

// Sets bit 7 of the bytes [from, to), eight at a time (the last eight
// overlapping the ones before: setting a bit twice changes nothing), a
// short range in at most three steps: most values are short.
inline void maskRange(char *bytes, std::size_t from, std::size_t to) {
    const auto maskWord = [](char *at, auto word) {
        std::memcpy(&word, at, sizeof word);
        word |= static_cast<decltype(word)>(0x8080808080808080ull);
        std::memcpy(at, &word, sizeof word);
    };
    char *p = bytes + from;
    const std::size_t n = to > from ? to - from : 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) maskWord(p + i, uint64_t());
        maskWord(p + n - 8, uint64_t());
        return;
    }
    if (n & 4) maskWord(p + (n & 3), uint32_t());
    if (n & 2) maskWord(p + (n & 1), uint16_t());
    if (n & 1) *p = static_cast<char>(static_cast<unsigned char>(*p) | kMaskBit);
}

}  // namespace zqb
