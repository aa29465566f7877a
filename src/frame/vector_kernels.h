// The vector forms of the byte kernels, written once over a register type:
// V gives the register width (16, 32 or 64 bytes) and the few instructions
// the kernels use. Only a file compiled for V's instruction set includes this,
// with ZQB_VECTOR_ISA naming the namespace of that set: whatever the
// compiler emits from here, inlined or not, belongs to that namespace, and
// the code calls nothing inline from the portable headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/byte_kernels.h"

#ifndef ZQB_VECTOR_ISA
#error "a vector unit names its instruction set's namespace in ZQB_VECTOR_ISA"
#endif

namespace zqb {
namespace ZQB_VECTOR_ISA {

// V provides: Reg, kWidth, load(const char *), store(char *, Reg),
// splat(char), eq(Reg, Reg), both(Reg, Reg) (and), either(Reg, Reg) (or),
// bits(Reg) (bit i from byte i's top bit; a compare may give its bits as a
// mask type of its own, which both, either and bits take too),
// byteMask(unsigned) (byte i all ones where bit i is set), greater(Reg, Reg)
// (byte by byte, signed),
// maskBytes(char *, uint64_t) (bit 7 set in byte i of 64 where bit i is set),
// prefixXor(uint64_t) (bit i the parity of bits 0 to i), plus(Reg, Reg)
// (byte by byte, wrapping), kReversesCheaply (whether reverseEights costs
// about as little as a compare), reverseEights(Reg) (the bytes of each group
// of 8 in reverse order) and
// maskBytesReversed(char *, uint64_t) (bit 7 set in byte i of 64 where bit
// 63 - i is set).
template <class V>
struct VectorKernels {
    using Reg = typename V::Reg;
    static constexpr std::size_t kWidth = V::kWidth;

    static std::size_t findTagCandidate(const char *s, std::size_t n, char c) {
        const Reg open = V::splat('<');
        const Reg slash = V::splat('/');
        const Reg first = V::splat(c);
        // Each block looks two bytes past its end: the byte after '<' and
        // the one after "</".
        const auto candidates = [&](std::size_t p) {
            const Reg v1 = V::load(s + p + 1);
            const Reg follows = V::either(V::eq(v1, first), V::both(V::eq(v1, slash), V::eq(V::load(s + p + 2), first)));
            return V::both(V::eq(V::load(s + p), open), follows);
        };
        std::size_t p = 0;
        // Two blocks a round, tested as one: an element's text mostly spans
        // several.
        for (; p + 2 * kWidth + 2 <= n; p += 2 * kWidth) {
            const Reg low = candidates(p);
            const Reg high = candidates(p + kWidth);
            if (!V::bits(V::either(low, high))) continue;
            const unsigned hits = V::bits(low);
            if (hits) return p + static_cast<std::size_t>(__builtin_ctz(hits));
            return p + kWidth + static_cast<std::size_t>(__builtin_ctz(V::bits(high)));
        }
        for (; p + kWidth + 2 <= n; p += kWidth) {
            const unsigned hits = V::bits(candidates(p));
            if (hits) return p + static_cast<std::size_t>(__builtin_ctz(hits));
        }
        return p + scalar::findTagCandidate(s + p, n - p, c);
    }

    static std::size_t findBytePair(const char *s, std::size_t n, char a, char b) {
        const Reg first = V::splat(a);
        const Reg second = V::splat(b);
        std::size_t p = 0;
        // Four registers a step up to the step that holds the pair, then
        // one at a time.
        const auto pairs = [&](std::size_t at) {
            return V::both(V::eq(V::load(s + at), first), V::eq(V::load(s + at + 1), second));
        };
        while (p + 4 * kWidth + 1 <= n && !stepBits(pairs, p)) p += 4 * kWidth;
        for (; p + kWidth + 1 <= n; p += kWidth) {
            const unsigned hits = V::bits(pairs(p));
            if (hits) return p + static_cast<std::size_t>(__builtin_ctz(hits));
        }
        const std::size_t rest = scalar::findBytePair(s + p, n - p, a, b);
        return rest == n - p ? n : p + rest;
    }

    static std::size_t findLastByte(const char *s, std::size_t n, char c) {
        const Reg wanted = V::splat(c);
        std::size_t p = n;
        for (; p >= kWidth; p -= kWidth) {
            const unsigned hits = V::bits(V::eq(V::load(s + p - kWidth), wanted));
            if (hits) return p - kWidth + static_cast<std::size_t>(31 - __builtin_clz(hits));
        }
        const std::size_t rest = scalar::findLastByte(s, p, c);
        return rest == p ? n : rest;
    }

    // 1 for the bytes that may follow the '<' of a start or an end tag: '/',
    // ':', '_', the ASCII letters and every byte of 0x80 or above.
    static constexpr unsigned char kTagStart[256] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
        0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1,
        0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    // The bits of the 64 bytes at at, which look one byte past them, with
    // the tags of the '<' that '/' or an ASCII letter follows: most tags
    // begin so (a letter of either case: the lower case's range moved to the
    // bottom of the signed bytes, so that one compare finds it).
    static MarkupWord commonMarkupBits(const char *at) {
        const Reg open = V::splat('<');
        const Reg close = V::splat('>');
        const Reg quote = V::splat('"');
        const Reg apostrophe = V::splat('\'');
        const Reg slash = V::splat('/');
        const Reg lowerCase = V::splat(0x20);
        // Adding this takes 'a' to 'z' round to the lowest signed bytes.
        const Reg fromA = V::splat(static_cast<char>(0x80 - 'a'));
        const Reg behindZ = V::splat(static_cast<char>(-128 + 26));
        uint64_t opens = 0, closes = 0, quotes = 0, apostrophes = 0, tags = 0;
        for (std::size_t k = 0; k < 64; k += kWidth) {
            const Reg v = V::load(at + k);
            const Reg opening = V::eq(v, open);
            opens |= static_cast<uint64_t>(V::bits(opening)) << k;
            closes |= static_cast<uint64_t>(V::bits(V::eq(v, close))) << k;
            quotes |= static_cast<uint64_t>(V::bits(V::eq(v, quote))) << k;
            apostrophes |= static_cast<uint64_t>(V::bits(V::eq(v, apostrophe))) << k;
            const Reg next = V::load(at + k + 1);
            const Reg lower = V::either(next, lowerCase);
            const Reg common = V::either(V::eq(next, slash), V::greater(behindZ, V::plus(lower, fromA)));
            tags |= static_cast<uint64_t>(V::bits(V::both(opening, common))) << k;
        }
        return MarkupWord{opens, closes, quotes, apostrophes, tags};
    }

    static void tagEndBits(const char *s, std::size_t n, uint64_t *opens, uint64_t *ends) {
        const Reg open = V::splat('<');
        const Reg slash = V::splat('/');
        const Reg close = V::splat('>');
        std::size_t p = 0;
        // Each word looks one byte past its end, for the '>' of a "/>" at
        // its last position.
        for (; p + 65 <= n; p += 64) {
            uint64_t o = 0, e = 0;
            for (std::size_t k = 0; k < 64; k += kWidth) {
                const Reg v = V::load(s + p + k);
                o |= static_cast<uint64_t>(V::bits(V::eq(v, open))) << k;
                e |= static_cast<uint64_t>(V::bits(V::both(V::eq(v, slash), V::eq(V::load(s + p + k + 1), close)))) << k;
            }
            opens[p / 64] = o;
            ends[p / 64] = e;
        }
        if (p < n) scalar::tagEndBits(s + p, n - p, opens + p / 64, ends + p / 64);
    }

    static void maskBits(char *s, std::size_t n, const uint64_t *bits) {
        std::size_t p = 0;
        for (; p + 64 <= n; p += 64)
            if (const uint64_t word = bits[p / 64]) V::maskBytes(s + p, word);
        if (p < n) scalar::maskBits(s + p, n - p, bits + p / 64);
    }

    // Whether a comment and a section can still close: the end bound is the
    // same for every later opening, so once one finds no close none will.
    struct Openings {
        bool commentsClose = true;
        bool sectionsClose = true;
    };

    // First j >= from where c, c and '>' stand, j + 2 < n; n when none.
    static std::size_t findClose(const char *s, std::size_t from, std::size_t n, char c) {
        const Reg twin = V::splat(c);
        const Reg close = V::splat('>');
        std::size_t j = from;
        for (; j + kWidth + 2 <= n; j += kWidth) {
            const auto hits = V::bits(V::both(V::both(V::eq(V::load(s + j), twin), V::eq(V::load(s + j + 1), twin)),
                                              V::eq(V::load(s + j + 2), close)));
            if (hits) return j + static_cast<std::size_t>(__builtin_ctzll(hits));
        }
        for (; j + 2 < n; ++j)
            if (s[j] == c && s[j + 1] == c && s[j + 2] == '>') return j;
        return n;
    }

    // An opening at i (i + 7 < n): "<!--" up to the first "-->" that has a
    // byte behind it, or "<![CDATA[" up to the first "]]>", masked whole.
    static void maskOpening(char *s, std::size_t n, std::size_t i, Openings &openings) {
        if (s[i] != '<' || s[i + 1] != '!') return;
        std::size_t close;
        if (openings.commentsClose && s[i + 2] == '-' && s[i + 3] == '-') {
            close = findClose(s, i + 4, n, '-');
            openings.commentsClose = close + 3 < n;
            if (!openings.commentsClose) return;
        } else if (openings.sectionsClose && i + 9 <= n && s[i + 2] == '[' && s[i + 3] == 'C' && s[i + 4] == 'D' &&
                   s[i + 5] == 'A' && s[i + 6] == 'T' && s[i + 7] == 'A' && s[i + 8] == '[') {
            close = findClose(s, i + 9, n, ']');
            openings.sectionsClose = close < n;
            if (!openings.sectionsClose) return;
        } else {
            return;
        }
        maskRange(s, static_cast<int64_t>(i), static_cast<int64_t>(close + 3));
    }

    // 64 bytes a step. The openings whose '<' stands in the
    // step are masked first (found by their '!', rare), then the step's
    // quotes are paired by the parity of the quotes in front of each byte.
    // The bytes behind a step's last quote, when it opens, are masked at
    // once, as if its partner will come; the step's bytes as they were are
    // kept, so that where none comes (a last quote without a partner masks
    // nothing behind it) they go back.
    static void maskCommentsAndQuotes(char *s, std::size_t n) {
        const Reg quote = V::splat('"');
        const Reg bang = V::splat('!');
        Openings openings;
        bool inside = false;      // between quotes at the step's start
        int64_t pendingFrom = 0;  // while inside: the first byte not masked yet
        char kept[64];            // the last step that ended inside, before its quotes were masked
        int64_t keptFrom = 0;     // while inside: its byte behind the opening quote
        std::size_t p = 0;
        // The '!' behind an opening's '<' may stand one byte past the step.
        const std::size_t steps = n > 64 ? n - 64 : 0;
        for (; p < steps; p += 64) {
            auto any = V::eq(V::load(s + p + 1), bang);
            for (std::size_t k = kWidth; k < 64; k += kWidth)
                any = V::either(any, V::eq(V::load(s + p + 1 + k), bang));
            if (V::bits(any)) {
                uint64_t bangs = 0;
                for (std::size_t k = 0; k < 64; k += kWidth)
                    bangs |= static_cast<uint64_t>(V::bits(V::eq(V::load(s + p + 1 + k), bang))) << k;
                for (; bangs; bangs &= bangs - 1) {
                    const std::size_t i = p + static_cast<std::size_t>(__builtin_ctzll(bangs));
                    if (i + 7 < n) maskOpening(s, n, i, openings);
                }
            }
            Reg bytes[64 / kWidth];
            uint64_t quotes = 0;
            for (std::size_t k = 0; k < 64; k += kWidth) {
                bytes[k / kWidth] = V::load(s + p + k);
                quotes |= static_cast<uint64_t>(V::bits(V::eq(bytes[k / kWidth], quote))) << k;
            }
            if (!quotes) continue;
            const int64_t base = static_cast<int64_t>(p);
            const uint64_t state = V::prefixXor(quotes) ^ (inside ? ~uint64_t(0) : 0);
            if (inside && pendingFrom < base) maskRange(s, pendingFrom, base);
            const uint64_t masked = state & ~quotes;
            inside = (state >> 63) != 0;
            if (inside) {
                pendingFrom = base + 64;
                keptFrom = base + 64 - static_cast<int64_t>(static_cast<unsigned>(__builtin_clzll(quotes)));
                for (std::size_t k = 0; k < 64; k += kWidth) V::store(kept + k, bytes[k / kWidth]);
            }
            if (masked) V::maskBytes(s + p, masked);
        }
        // The last bytes one at a time: their openings first, then quotes.
        for (std::size_t i = p; i + 7 < n; ++i) maskOpening(s, n, i, openings);
        // Whether the bytes behind the last quote of a step were masked for a
        // partner that has not come yet.
        bool early = inside;
        for (std::size_t i = p; i < n; ++i) {
            if (s[i] != '"') continue;
            if (inside)
                maskRange(s, pendingFrom, static_cast<int64_t>(i));
            else
                pendingFrom = static_cast<int64_t>(i) + 1;
            inside = !inside;
            early = false;
        }
        if (early) {
            const std::size_t from = static_cast<std::size_t>(keptFrom);
            const std::size_t stepAt = static_cast<std::size_t>(pendingFrom) - 64;
            std::memcpy(s + from, kept + (from - stepAt), static_cast<std::size_t>(pendingFrom) - from);
        }
    }

    // Sets bit 7 of the word of type W at `at`.
    template <class W>
    static void maskWord(char *at) {
        W word;
        std::memcpy(&word, at, sizeof word);
        word |= static_cast<W>(0x8080808080808080ull);
        std::memcpy(at, &word, sizeof word);
    }

    // Sets bit 7 of the bytes [from, to): a register at a time, the last one
    // overlapping the ones before (setting a bit twice changes nothing); a
    // run shorter than a register, as most element texts are, in words.
    static void maskRange(char *s, int64_t from, int64_t to) {
        const int64_t length = to - from;
        char *const p = s + from;
        const int64_t width = static_cast<int64_t>(kWidth);
        if (length >= width) {
            const Reg high = V::splat(static_cast<char>(-128));
            for (int64_t i = 0; i + width <= length; i += width) V::store(p + i, V::either(V::load(p + i), high));
            V::store(p + length - width, V::either(V::load(p + length - width), high));
        } else if (length >= 8) {
            for (int64_t i = 0; i + 8 <= length; i += 8) maskWord<uint64_t>(p + i);
            maskWord<uint64_t>(p + length - 8);
        } else if (length > 0) {
            if (length & 4) maskWord<uint32_t>(p + (length & 3));
            if (length & 2) maskWord<uint16_t>(p + (length & 1));
            if (length & 1) *p = static_cast<char>(*p | 0x80);
        }
    }

    // One step of 64 bytes at p: the '>' and "</" of the step as bits. Each
    // "</" taken masks the bytes between the last '>' in front of it and
    // itself: in the step, the bits below it and above the step's last '>'
    // below it; a text that began in an earlier step has its front masked at
    // once. The "</" are taken left to right, none within 4 bytes behind one
    // taken: only where two stand that close (rare) are they taken one by one.
    static void maskElementTextStep(char *s, std::size_t p, scalar::ElementTextScan &scan) {
        const Reg close = V::splat('>');
        const Reg open = V::splat('<');
        const Reg slash = V::splat('/');
        uint64_t closes = 0, opens = 0;
        for (std::size_t k = 0; k < 64; k += kWidth) {
            const Reg v = V::load(s + p + k);
            closes |= static_cast<uint64_t>(V::bits(V::eq(v, close))) << k;
            opens |= static_cast<uint64_t>(V::bits(V::both(V::eq(v, open), V::eq(V::load(s + p + k + 1), slash))))
                     << k;
        }
        const int64_t base = static_cast<int64_t>(p);
        if (opens) {
            // A "</" taken at the end of the step before hides the first
            // bytes of this one (at most 4).
            if (scan.nextOpen > base) opens &= ~((uint64_t(1) << (scan.nextOpen - base)) - 1);
            if ((opens & (opens - 1)) && (opens & ((opens << 2) | (opens << 3) | (opens << 4)))) {
                uint64_t taken = 0;
                for (uint64_t rest = opens; rest;) {
                    const uint64_t first = rest & (0 - rest);
                    taken |= first;
                    rest &= ~(first * 0x1F);
                }
                opens = taken;
            }
        }
        if (opens) {
            uint64_t masked = 0;
            for (uint64_t rest = opens; rest; rest &= rest - 1) {
                const uint64_t below = (rest & (0 - rest)) - 1;
                const uint64_t closesBelow = closes & below;
                if (closesBelow) {
                    masked |= below ^ (~uint64_t(0) >> __builtin_clzll(closesBelow));
                } else if (scan.lastClose >= 0) {
                    masked |= below;
                    const int64_t from = scan.lastClose + 1 > scan.maskedTo ? scan.lastClose + 1 : scan.maskedTo;
                    if (from < base) maskRange(s, from, base);
                    scan.maskedTo = base;
                }
            }
            const int64_t last = base + 63 - __builtin_clzll(opens);
            scan.maskedTo = last;
            scan.nextOpen = last + 5;
            if (masked) V::maskBytes(s + p, masked);
        }
        if (closes) scan.lastClose = base + 63 - __builtin_clzll(closes);
    }

    // The same step with the bits in reverse order (bit k for byte 63 - k),
    // where the register type reverses its bytes cheaply: then a carry runs
    // from each "</" down the text to the '>' or "</" in front of it, so the
    // step's texts are found by one addition, not one "</" at a time. False,
    // with nothing done, for the steps the loop takes: two "</" within 4
    // bytes, or a first "</" with no '>' seen yet.
    static bool maskElementTextStepReversed(char *s, std::size_t p, scalar::ElementTextScan &scan) {
        const Reg close = V::splat('>');
        const Reg open = V::splat('<');
        const Reg slash = V::splat('/');
        // The bytes of each group of 8 reversed, then the groups by
        // reversing the word's bytes.
        uint64_t closes = 0, opens = 0;
        for (std::size_t k = 0; k < 64; k += kWidth) {
            const Reg v = V::load(s + p + k);
            closes |= static_cast<uint64_t>(V::bits(V::reverseEights(V::eq(v, close)))) << k;
            const Reg opening = V::both(V::eq(v, open), V::eq(V::load(s + p + k + 1), slash));
            opens |= static_cast<uint64_t>(V::bits(V::reverseEights(opening))) << k;
        }
        closes = __builtin_bswap64(closes);
        opens = __builtin_bswap64(opens);
        const int64_t base = static_cast<int64_t>(p);
        // A "</" taken at the end of the step before hides the first bytes
        // of this one (at most 4): the top bits here.
        if (scan.nextOpen > base) opens &= ~uint64_t(0) >> (scan.nextOpen - base);
        if (opens) {
            // Two "</" 2 to 4 bytes apart, in either order, share a bit of
            // opens and of its copies shifted by 2, 3 and 4: a carry of the
            // product can only come from such a pair.
            if (opens & (opens * 28)) return false;
            // The step's first marker is a "</" when its bit is the highest.
            const bool front = opens > closes;
            if (front && scan.lastClose < 0) return false;
            // The bytes between markers, and a carry from the byte in front
            // of each "</" (bit above it) up to the marker in front of that:
            // the runs it crossed are the texts. A "</" it reaches stands in
            // the text of the one behind it and is masked too.
            const uint64_t between = ~(closes | opens);
            const uint64_t sum = between + ((opens << 1) & between);
            // The runs crossed lie clear in sum, the "</" reached set; every
            // other bit of between stays set, no other "</" is: the bits
            // where sum differs from between, '>' counted in both.
            const uint64_t masked = ~(opens ^ (sum | closes));
            if (front) {
                const int64_t from = scan.lastClose + 1 > scan.maskedTo ? scan.lastClose + 1 : scan.maskedTo;
                if (from < base) maskRange(s, from, base);
            }
            const int64_t last = base + 63 - static_cast<int64_t>(static_cast<unsigned>(__builtin_ctzll(opens)));
            scan.maskedTo = last;
            scan.nextOpen = last + 5;
            if (masked) V::maskBytesReversed(s + p, masked);
        }
        if (closes) scan.lastClose = base + 63 - static_cast<int64_t>(static_cast<unsigned>(__builtin_ctzll(closes)));
        return true;
    }

    static void maskElementText(char *s, std::size_t n) {
        scalar::ElementTextScan scan;
        std::size_t p = 0;
        // Steps whose every position lies below n - 4, with the byte behind
        // the step readable for the '/' of a "</" at its last position.
        const std::size_t steps = n > 64 + 4 ? n - (64 + 4) : 0;
        for (; p < steps; p += 64) {
            if constexpr (V::kReversesCheaply)
                if (maskElementTextStepReversed(s, p, scan)) continue;
            maskElementTextStep(s, p, scan);
        }
        // A copy for the call, so that the scan above can live in registers.
        scalar::ElementTextScan rest = scan;
        scalar::maskElementTextFrom(s, p, n, rest);
    }

    // The searches over whole texts go four registers a step up to the step
    // that holds a hit: the top bits of mark(at) for the step's registers,
    // or-ed.
    template <class Mark>
    static unsigned stepBits(const Mark &mark, std::size_t p) {
        return V::bits(
            V::either(V::either(mark(p), mark(p + kWidth)), V::either(mark(p + 2 * kWidth), mark(p + 3 * kWidth))));
    }

    static std::size_t findHighByte(const char *s, std::size_t n) {
        const auto bytes = [&](std::size_t at) { return V::load(s + at); };
        std::size_t p = 0;
        while (p + 4 * kWidth <= n && !stepBits(bytes, p)) p += 4 * kWidth;
        for (; p + kWidth <= n; p += kWidth)
            if (const unsigned hits = V::bits(V::load(s + p))) return p + static_cast<std::size_t>(__builtin_ctz(hits));
        return p + scalar::findHighByte(s + p, n - p);
    }

    // First p in [0, n) where s[p] is NUL or CR; n when there is none.
    static std::size_t findNulOrCr(const char *s, std::size_t n) {
        const Reg nul = V::splat('\0');
        const Reg cr = V::splat('\r');
        const auto hits = [&](std::size_t at) {
            const Reg v = V::load(s + at);
            return V::either(V::eq(v, nul), V::eq(v, cr));
        };
        std::size_t p = 0;
        while (p + 4 * kWidth <= n && !stepBits(hits, p)) p += 4 * kWidth;
        for (; p + kWidth <= n; p += kWidth)
            if (const unsigned found = V::bits(hits(p))) return p + static_cast<std::size_t>(__builtin_ctz(found));
        for (; p < n; ++p)
            if (s[p] == '\0' || s[p] == '\r') return p;
        return n;
    }

    // One pass for both while neither is found (as in most files); from the
    // step that holds the first of them on, each by its own search.
    static FileBytesSeen scanFileBytes(const char *s, std::size_t n) {
        const Reg nul = V::splat('\0');
        const Reg cr = V::splat('\r');
        // Bit 7 of a byte of the result is set where the byte has it, is NUL or is CR.
        const auto marked = [&](std::size_t at) {
            const Reg v = V::load(s + at);
            return V::either(v, V::either(V::eq(v, nul), V::eq(v, cr)));
        };
        std::size_t p = 0;
        while (p + 4 * kWidth <= n && !stepBits(marked, p)) p += 4 * kWidth;
        return {p + findNulOrCr(s + p, n - p), p + findHighByte(s + p, n - p)};
    }

    static void copyClearingHighBits(char *out, const char *in, std::size_t n) {
        const Reg low = V::splat(0x7F);
        std::size_t p = 0;
        for (; p + 4 * kWidth <= n; p += 4 * kWidth)
            for (std::size_t k = 0; k < 4 * kWidth; k += kWidth)
                V::store(out + p + k, V::both(V::load(in + p + k), low));
        for (; p + kWidth <= n; p += kWidth) V::store(out + p, V::both(V::load(in + p), low));
        // The last bytes as one register ending at n, where the copy is that long.
        if (p < n && n >= kWidth) {
            V::store(out + n - kWidth, V::both(V::load(in + n - kWidth), low));
            return;
        }
        scalar::copyClearingHighBits(out + p, in + p, n - p);
    }

    // A register at a time, in place: a block without a CR that an LF
    // follows is stored whole where the text has got to, one with such CRs
    // as the runs between them. The stores reach up to a register behind
    // the block, so the next block is read before they are made, and the
    // block after that is first read by the next step; the runs are read
    // from a copy of the two blocks.
    static std::size_t dropCrBeforeLf(char *s, std::size_t n, bool *loneCr) {
        const Reg cr = V::splat('\r');
        const Reg lf = V::splat('\n');
        std::size_t p = 0, to = 0;
        bool lone = false;
        if (n >= 2 * kWidth) {
            char both[2 * kWidth];
            Reg block = V::load(s);
            for (; p + 2 * kWidth <= n; p += kWidth) {
                const Reg next = V::load(s + p + kWidth);
                const unsigned crs = V::bits(V::eq(block, cr));
                unsigned drops = 0;
                if (crs) {
                    V::store(both, block);
                    V::store(both + kWidth, next);
                    drops = crs & V::bits(V::eq(V::load(both + 1), lf));
                    lone = lone || crs != drops;
                }
                if (!drops) {
                    V::store(s + to, block);
                    to += kWidth;
                } else {
                    std::size_t from = 0;
                    for (; drops; drops &= drops - 1) {
                        const std::size_t at = static_cast<std::size_t>(__builtin_ctz(drops));
                        V::store(s + to, V::load(both + from));
                        to += at - from;
                        from = at + 1;
                    }
                    V::store(s + to, V::load(both + from));
                    to += kWidth - from;
                }
                block = next;
            }
            // The stores may have reached the block at p: its bytes go back.
            V::store(s + p, block);
        }
        for (; p < n; ++p) {
            if (s[p] == '\r') {
                if (p + 1 < n && s[p + 1] == '\n') continue;
                lone = true;
            }
            s[to++] = s[p];
        }
        *loneCr = lone;
        return to;
    }

    // A register at a time: a block without LF stored whole, one with LFs as
    // the runs in front of each, a CR between them.
    static std::size_t addCrBeforeLf(const char *in, std::size_t n, char *out) {
        const Reg lf = V::splat('\n');
        std::size_t p = 0, to = 0;
        for (; p + kWidth <= n; p += kWidth) {
            const Reg block = V::load(in + p);
            unsigned lfs = V::bits(V::eq(block, lf));
            if (!lfs) {
                V::store(out + to, block);
                to += kWidth;
                continue;
            }
            // Runs are read from a copy, so that none reads behind the text.
            char copy[2 * kWidth];
            V::store(copy, block);
            V::store(copy + kWidth, block);
            std::size_t from = 0;
            for (; lfs; lfs &= lfs - 1) {
                const std::size_t at = static_cast<std::size_t>(__builtin_ctz(lfs));
                V::store(out + to, V::load(copy + from));
                to += at - from;
                out[to++] = '\r';
                from = at;
            }
            V::store(out + to, V::load(copy + from));
            to += kWidth - from;
        }
        for (; p < n; ++p) {
            if (in[p] == '\n') out[to++] = '\r';
            out[to++] = in[p];
        }
        return to;
    }

    static KernelForm form(const char *name) {
        return {name,         findTagCandidate, findBytePair,         findLastByte,   maskElementText,
                tagEndBits,   maskBits,         maskCommentsAndQuotes, findHighByte,  scanFileBytes,
                copyClearingHighBits, dropCrBeforeLf, addCrBeforeLf, maskTags};
    }

    // The bits below bit `count` of a word (count up to 64).
    static uint64_t bitsBelow(unsigned count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

    // A word of 64 bytes a step, from the bits of its markup bytes: the
    // quotes of one kind, paired by their parity, give the values; the '<'
    // and '>' outside them, taking turns, give the tags. That holds up to
    // the first byte where the reading breaks down (the cut): a quote of the
    // other kind, a quote in text, a '<' in a tag, a '>' in text, or a '<' in
    // text that opens no tag. The bytes in front of the cut are taken by
    // their bits, the byte at the cut by itself, and the step goes on behind
    // it. A value is masked once its close is found: the bytes of a chunk of
    // words together, once the walk leaves it, those of a value that began
    // in an earlier word at its close. A construct masks only bytes behind
    // where the walk goes on, so the bits of the bytes ahead stay true.
    static void maskTags(char *s, std::size_t n, TakeConstruct take, void *context) {
        constexpr std::size_t kChunkWords = 64;
        // The bits of the chunk's words, one kind to an array; the bytes to mask.
        uint64_t opensOf[kChunkWords], closesOf[kChunkWords], quotesOf[kChunkWords], singlesOf[kChunkWords],
            tagsOf[kChunkWords], masks[kChunkWords];
        // The state a step starts in, as words of all ones or none: in a
        // value (which is in a tag), in a tag.
        uint64_t valueCarry = 0, tagCarry = 0;
        bool apostrophes = false;  // the kind of quote the values are read by
        std::size_t quoteAt = 0;   // the opening quote of the value in
        for (std::size_t p = 0; p < n;) {
            const std::size_t first = p & ~std::size_t(63);
            const std::size_t end = n - first < 64 * kChunkWords ? n : first + 64 * kChunkWords;
            const std::size_t count = (end - first + 63) / 64;
            std::size_t w = 0;
            // Each word looks one byte past its end, at what follows a '<'
            // at its last position.
            for (; w < count && first + 64 * w + 65 <= n; ++w) {
                // The other '<' in text are taken at the cut.
                const MarkupWord word = commonMarkupBits(s + first + 64 * w);
                opensOf[w] = word.opens;
                closesOf[w] = word.closes;
                quotesOf[w] = word.quotes;
                singlesOf[w] = word.apostrophes;
                tagsOf[w] = word.tags;
            }
            if (w < count) {
                // The last bytes: the byte behind the text reads as NUL.
                MarkupWord last;
                scalar::markupBits(s + first + 64 * w, n - first - 64 * w, &last);
                opensOf[w] = last.opens;
                closesOf[w] = last.closes;
                quotesOf[w] = last.quotes;
                singlesOf[w] = last.apostrophes;
                tagsOf[w] = last.tags;
            }
            for (std::size_t k = 0; k < count; ++k) masks[k] = 0;
            // Where the comment at at ends, "<!--" through the first "-->"
            // behind it, found by the bits of the chunk's '>'; 0 where they
            // do not hold its close.
            const auto commentEnd = [&](std::size_t at) -> std::size_t {
                if (at + 3 >= n || s[at + 2] != '-' || s[at + 3] != '-') return 0;
                for (std::size_t from = at + 6; from < end;) {
                    const std::size_t word = (from - first) / 64;
                    for (uint64_t bits = closesOf[word] & (~uint64_t(0) << ((from - first) % 64)); bits;
                         bits &= bits - 1) {
                        const std::size_t mark = first + 64 * word + static_cast<std::size_t>(__builtin_ctzll(bits));
                        if (s[mark - 1] == '-' && s[mark - 2] == '-') return mark + 1;
                    }
                    from = first + 64 * (word + 1);
                }
                return 0;
            };
            while (p < end) {
                const std::size_t base = p & ~std::size_t(63);
                const std::size_t word = (base - first) / 64;
                uint64_t masked = 0;
                for (unsigned from = static_cast<unsigned>(p - base);;) {
                    const uint64_t ahead = ~uint64_t(0) << from;
                    if (!valueCarry) {
                        // The kind whose lowest bit comes first (minus one, a
                        // kind without bits reads as the largest); most texts
                        // hold few single quotes.
                        const uint64_t a = singlesOf[word] & ahead;
                        apostrophes = false;
                        if (a) {
                            const uint64_t q = quotesOf[word] & ahead;
                            apostrophes = (a & (~a + 1)) - 1 < (q & (~q + 1)) - 1;
                        }
                    }
                    const uint64_t kind = (apostrophes ? singlesOf[word] : quotesOf[word]) & ahead;
                    const uint64_t other = (apostrophes ? quotesOf[word] : singlesOf[word]) & ahead;
                    // Below the step's first byte, each reads as the state the
                    // step starts in.
                    const uint64_t value = V::prefixXor(kind) ^ valueCarry;
                    const uint64_t opens = opensOf[word] & ahead & ~value;
                    const uint64_t closes = closesOf[word] & ahead & ~value;
                    // Where '<' and '>' take turns, the tags run from each '<'
                    // up to the next '>': the difference of their bits (a
                    // borrow runs on to the word's end from a tag left open),
                    // in a tag one less, the complement of the text's. In
                    // front of the first byte where they do not take turns,
                    // the bits are exact all the same.
                    const uint64_t tag = closes - opens + tagCarry;
                    const uint64_t broken = (opens & ~(tag & tagsOf[word])) | (closes & tag) | (kind & ~tag) | other;
                    // The bytes in front of the cut, by their bits, given the
                    // state in front of the cut (as words of all ones or
                    // none): the values they close are masked.
                    const auto walk = [&](uint64_t walked, uint64_t valueBefore, uint64_t tagBefore) {
                        const uint64_t closing = kind & walked;
                        uint64_t taken = value & ~kind & walked;
                        // A value that began in an earlier step and closes in this one.
                        if (valueCarry && closing)
                            maskRange(s, static_cast<int64_t>(quoteAt + 1), static_cast<int64_t>(base + from));
                        if (valueBefore) {
                            // The value open at the cut waits for its close.
                            if (closing) {
                                const unsigned last = 63u - static_cast<unsigned>(__builtin_clzll(closing));
                                quoteAt = base + last;
                                taken &= bitsBelow(last);
                            } else {
                                taken = 0;
                            }
                        }
                        masked |= taken;
                        valueCarry = valueBefore;
                        tagCarry = valueBefore | tagBefore;
                    };
                    const auto sign = [](uint64_t bits) { return 0 - (bits >> 63); };
                    if (!broken) {
                        // Most steps take the rest of the word whole.
                        walk(ahead, sign(value), sign(tag));
                        p = base + 64;
                        break;
                    }
                    const unsigned cut = static_cast<unsigned>(__builtin_ctzll(broken));
                    walk(bitsBelow(cut) & ahead, cut ? sign(value << (64 - cut)) : valueCarry,
                         cut ? sign(tag << (64 - cut)) : tagCarry);
                    from = cut + 1;
                    const char b = s[base + cut];
                    if (valueCarry) {
                        // A quote of the other kind: a value byte.
                    } else if (tagCarry) {
                        // A '<' in a tag is no markup; a quote of the other
                        // kind opens a value.
                        if (b != '<') {
                            valueCarry = ~uint64_t(0);
                            apostrophes = b == '\'';
                            quoteAt = base + cut;
                        }
                    } else if (b == '>') {
                        masked |= uint64_t(1) << cut;
                    } else if (b == '<') {
                        const unsigned char next = base + cut + 1 < n ? static_cast<unsigned char>(s[base + cut + 1]) : 0;
                        if (next == '!' || next == '?') {
                            const std::size_t behind = next == '!' ? commentEnd(base + cut) : 0;
                            if (behind)
                                maskRange(s, static_cast<int64_t>(base + cut), static_cast<int64_t>(behind));
                            p = behind ? behind : take(context, base + cut);
                            if (p >= base + 64) break;
                            from = static_cast<unsigned>(p - base);
                        } else if (kTagStart[next]) {
                            // A tag whose name begins with a rarer byte.
                            tagCarry = ~uint64_t(0);
                        } else {
                            // A '<' that begins nothing is text.
                            masked |= uint64_t(1) << cut;
                        }
                    }
                    // Else a quote in text, which pairs with nothing.
                    if (from == 64) {
                        p = base + 64;
                        break;
                    }
                }
                masks[word] = masked;
            }
            maskBits(s + first, end - first, masks);
        }
    }
};

}  // namespace ZQB_VECTOR_ISA
}  // namespace zqb
