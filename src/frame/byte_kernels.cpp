/*
 * Finds, marks and rewrites bytes of markup text, with a plain byte loop for each kernel and
 * faster vector forms where the processor has them. Masking sets bit 7 of a byte, so that later
 * searches for '<', '>' or quotes pass over it; copyClearingHighBits takes the bit off again. The
 * first call through chosen() tests the processor and fills a table of forms, and the public
 * functions then go through its last, fastest entry. Searches return n when they find nothing.
 */
#include "frame/byte_kernels.h"

#include <cstring>

namespace zqb {

namespace scalar {

namespace {

// Whether a '<' that next follows opens a tag: a name's first byte or '/'.
bool opensTag(unsigned char next) {
    // Bytes from 0x80 up count as name bytes, which lets in UTF-8 names but also bytes that are
    // already masked. A digit, a blank, '!' or '?' opens no tag.
    return next == '/' || next == ':' || next == '_' || next >= 0x80 || (next >= 'a' && next <= 'z') ||
           (next >= 'A' && next <= 'Z');
}

}  // namespace

std::size_t findTagCandidate(const char *s, std::size_t n, char c) {
    for (std::size_t p = 0; p < n; ++p) {
        if (s[p] != '<') continue;
        // Past the end a NUL stands in for the missing byte, so nothing is read beyond n. In
        // "a</b>" with c = 'b', the '<' at 1 is followed by '/' and 'b', and 1 is returned.
        const char next = p + 1 < n ? s[p + 1] : '\0';
        if (next == c || (next == '/' && (p + 2 < n ? s[p + 2] : '\0') == c)) return p;
    }
    return n;
}

std::size_t findBytePair(const char *s, std::size_t n, char a, char b) {
    // Written as p + 1 < n because n - 1 would wrap round for n = 0.
    for (std::size_t p = 0; p + 1 < n; ++p)
        if (s[p] == a && s[p + 1] == b) return p;
    return n;
}

std::size_t findLastByte(const char *s, std::size_t n, char c) {
    // Tests before it counts down, so index 0 is still looked at and n = 0 ends at once.
    for (std::size_t p = n; p-- > 0;)
        if (s[p] == c) return p;
    return n;
}

void markupBits(const char *s, std::size_t n, MarkupWord *words) {
    // The caller provides one word for each 64 bytes begun: 130 bytes need 3. They are cleared
    // first because the loop only sets bits.
    for (std::size_t w = 0; w < (n + 63) / 64; ++w) words[w] = MarkupWord{0, 0, 0, 0, 0};
    for (std::size_t p = 0; p < n; ++p) {
        MarkupWord &word = words[p / 64];
        const uint64_t bit = uint64_t(1) << (p % 64);
        if (s[p] == '<') word.opens |= bit;
        // Byte 70 is bit 6 of word 1. A '<' that is the last byte sets opens but not tags, as no
        // byte follows to decide it.
        if (s[p] == '<' && p + 1 < n && opensTag(static_cast<unsigned char>(s[p + 1]))) word.tags |= bit;
        if (s[p] == '>') word.closes |= bit;
        if (s[p] == '"') word.quotes |= bit;
        if (s[p] == '\'') word.apostrophes |= bit;
    }
}

void maskBits(char *s, std::size_t n, const uint64_t *bits) {
    for (std::size_t i = 0; i < n; ++i)
        if ((bits[i / 64] >> (i % 64)) & 1) s[i] = static_cast<char>(s[i] | 0x80);
}

void tagEndBits(const char *s, std::size_t n, uint64_t *opens, uint64_t *ends) {
    for (std::size_t w = 0; w < (n + 63) / 64; ++w) opens[w] = ends[w] = 0;
    for (std::size_t p = 0; p < n; ++p) {
        const uint64_t bit = uint64_t(1) << (p % 64);
        if (s[p] == '<') opens[p / 64] |= bit;
        // The bit marks the slash, not the '>', and needs both bytes inside n.
        if (s[p] == '/' && p + 1 < n && s[p + 1] == '>') ends[p / 64] |= bit;
    }
}

void maskQuoted(char *s, std::size_t n) {
    for (std::size_t j = 0; j + 1 < n; ++j) {
        if (s[j] != '"') continue;
        std::size_t q = j + 1;
        while (q < n && s[q] != '"') ++q;
        // An opening quote without a partner masks nothing, and no later pair can exist.
        if (q == n) return;
        for (std::size_t k = j + 1; k < q; ++k) s[k] = static_cast<char>(s[k] | 0x80);
        // Moves to the closing quote, so that it is not taken for the next opening one. In a="b<c"
        // the quotes stand at 2 and 6: bytes 3 to 5 are masked and the walk goes on at 7.
        j = q;
    }
}

void ElementTextScan::take(char *s, int64_t j) {
    // Without an earlier '>' there is no element text in front of this close tag.
    if (j >= 1 && lastClose >= 0) {
        // Starts at maskedTo when that lies further on, so bytes done by an earlier call are not
        // walked again.
        for (int64_t i = lastClose + 1 > maskedTo ? lastClose + 1 : maskedTo; i < j; ++i)
            s[i] = static_cast<char>(s[i] | 0x80);
        maskedTo = j;
    }
    // A further "</" is considered only from five bytes on.
    nextOpen = j + 5;
}

void maskElementTextFrom(char *s, std::size_t from, std::size_t n, ElementTextScan &scan) {
    // The signed casts keep n - 4 from wrapping for short input. In "<a>hi</a>" and a line feed, n
    // is 10: the "</" at 5 is seen with lastClose = 2, and bytes 3 and 4 are masked. A "</" in the
    // last four bytes is not looked at.
    for (int64_t j = static_cast<int64_t>(from); j < static_cast<int64_t>(n) - 4; ++j) {
        if (j >= scan.nextOpen && s[j] == '<' && s[j + 1] == '/') scan.take(s, j);
        if (s[j] == '>') scan.lastClose = j;
    }
}

void maskElementText(char *s, std::size_t n) {
    ElementTextScan scan;
    // A fresh scan each time; a caller of maskElementTextFrom keeps its own and can go on from a
    // later position.
    maskElementTextFrom(s, 0, n, scan);
}

// First j >= from where c, c and '>' stand, j + 2 < n; n when none.
static std::size_t findClose(const char *s, std::size_t from, std::size_t n, char c) {
    for (std::size_t j = from; j + 2 < n; ++j)
        if (s[j] == c && s[j + 1] == c && s[j + 2] == '>') return j;
    return n;
}

void maskComments(char *s, std::size_t n) {
    // The end bound is the same for every later opening: once one of a kind
    // finds no close, none will.
    bool commentsClose = true;
    bool sectionsClose = true;
    for (std::size_t i = 0; i + 7 < n; ++i) {
        if (s[i] != '<' || s[i + 1] != '!') continue;
        std::size_t close;
        if (commentsClose && s[i + 2] == '-' && s[i + 3] == '-') {
            // The search begins behind the four opening bytes, so the dashes of "<!--" cannot
            // serve as its close.
            close = findClose(s, i + 4, n, '-');
            // A comment needs at least one byte behind its "-->" to be masked; a CDATA section may
            // end exactly at n.
            commentsClose = close + 3 < n;
            if (!commentsClose) continue;
        } else if (sectionsClose && i + 9 <= n && std::memcmp(s + i + 2, "[CDATA[", 7) == 0) {
            close = findClose(s, i + 9, n, ']');
            sectionsClose = close < n;
            if (!sectionsClose) continue;
        } else {
            continue;
        }
        // The delimiters are masked too, so the construct no longer shows a '<' or '>' of its own.
        for (std::size_t k = i; k < close + 3; ++k) s[k] = static_cast<char>(s[k] | 0x80);
        i = close + 2;  // the scan goes on at the byte behind the close
    }
}

void maskCommentsAndQuotes(char *s, std::size_t n) {
    // Comments go first: a quote inside one then has bit 7 set and cannot pair with a quote in a
    // tag.
    maskComments(s, n);
    maskQuoted(s, n);
}

std::size_t findHighByte(const char *s, std::size_t n) {
    for (std::size_t p = 0; p < n; ++p)
        if (static_cast<unsigned char>(s[p]) & 0x80) return p;
    return n;
}

FileBytesSeen scanFileBytes(const char *s, std::size_t n) {
    FileBytesSeen seen{n, n};
    for (std::size_t p = 0; p < n; ++p)
        if ((s[p] == '\0' || s[p] == '\r') && seen.nulOrCr == n) seen.nulOrCr = p;
    seen.high = findHighByte(s, n);
    return seen;
}

void copyClearingHighBits(char *out, const char *in, std::size_t n) {
    // Clears the bit on all bytes, so one that had it before masking loses it as well: 0xBC
    // becomes '<' again, but 0xE9 becomes 'i'.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(in[i] & 0x7F);
}

std::size_t dropCrBeforeLf(char *s, std::size_t n, bool *loneCr) {
    std::size_t to = 0;
    bool lone = false;
    for (std::size_t p = 0; p < n; ++p) {
        if (s[p] == '\r') {
            // A CR is dropped only when LF follows. "a", CR, LF, "b", CR becomes "a", LF, "b", CR:
            // 4 bytes, with loneCr true. Writing in place works because to never passes p.
            if (p + 1 < n && s[p + 1] == '\n') continue;
            lone = true;
        }
        s[to++] = s[p];
    }
    *loneCr = lone;
    return to;
}

std::size_t addCrBeforeLf(const char *in, std::size_t n, char *out) {
    std::size_t to = 0;
    for (std::size_t p = 0; p < n; ++p) {
        // The output can reach 2 * n bytes, which out must hold. A CR already in front of the LF
        // stays, giving two.
        if (in[p] == '\n') out[to++] = '\r';
        out[to++] = in[p];
    }
    return to;
}

void maskTags(char *s, std::size_t n, TakeConstruct take, void *context) {
    bool inTag = false;
    char quote = 0;  // the quote that opened the value the walk is in, or 0
    std::size_t quoteAt = 0;
    for (std::size_t p = 0; p < n; ++p) {
        const char c = s[p];
        if (quote) {
            if (c != quote) continue;
            // Masks only once the closing quote is found, so an unclosed value stays as it was. In
            // <a b="x>y"> the inner '>' is masked and does not end the tag.
            for (std::size_t k = quoteAt + 1; k < p; ++k) s[k] = static_cast<char>(s[k] | 0x80);
            quote = 0;
        } else if (inTag) {
            if (c == '>') {
                inTag = false;
            } else if (c == '"' || c == '\'') {
                quote = c;
                quoteAt = p;
            }
        } else if (c == '>') {
            // In text, a '>' closes nothing and is masked so that it cannot pass for a tag's end.
            s[p] = static_cast<char>(c | 0x80);
        } else if (c == '<') {
            const unsigned char next = p + 1 < n ? static_cast<unsigned char>(s[p + 1]) : 0;
            // Comments, declarations and instructions are left to the callback, which returns
            // where the walk goes on; the 1 is taken off because the loop adds it back.
            if (next == '!' || next == '?')
                p = take(context, p) - 1;
            else if (opensTag(next))
                inTag = true;
            else
                s[p] = static_cast<char>(c | 0x80);
        }
    }
}

}  // namespace scalar

namespace {

// The CPU checks run here, in code built for every processor: a vector unit
// is entered only once its instruction set is known to be there.
bool runsSse2() {
#if defined(__x86_64__) || defined(_M_X64)
    // SSE2 belongs to the base instruction set of 64-bit x86, so there is nothing to ask.
    return true;
#elif defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
    // Needed before the support test, because this may run ahead of the compiler runtime's own
    // constructors.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

bool runsAvx2() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    // The AVX2 unit also takes the quote parity by a carry-less multiply.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
#else
    return false;
#endif
}

bool runsAvx512() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    // The compiler's check of AVX-512 also asks the system whether it saves
    // the mask and the wide registers (XCR0). The unit stands on the AVX2
    // form for the kernels it does not port.
    return runsAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

struct Chosen {
    // One slot for each form the constructor may add: scalar and three vector forms.
    KernelForm forms[4];
    std::size_t count = 0;
    KernelForm fastest;

    Chosen() {
        // The entries fill KernelForm's fields by position, so their order must follow its
        // declaration.
        forms[count++] = {"scalar",
                          scalar::findTagCandidate,
                          scalar::findBytePair,
                          scalar::findLastByte,
                          scalar::maskElementText,
                          scalar::tagEndBits,
                          scalar::maskBits,
                          scalar::maskCommentsAndQuotes,
                          scalar::findHighByte,
                          scalar::scanFileBytes,
                          scalar::copyClearingHighBits,
                          scalar::dropCrBeforeLf,
                          scalar::addCrBeforeLf,
                          scalar::maskTags};
        // A form without a name is not counted, and the next one tried overwrites its slot. The
        // order runs from slowest to fastest, so the last counted entry is the one to use.
        if (runsSse2() && (forms[count] = sse2::form()).name) ++count;
        if (runsAvx2() && (forms[count] = avx2::form()).name) ++count;
        // Receives the best form so far as its base, so this step must stay behind the others.
        if (runsAvx512() && (forms[count] = avx512::form(forms[count - 1])).name) ++count;
        fastest = forms[count - 1];
    }
};

// Chosen on first use, whatever thread comes first and whenever: also from
// another library's or program's static initializers, which may run before
// this file's.
const Chosen &chosen() {
    static const Chosen forms;
    return forms;
}

}  // namespace

std::size_t findTagCandidate(const char *s, std::size_t n, char c) { return chosen().fastest.tagCandidate(s, n, c); }

std::size_t findBytePair(const char *s, std::size_t n, char a, char b) { return chosen().fastest.bytePair(s, n, a, b); }

std::size_t findLastByte(const char *s, std::size_t n, char c) { return chosen().fastest.lastByte(s, n, c); }

// Hands out the function itself, so a caller with many short runs need not go through chosen()
// each time.
TagEndBitsKernel tagEndBitsKernel() { return chosen().fastest.tagEndBits; }

void maskElementText(char *s, std::size_t n) { chosen().fastest.maskElementText(s, n); }

void maskCommentsAndQuotes(char *s, std::size_t n) { chosen().fastest.maskCommentsAndQuotes(s, n); }

TagCandidateKernel tagCandidateKernel() { return chosen().fastest.tagCandidate; }

std::size_t findHighByte(const char *s, std::size_t n) { return chosen().fastest.highByte(s, n); }

FileBytesSeen scanFileBytes(const char *s, std::size_t n) { return chosen().fastest.fileBytes(s, n); }

void copyClearingHighBits(char *out, const char *in, std::size_t n) { chosen().fastest.clearHigh(out, in, n); }

std::size_t dropCrBeforeLf(char *s, std::size_t n, bool *loneCr) { return chosen().fastest.dropCr(s, n, loneCr); }

std::size_t addCrBeforeLf(const char *in, std::size_t n, char *out) { return chosen().fastest.addCr(in, n, out); }

MaskTagsKernel maskTagsKernel() { return chosen().fastest.maskTags; }

std::size_t kernelForms(const KernelForm *&forms) {
    // Points into the static table, which the caller must not free. Entry 0 is the scalar form,
    // and only the first count entries are valid.
    forms = chosen().forms;
    return chosen().count;
}

}  // namespace zqb
