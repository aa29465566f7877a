// The SSE2 forms of the byte kernels; the build compiles this file for SSE2
// on x86, and the kernels are only chosen where the CPU has it.
#include "frame/byte_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#define ZQB_VECTOR_ISA sse2
#include "frame/vector_kernels.h"
#endif

namespace zqb {
namespace sse2 {

#if defined(__SSE2__)

namespace {

struct Sse2 {
    using Reg = __m128i;
    static constexpr std::size_t kWidth = 16;

    static Reg load(const char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }
    static void store(char *at, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v); }
    static Reg splat(char c) { return _mm_set1_epi8(c); }
    static Reg eq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
    static Reg both(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg either(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static unsigned bits(Reg v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
    static Reg byteMask(unsigned bits) {
        const __m128i select = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
        const int low = static_cast<int>((bits & 0xFF) * 0x01010101u);
        const int high = static_cast<int>(((bits >> 8) & 0xFF) * 0x01010101u);
        return _mm_cmpeq_epi8(_mm_and_si128(_mm_set_epi32(high, high, low, low), select), select);
    }
    // Sets bit 7 of byte i of the 64 bytes at `at` where bit i of bits is set.
    static void maskBytes(char *at, uint64_t bits) {
        const Reg high = splat(static_cast<char>(-128));
        for (std::size_t k = 0; k < 64; k += kWidth) {
            const unsigned part = static_cast<unsigned>(bits >> k) & 0xFFFF;
            if (part) store(at + k, either(load(at + k), both(byteMask(part), high)));
        }
    }
    // Bit i of the result: the parity of bits 0 to i.
    static uint64_t prefixXor(uint64_t bits) {
        for (unsigned shift = 1; shift < 64; shift *= 2) bits ^= bits << shift;
        return bits;
    }
    static Reg greater(Reg a, Reg b) { return _mm_cmpgt_epi8(a, b); }
    static Reg plus(Reg a, Reg b) { return _mm_add_epi8(a, b); }
    // Without a byte shuffle a reversal costs several instructions a
    // register: the kernels that would use one take their other way.
    static constexpr bool kReversesCheaply = false;
};

}  // namespace

KernelForm form() { return VectorKernels<Sse2>::form("sse2"); }

#else

KernelForm form() { return {}; }

#endif

}  // namespace sse2
}  // namespace zqb
