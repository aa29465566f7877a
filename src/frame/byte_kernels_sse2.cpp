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

#else

bool available() { return false; }
std::size_t findTagCandidate(const char *s, std::size_t n, char c) { return scalar::findTagCandidate(s, n, c); }

#endif

}  // namespace sse2
}  // namespace zqb
