// The AVX2 forms of the byte kernels; the build compiles this file for AVX2
// on x86, and the kernels are only chosen where the CPU has it.
#include "frame/byte_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace zqb {
namespace avx2 {

#if defined(__AVX2__)

bool available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

std::size_t findTagCandidate(const char *s, std::size_t n, char c) {
    const __m256i open = _mm256_set1_epi8('<');
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i first = _mm256_set1_epi8(c);
    std::size_t p = 0;
    for (; p + 34 <= n; p += 32) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p + 1));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p + 2));
        const __m256i follows = _mm256_or_si256(
            _mm256_cmpeq_epi8(v1, first), _mm256_and_si256(_mm256_cmpeq_epi8(v1, slash), _mm256_cmpeq_epi8(v2, first)));
        const unsigned hits =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v0, open), follows)));
        if (hits) return p + static_cast<std::size_t>(__builtin_ctz(hits));
    }
    return p + scalar::findTagCandidate(s + p, n - p, c);
}

std::size_t findBytePair(const char *s, std::size_t n, char a, char b) {
    const __m256i first = _mm256_set1_epi8(a);
    const __m256i second = _mm256_set1_epi8(b);
    std::size_t p = 0;
    for (; p + 32 + 1 <= n; p += 32) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p + 1));
        const unsigned hits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v0, first), _mm256_cmpeq_epi8(v1, second))));
        if (hits) return p + static_cast<std::size_t>(__builtin_ctz(hits));
    }
    const std::size_t rest = scalar::findBytePair(s + p, n - p, a, b);
    return rest == n - p ? n : p + rest;
}

std::size_t findLastByte(const char *s, std::size_t n, char c) {
    const __m256i wanted = _mm256_set1_epi8(c);
    std::size_t p = n;
    for (; p >= 32; p -= 32) {
        const unsigned hits =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p - 32)), wanted)));
        if (hits) return p - 32 + static_cast<std::size_t>(31 - __builtin_clz(hits));
    }
    const std::size_t rest = scalar::findLastByte(s, p, c);
    return rest == p ? n : rest;
}

// Prefix parity of the quote bits: bit i tells whether an odd number of
// quotes stands at or before byte i.
inline unsigned prefixParity(unsigned bits) {
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    return bits;
}

// 0xFF in byte i of the result where bit i of the 32 bits is set.
inline __m256i byteMask(unsigned bits) {
    const __m256i spread = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(bits)),
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}

void maskQuoted(char *s, std::size_t n) {
    const __m256i quote = _mm256_set1_epi8('"');
    // The quotes are counted first: with an odd count the last one has no
    // partner, and nothing from it on is masked.
    std::size_t count = 0;
    std::size_t p = 0;
    for (; p + 32 <= n; p += 32)
        count += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p)), quote)))));
    for (; p < n; ++p) count += s[p] == '"';
    const std::size_t limit = count % 2 ? findLastByte(s, n, '"') : n;

    const __m256i high = _mm256_set1_epi8(-128);
    unsigned inside = 0;  // all ones while between quotes
    for (p = 0; p + 32 <= limit; p += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p));
        const unsigned quotes = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, quote)));
        if (!quotes && !inside) continue;
        const unsigned state = prefixParity(quotes) ^ inside;
        const unsigned masked = state & ~quotes;
        if (masked) {
            v = _mm256_or_si256(v, _mm256_and_si256(byteMask(masked), high));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(s + p), v);
        }
        inside = (state >> 31) ? ~0u : 0u;
    }
    scalar::maskQuotedTail(s, p, limit, inside != 0);
}

void maskElementText(char *s, std::size_t n) {
    const __m256i close = _mm256_set1_epi8('>');
    const __m256i open = _mm256_set1_epi8('<');
    const __m256i slash = _mm256_set1_epi8('/');
    scalar::ElementTextScan scan;
    std::size_t p = 0;
    // Blocks whose every position lies below n - 4, with the byte behind the
    // block readable for the '/' of a "</" at its last position.
    for (; p + 32 + 4 < n; p += 32) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + p + 1));
        const unsigned closes = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v0, close)));
        unsigned opens = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v0, open), _mm256_cmpeq_epi8(v1, slash))));
        while (opens) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(opens));
            opens &= opens - 1;
            const int64_t j = static_cast<int64_t>(p + at);
            if (j < scan.nextOpen) continue;
            const unsigned before = closes & ((1u << at) - 1);
            if (before) scan.lastClose = static_cast<int64_t>(p) + 31 - __builtin_clz(before);
            scan.take(s, j);
        }
        if (closes) scan.lastClose = static_cast<int64_t>(p) + 31 - __builtin_clz(closes);
    }
    scalar::maskElementTextFrom(s, p, n, scan);
}

#else

bool available() { return false; }
std::size_t findTagCandidate(const char *s, std::size_t n, char c) { return scalar::findTagCandidate(s, n, c); }
std::size_t findBytePair(const char *s, std::size_t n, char a, char b) { return scalar::findBytePair(s, n, a, b); }
std::size_t findLastByte(const char *s, std::size_t n, char c) { return scalar::findLastByte(s, n, c); }
void maskQuoted(char *s, std::size_t n) { scalar::maskQuoted(s, n); }
void maskElementText(char *s, std::size_t n) { scalar::maskElementText(s, n); }

#endif

}  // namespace avx2
}  // namespace zqb
