#include "frame/byte_kernels.h"

namespace zqb {

namespace scalar {

std::size_t findTagCandidate(const char *s, std::size_t n, char c) {
    for (std::size_t p = 0; p < n; ++p) {
        if (s[p] != '<') continue;
        const char next = p + 1 < n ? s[p + 1] : '\0';
        if (next == c || (next == '/' && (p + 2 < n ? s[p + 2] : '\0') == c)) return p;
    }
    return n;
}

}  // namespace scalar

namespace {

TagCandidateKernel chooseTagCandidate() {
    if (avx2::available()) return avx2::findTagCandidate;
    if (sse2::available()) return sse2::findTagCandidate;
    return scalar::findTagCandidate;
}

const TagCandidateKernel tagCandidate = chooseTagCandidate();

}  // namespace

std::size_t findTagCandidate(const char *s, std::size_t n, char c) { return tagCandidate(s, n, c); }

std::size_t tagCandidateForms(const TagCandidateForm *&forms) {
    static TagCandidateForm all[3];
    std::size_t count = 0;
    all[count++] = {"scalar", scalar::findTagCandidate};
    if (sse2::available()) all[count++] = {"sse2", sse2::findTagCandidate};
    if (avx2::available()) all[count++] = {"avx2", avx2::findTagCandidate};
    forms = all;
    return count;
}

}  // namespace zqb
