// The SSE2 forms of the byte kernels; the build compiles this file for SSE2
// on x86, and the kernels are only chosen where the CPU has it.
#include "frame/byte_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zqb {
namespace sse2 {

#if defined(__SSE2__)

bool available() {
#if defined(__x86_64__) || defined(_M_X64)
    return true;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
#endif
}

std::size_t findTagCandidate(const char *s, std::size_t n, char c) {
    const __m128i open = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i first = _mm_set1_epi8(c);
    std::size_t p = 0;
    // Each block looks two bytes past its end: the byte after '<' and the
    // one after "</".
    for (; p + 18 <= n; p += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p + 1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p + 2));
        const __m128i follows = _mm_or_si128(_mm_cmpeq_epi8(v1, first),
                                             _mm_and_si128(_mm_cmpeq_epi8(v1, slash), _mm_cmpeq_epi8(v2, first)));
        const int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v0, open), follows));
        if (hits) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
    return p + scalar::findTagCandidate(s + p, n - p, c);
}

std::size_t findBytePair(const char *s, std::size_t n, char a, char b) {
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    std::size_t p = 0;
    for (; p + 16 + 1 <= n; p += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p + 1));
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v0, first), _mm_cmpeq_epi8(v1, second))));
        if (hits) return p + static_cast<std::size_t>(__builtin_ctz(hits));
    }
    const std::size_t rest = scalar::findBytePair(s + p, n - p, a, b);
    return rest == n - p ? n : p + rest;
}

std::size_t findLastByte(const char *s, std::size_t n, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    std::size_t p = n;
    for (; p >= 16; p -= 16) {
        const unsigned hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p - 16)), wanted)));
        if (hits) return p - 16 + static_cast<std::size_t>(31 - __builtin_clz(hits));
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

// 0xFF in byte i of the result where bit i of the 16 bits is set.
inline __m128i byteMask(unsigned bits) {
    const __m128i select = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i spread = _mm_set_epi32(static_cast<int>(((bits >> 8) & 0xFF) * 0x01010101u),
                                         static_cast<int>(((bits >> 8) & 0xFF) * 0x01010101u),
                                         static_cast<int>((bits & 0xFF) * 0x01010101u),
                                         static_cast<int>((bits & 0xFF) * 0x01010101u));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
}

void maskQuoted(char *s, std::size_t n) {
    const __m128i quote = _mm_set1_epi8('"');
    // The quotes are counted first: with an odd count the last one has no
    // partner, and nothing from it on is masked.
    std::size_t count = 0;
    std::size_t p = 0;
    for (; p + 16 <= n; p += 16)
        count += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p)), quote)))));
    for (; p < n; ++p) count += s[p] == '"';
    const std::size_t limit = count % 2 ? findLastByte(s, n, '"') : n;

    const __m128i high = _mm_set1_epi8(-128);
    unsigned inside = 0;  // all ones while between quotes
    for (p = 0; p + 16 <= limit; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
        const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
        if (!quotes && !inside) continue;
        const unsigned state = prefixParity(quotes) ^ inside;
        const unsigned masked = state & ~quotes & 0xFFFF;
        if (masked) {
            v = _mm_or_si128(v, _mm_and_si128(byteMask(masked), high));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(s + p), v);
        }
        inside = (state >> 15) & 1 ? ~0u : 0u;
    }
    scalar::maskQuotedTail(s, p, limit, inside != 0);
}

void maskElementText(char *s, std::size_t n) {
    const __m128i close = _mm_set1_epi8('>');
    const __m128i open = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    scalar::ElementTextScan scan;
    std::size_t p = 0;
    // Blocks whose every position lies below n - 4, with the byte behind the
    // block readable for the '/' of a "</" at its last position.
    for (; p + 16 + 4 < n; p += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p + 1));
        const unsigned closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, close)));
        unsigned opens = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v0, open), _mm_cmpeq_epi8(v1, slash))));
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

}  // namespace sse2
}  // namespace zqb
