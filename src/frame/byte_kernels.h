// Byte-classifying kernels for the scans over the text: a scalar form, the
// reference, that runs everywhere, and vector forms (SSE2; AVX2 where the CPU
// has it, chosen at run time) that give the same results 16 or 32 bytes at a
// time.
#pragma once

#include <cstddef>

namespace zqb {

// First p in [0, n) where s[p] is '<' followed by c, or by '/' and c (bytes
// from n on read as NUL); n when there is none. Every start tag and end tag
// of a name that begins with c is such a position. c is not NUL.
using TagCandidateKernel = std::size_t (*)(const char *s, std::size_t n, char c);

std::size_t findTagCandidate(const char *s, std::size_t n, char c);  // the fastest the CPU has

// Every form the build holds, the scalar reference first, each with its name;
// for the tests that compare them.
struct TagCandidateForm {
    const char *name;
    TagCandidateKernel kernel;
};
std::size_t tagCandidateForms(const TagCandidateForm *&forms);

namespace scalar {
std::size_t findTagCandidate(const char *s, std::size_t n, char c);
}
namespace sse2 {
bool available();
std::size_t findTagCandidate(const char *s, std::size_t n, char c);
}
namespace avx2 {
bool available();
std::size_t findTagCandidate(const char *s, std::size_t n, char c);
}

}  // namespace zqb
