// The AVX2 forms of the byte kernels; the build compiles this file for AVX2
// on x86, and the kernels are only chosen where the CPU has it.
#include "frame/byte_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

#define ZQB_VECTOR_ISA avx2
#include "frame/vector_kernels.h"
#endif

namespace zqb {
namespace avx2 {

#if defined(__AVX2__)

namespace {

struct Avx2 {
    using Reg = __m256i;
    static constexpr std::size_t kWidth = 32;

    static Reg load(const char *at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)); }
    static void store(char *at, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), v); }
    static Reg splat(char c) { return _mm256_set1_epi8(c); }
    static Reg eq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
    static Reg both(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg either(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static unsigned bits(Reg v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }
    static Reg byteMask(unsigned bits) {
        const __m256i spread = _mm256_shuffle_epi8(
            _mm256_set1_epi32(static_cast<int>(bits)),
            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
    }
};

}  // namespace

KernelForm form() { return VectorKernels<Avx2>::form("avx2"); }

#else

KernelForm form() { return {}; }

#endif

}  // namespace avx2
}  // namespace zqb
