// Byte-classifying kernels for the scans over the text: a scalar form, the
// reference, that runs everywhere, and vector forms (SSE2; AVX2 where the CPU
// has it, chosen at run time) that give the same results 16 or 32 bytes at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zqb {

// First p in [0, n) where s[p] is '<' followed by c, or by '/' and c (bytes
// from n on read as NUL); n when there is none. Every start tag and end tag
// of a name that begins with c is such a position. c is not NUL.
using TagCandidateKernel = std::size_t (*)(const char *s, std::size_t n, char c);

// First p in [0, n - 1) where s[p] is a and s[p + 1] is b; n when there is none.
using BytePairKernel = std::size_t (*)(const char *s, std::size_t n, char a, char b);

// Last p in [0, n) where s[p] is c; n when there is none.
using LastByteKernel = std::size_t (*)(const char *s, std::size_t n, char c);

// The markup bytes of 64 bytes of text, one kind to a word: bit i set where
// byte i is '<', '>', '"' or '\'' respectively; in tags where byte i is a
// '<' that a tag's name or '/' follows (byte i + 1, within the n bytes, is
// '/', ':', '_', an ASCII letter or a byte of 0x80 or above).
struct MarkupWord {
    uint64_t opens, closes, quotes, apostrophes, tags;
};

// For every i in [0, n), bit i % 64 of word i / 64 set: in opens where s[i]
// is '<', in ends where s[i] is '/' and s[i + 1] (i + 1 < n) is '>'.
// (n + 63) / 64 words written to each, the bits from n on clear.
using TagEndBitsKernel = void (*)(const char *s, std::size_t n, uint64_t *opens, uint64_t *ends);

// Sets bit 7 of s[i] where bit i % 64 of bits[i / 64] is set, for every i
// in [0, n).
using MaskBitsKernel = void (*)(char *s, std::size_t n, const uint64_t *bits);

// Sets bit 7 of every byte between a '>' and a following "</" with no '>'
// between them. The "</" are taken from left to right at positions below
// n - 4, and the four bytes behind one taken are not looked at for another.
using MaskElementTextKernel = void (*)(char *s, std::size_t n);

// The comment pass, then the quote pass over the text it left: sets bit 7
// of every byte of each comment, "<!--" up to the first "-->" that has a
// byte behind it, and of each CDATA section, "<![CDATA[" up to the first
// "]]>" (the openings taken left to right at positions below n - 7, the one
// that opens first masked whole); then of every byte between two double
// quotes, the quotes paired left to right (a last quote without a partner
// masks nothing behind it; bytes with bit 7 set are no quotes).
using MaskCommentsAndQuotesKernel = void (*)(char *s, std::size_t n);

// First p in [0, n) where s[p] has bit 7 set; n when there is none.
using HighByteKernel = std::size_t (*)(const char *s, std::size_t n);

// The first p in [0, n) where s[p] is NUL or CR, and the first where s[p]
// has bit 7 set (n for none): what a load must know of a file's bytes.
struct FileBytesSeen {
    std::size_t nulOrCr, high;
};
using FileBytesKernel = FileBytesSeen (*)(const char *s, std::size_t n);

// out[i] = in[i] with bit 7 cleared, for every i in [0, n); the two do not
// overlap.
using ClearHighKernel = void (*)(char *out, const char *in, std::size_t n);

// Removes from s[0, n), in place, every CR that an LF follows, and returns
// the length left; *loneCr tells whether a CR remains.
using DropCrKernel = std::size_t (*)(char *s, std::size_t n, bool *loneCr);

// Writes in[0, n) to out with a CR in front of every LF, and returns the
// length written; out has room for 2 * n + 64 bytes (a form may write
// bytes behind the ones it returns).
using AddCrKernel = std::size_t (*)(const char *in, std::size_t n, char *out);

// The walk over tags and text by XML's rules, from s[0] standing in text:
// sets bit 7 of each '>' in text, of each '<' in text that no tag's name or
// '/' follows (as the tags of MarkupWord; the byte behind the last reads as
// NUL), and of the bytes of each value in a tag, between a quote and the
// next one of its kind (a value without its close masks nothing). In a tag,
// a '<' is no markup; in text, quotes pair with nothing. At each '<' in text
// that '!' or '?' follows it calls take(context, at), which masks the
// construct that begins there and returns where the walk goes on in text
// (behind at, at most n), leaving the bytes from there on as they are. A
// comment, "<!--" through the first "-->" behind it, take masks whole (one
// without a close, nothing): a form may mask one itself where it sees its
// close.
using TakeConstruct = std::size_t (*)(void *context, std::size_t at);
using MaskTagsKernel = void (*)(char *s, std::size_t n, TakeConstruct take, void *context);

// The fastest forms the CPU has.
std::size_t findTagCandidate(const char *s, std::size_t n, char c);
std::size_t findBytePair(const char *s, std::size_t n, char a, char b);
std::size_t findLastByte(const char *s, std::size_t n, char c);
void maskElementText(char *s, std::size_t n);
// The fastest form of the markup bits, for a pass that asks for them chunk
// by chunk and so pays for no choice on each call.
TagEndBitsKernel tagEndBitsKernel();
void maskCommentsAndQuotes(char *s, std::size_t n);
// The fastest tag-candidate form, for a walk that asks for many candidates.
TagCandidateKernel tagCandidateKernel();
std::size_t findHighByte(const char *s, std::size_t n);
FileBytesSeen scanFileBytes(const char *s, std::size_t n);
void copyClearingHighBits(char *out, const char *in, std::size_t n);
std::size_t dropCrBeforeLf(char *s, std::size_t n, bool *loneCr);
std::size_t addCrBeforeLf(const char *in, std::size_t n, char *out);
// The fastest tag walk.
MaskTagsKernel maskTagsKernel();

// Every form the build holds and the CPU runs, the scalar reference first,
// each with its name; for the tests that compare them.
struct KernelForm {
    const char *name;
    TagCandidateKernel tagCandidate;
    BytePairKernel bytePair;
    LastByteKernel lastByte;
    MaskElementTextKernel maskElementText;
    TagEndBitsKernel tagEndBits;
    MaskBitsKernel maskBits;
    MaskCommentsAndQuotesKernel maskCommentsAndQuotes;
    HighByteKernel highByte;
    FileBytesKernel fileBytes;
    ClearHighKernel clearHigh;
    DropCrKernel dropCr;
    AddCrKernel addCr;
    MaskTagsKernel maskTags;
};
std::size_t kernelForms(const KernelForm *&forms);

namespace scalar {
std::size_t findTagCandidate(const char *s, std::size_t n, char c);
std::size_t findBytePair(const char *s, std::size_t n, char a, char b);
std::size_t findLastByte(const char *s, std::size_t n, char c);
// Word i / 64 of words classifies byte i, for every i in [0, n):
// (n + 63) / 64 words written, the bits from n on clear. The tag walk's
// reference for its classifying, and its form for a text's last word.
void markupBits(const char *s, std::size_t n, MarkupWord *words);
void maskBits(char *s, std::size_t n, const uint64_t *bits);
void tagEndBits(const char *s, std::size_t n, uint64_t *opens, uint64_t *ends);
void maskQuoted(char *s, std::size_t n);
void maskElementText(char *s, std::size_t n);

// Where maskElementText stands: the last '>' seen (-1 for none), the first
// position a "</" may be taken at, and how far the text is masked.
struct ElementTextScan {
    int64_t lastClose = -1;
    int64_t nextOpen = 0;
    int64_t maskedTo = 0;

    // The "</" at j is taken: the bytes since the last '>' are masked.
    // Out of line, so that no unit compiled for another instruction set
    // holds a copy of it.
    void take(char *s, int64_t j);
};
// The scan from position from on, to the end.
void maskElementTextFrom(char *s, std::size_t from, std::size_t n, ElementTextScan &scan);
void maskComments(char *s, std::size_t n);
void maskCommentsAndQuotes(char *s, std::size_t n);
std::size_t findHighByte(const char *s, std::size_t n);
FileBytesSeen scanFileBytes(const char *s, std::size_t n);
void copyClearingHighBits(char *out, const char *in, std::size_t n);
std::size_t dropCrBeforeLf(char *s, std::size_t n, bool *loneCr);
std::size_t addCrBeforeLf(const char *in, std::size_t n, char *out);

void maskTags(char *s, std::size_t n, TakeConstruct take, void *context);
}
// The vector forms, each in the namespace of its instruction set: every
// function a unit compiled for that set defines lies there, so none can be
// taken for a function of the portable code (tests/check_vector_units.cmake
// checks it). form() gives the unit's form, with a null name where the build
// holds none; it may only be called once the CPU is known to run that set.
namespace sse2 {
KernelForm form();
}
namespace avx2 {
KernelForm form();
}
// The AVX-512 unit ports the kernels where a whole step in one register
// pays; the others it takes from rest, the AVX2 form.
namespace avx512 {
KernelForm form(const KernelForm &rest);
}

}  // namespace zqb
