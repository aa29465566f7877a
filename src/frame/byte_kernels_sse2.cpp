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


#else

bool available() { return false; }
std::size_t findTagCandidate(const char *s, std::size_t n, char c) { return scalar::findTagCandidate(s, n, c); }
std::size_t findBytePair(const char *s, std::size_t n, char a, char b) { return scalar::findBytePair(s, n, a, b); }
std::size_t findLastByte(const char *s, std::size_t n, char c) { return scalar::findLastByte(s, n, c); }

#endif

}  // namespace sse2
}  // namespace zqb
