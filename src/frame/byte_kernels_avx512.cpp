// The AVX-512 forms of the byte kernels the load spends most of its time in;
// the build compiles this file for AVX-512 (F and BW) on x86-64, and the
// kernels are only chosen where the CPU and the system have it. A register
// is a whole step of 64 bytes here, and compares give their bits directly.
// The searches over whole texts (the pair, the high byte, the file scan)
// stay with the AVX2 form: their masks cost more there than they save.
#include "frame/byte_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512BW__)
#include <immintrin.h>

#define ZQB_VECTOR_ISA avx512
#include "frame/vector_kernels.h"
#endif

namespace zqb {
namespace avx512 {

#if defined(__AVX512F__) && defined(__AVX512BW__)

namespace {

struct Avx512 {
    using Reg = __m512i;
    // A compare's result: bit i for byte i.
    using Mask = __mmask64;
    static constexpr std::size_t kWidth = 64;

    static Reg load(const char *at) { return _mm512_loadu_si512(at); }
    static void store(char *at, Reg v) { _mm512_storeu_si512(at, v); }
    static Reg splat(char c) { return _mm512_set1_epi8(c); }
    static Mask eq(Reg a, Reg b) { return _mm512_cmpeq_epi8_mask(a, b); }
    static Mask both(Mask a, Mask b) { return _kand_mask64(a, b); }
    static Reg both(Reg a, Reg b) { return _mm512_and_si512(a, b); }
    static Mask either(Mask a, Mask b) { return _kor_mask64(a, b); }
    static Reg either(Reg a, Reg b) { return _mm512_or_si512(a, b); }
    static uint64_t bits(Mask m) { return m; }
    static void maskBytes(char *at, uint64_t bits) {
        const Reg high = _mm512_maskz_mov_epi8(bits, _mm512_set1_epi8(static_cast<char>(-128)));
        store(at, _mm512_or_si512(load(at), high));
    }
    // Bit i of the result: the parity of bits 0 to i, by a carry-less
    // multiply with all ones.
    static uint64_t prefixXor(uint64_t bits) {
        const __m128i word = _mm_set_epi64x(0, static_cast<long long>(bits));
        const __m128i product = _mm_clmulepi64_si128(word, _mm_set1_epi8(-1), 0);
        return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
    }
    // Reversing a whole register's bytes takes lane-crossing shuffles that
    // cost more than the element-text step's walk over its "</" saves.
    static constexpr bool kReversesCheaply = false;
};

using Kernels = VectorKernels<Avx512>;

}  // namespace

KernelForm form(const KernelForm &rest) {
    KernelForm form = rest;
    form.name = "avx512";
    form.maskElementText = Kernels::maskElementText;
    form.tagEndBits = Kernels::tagEndBits;
    form.maskCommentsAndQuotes = Kernels::maskCommentsAndQuotes;
    form.clearHigh = Kernels::copyClearingHighBits;
    return form;
}

#else

KernelForm form(const KernelForm &) { return {}; }

#endif

}  // namespace avx512
}  // namespace zqb
