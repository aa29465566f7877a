// Block TEA in its first form (1997): a variable-length block of 32-bit words
// encrypted in place under a 128-bit key.
#pragma once

#include <cstdint>

namespace zqb {

// Blocks of fewer than two words are left as they are.
void teaEncryptWords(const uint32_t key[4], uint32_t *v, int32_t n) noexcept;
void teaDecryptWords(const uint32_t key[4], uint32_t *v, int32_t n) noexcept;

// A block as bytes is its words little-endian, whatever the host's order.
void wordsFromBytes(const unsigned char *bytes, int32_t n, uint32_t *words) noexcept;
void bytesFromWords(const uint32_t *words, int32_t n, unsigned char *bytes) noexcept;

}  // namespace zqb
