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
    // Sets bit 7 of byte i of the 64 bytes at `at` where bit i of bits is set:
    // the word spread once, each register's bytes chosen from it.
    static void maskBytes(char *at, uint64_t bits) { maskBytesBy(at, bits, 0x8040201008040201ULL); }
    // Sets bit 7 of byte 8j + k of the 64 bytes at `at` where byte j of bits
    // has set the one bit that byte k of order holds.
    static void maskBytesBy(char *at, uint64_t bits, uint64_t order) {
        const __m256i word = _mm256_set1_epi64x(static_cast<long long>(bits));
        const __m256i select = _mm256_set1_epi64x(static_cast<long long>(order));
        const __m256i high = _mm256_set1_epi8(static_cast<char>(-128));
        const __m256i front = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                               2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
        const __m256i back = _mm256_setr_epi8(4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5,  //
                                              6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7);
        const __m256i lower = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(word, front), select), select);
        const __m256i upper = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(word, back), select), select);
        store(at, _mm256_or_si256(load(at), _mm256_and_si256(lower, high)));
        store(at + 32, _mm256_or_si256(load(at + 32), _mm256_and_si256(upper, high)));
    }
    // Bit i of the result: the parity of bits 0 to i, by a carry-less
    // multiply with all ones.
    static uint64_t prefixXor(uint64_t bits) {
        const __m128i word = _mm_set_epi64x(0, static_cast<long long>(bits));
        const __m128i product = _mm_clmulepi64_si128(word, _mm_set1_epi8(-1), 0);
        uint64_t result;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(&result), product);
        return result;
    }
    static Reg greater(Reg a, Reg b) { return _mm256_cmpgt_epi8(a, b); }
    static Reg plus(Reg a, Reg b) { return _mm256_add_epi8(a, b); }
    static constexpr bool kReversesCheaply = true;
    static Reg reverseEights(Reg v) {
        return _mm256_shuffle_epi8(v, _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                                        7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
    }
    // Sets bit 7 of byte i of the 64 bytes at `at` where bit 63 - i of bits
    // is set: the word's bytes turned round, the bits of each read from the
    // top.
    static void maskBytesReversed(char *at, uint64_t bits) {
        maskBytesBy(at, __builtin_bswap64(bits), 0x0102040810204080ULL);
    }
};

}  // namespace

KernelForm form() { return VectorKernels<Avx2>::form("avx2"); }

#else

KernelForm form() { return {}; }

#endif

}  // namespace avx2
}  // namespace zqb
