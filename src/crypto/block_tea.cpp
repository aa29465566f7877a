/*
 * Encrypts and decrypts a block of 32-bit words in place, and converts such blocks from and to
 * bytes. Each cycle changes every word by a mix of its neighbour, the key and a running sum;
 * decryption takes the same sums and words in reverse order.
 */
#include "crypto/block_tea.h"

#include "frame/state.h"

namespace zqb {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// Only the word before p enters the mix; that is what distinguishes this form
// from the corrected one, whose tokens it cannot read.
inline uint32_t mix(const uint32_t k[4], int32_t p, uint32_t z, uint32_t s, uint32_t e) {
    return (((z >> 5) ^ (z << 4)) + z) ^ (k[(uint32_t(p) & 3) ^ e] + s);
}

// Short blocks get more cycles: 32 for 2 words, 6 for 65. n must not be 0.
inline uint32_t cycles(int32_t n) { return 6 + 52 / uint32_t(n); }

}  // namespace

void teaEncryptWords(const uint32_t k[4], uint32_t *v, int32_t n) noexcept {
    if (n < 2) return;
    uint32_t s = 0;
    uint32_t z = v[n - 1];
    for (uint32_t q = cycles(n); q > 0; --q) {
        s += kDelta;
        const uint32_t e = (s >> 2) & 3;
        // z carries each new word into the next mix; the first word takes the block's last.
        for (int32_t p = 0; p < n; ++p) z = v[p] += mix(k, p, z, s, e);
    }
}

void teaDecryptWords(const uint32_t k[4], uint32_t *v, int32_t n) noexcept {
    if (n < 2) return;
    // Starts at the sum encryption ended with, so it reaches 0 after the same number of cycles.
    for (uint32_t s = cycles(n) * kDelta; s != 0; s -= kDelta) {
        const uint32_t e = (s >> 2) & 3;
        // Going down keeps v[p - 1] still encrypted, as it was when mixed in.
        for (int32_t p = n - 1; p > 0; --p) v[p] -= mix(k, p, v[p - 1], s, e);
        v[0] -= mix(k, 0, v[n - 1], s, e);
    }
}

void wordsFromBytes(const unsigned char *bytes, int32_t n, uint32_t *words) noexcept {
    for (int32_t i = 0; i < n; ++i, bytes += 4)
        words[i] = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void bytesFromWords(const uint32_t *words, int32_t n, unsigned char *bytes) noexcept {
    for (int32_t i = 0; i < n; ++i, bytes += 4) storeLittleEndian32(bytes, words[i]);
}

}  // namespace zqb
