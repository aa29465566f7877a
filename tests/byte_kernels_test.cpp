// The vector kernels against their scalar reference: every marker at every
// position of a vector, at every alignment, in long runs and at the end of the
// text; and the searches over the document text with the gap at every
// position around a marker.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "frame/byte_kernels.h"
#include "frame/state.h"
#include "frame/text_scan.h"
#include "oracle/mask_oracle.h"
#include "oracle/xml_markup_oracle.h"
#include "support/fixture.h"

namespace {

// Bytes that make or nearly make a candidate for the name's first byte 'g',
// and a masked one that must never count.
const std::vector<std::string> kMarkers = {"<g", "</g", "<", "</", "/g", "<x", "</x", "<<g", "<//g", "\xBCg", "<\xAFg",
                                           "\"", "\"\"", "\"g\"", "\xA2", "\"<\"/>\"", ">", "></", "</</", ">x</g>",
                                           "\xBE</", "'", "x'\xA7>", "/>", "//>", "\xAF>", "/\xBE", "<a/>",
                                           "\x1F", "!", "\xA0", "\t\n", "<!--", "-->", "<!--\"-->", "<![CDATA[",
                                           "]]>", "<![CDATA[\"]]>", "<!---->", "<A", "<Z", "<@", "<[", "<`", "<{",
                                           "<:", "<_", "<\x7F", "<\x80", "<?", "<!", "<1"};

std::vector<zqb::KernelForm> forms() {
    const zqb::KernelForm *all = nullptr;
    const std::size_t count = zqb::kernelForms(all);
    return std::vector<zqb::KernelForm>(all, all + count);
}

// The tag walk of form and of the reference on the same bytes mask the same.
bool tagWalksAgree(const zqb::KernelForm &form, const zqb::KernelForm &reference, const std::vector<char> &bytes) {
    std::vector<char> walked = bytes, expected = bytes;
    form.maskTags(walked.data(), walked.size(), oracle::takeUpToClose, &walked);
    reference.maskTags(expected.data(), expected.size(), oracle::takeUpToClose, &expected);
    return walked == expected;
}

// Each form's results on bytes[from, from + n) equal the scalar reference's,
// for every kernel: the tag candidates of c, the pairs "</", "/>" and c
// followed by '>', the last c, '<' and '>'.
::testing::AssertionResult formsAgree(const std::string &bytes, std::size_t from, std::size_t n, char c) {
    const zqb::KernelForm reference = forms()[0];
    // A copy of exactly n bytes: a form that reads past its end is caught by
    // the sanitizer.
    const std::vector<char> exact(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
    const char *s = exact.data();
    const char pairs[][2] = {{'<', '/'}, {'/', '>'}, {c, '>'}};
    for (const zqb::KernelForm &form : forms()) {
        const auto fail = [&](const char *kernel, std::size_t got, std::size_t want) {
            return ::testing::AssertionFailure() << form.name << " " << kernel << " gives " << got << ", scalar "
                                                 << want << " (from " << from << ", " << n << " bytes)";
        };
        std::size_t got, want;
        if ((got = form.tagCandidate(s, n, c)) != (want = reference.tagCandidate(s, n, c)))
            return fail("tag candidate", got, want);
        for (const auto &pair : pairs)
            if ((got = form.bytePair(s, n, pair[0], pair[1])) != (want = reference.bytePair(s, n, pair[0], pair[1])))
                return fail("byte pair", got, want);
        for (const char last : {c, '<', '>'})
            if ((got = form.lastByte(s, n, last)) != (want = reference.lastByte(s, n, last)))
                return fail("last byte", got, want);
        std::vector<uint64_t> tagBits[2], wantTagBits[2];
        for (int k = 0; k < 2; ++k) {
            tagBits[k].assign((n + 63) / 64, ~uint64_t(0));
            wantTagBits[k].assign((n + 63) / 64, 0);
        }
        form.tagEndBits(s, n, tagBits[0].data(), tagBits[1].data());
        reference.tagEndBits(s, n, wantTagBits[0].data(), wantTagBits[1].data());
        for (int k = 0; k < 2; ++k)
            for (std::size_t w = 0; w < tagBits[k].size(); ++w)
                if (tagBits[k][w] != wantTagBits[k][w]) return fail(k == 0 ? "open bits, word" : "tag end bits, word", w, w);
        // Bits to mask from the bytes themselves: each odd byte, then every
        // byte of each word that holds a markup byte; last, alone, one byte
        // in two words of three, at a place that moves across the word.
        std::vector<uint64_t> masks((n + 63) / 64, 0);
        std::vector<zqb::MarkupWord> bits((n + 63) / 64);
        zqb::scalar::markupBits(s, n, bits.data());
        for (int pattern = 0; pattern < 3; ++pattern) {
            if (pattern == 2) masks.assign(masks.size(), 0);
            for (std::size_t i = 0; i < n; ++i) {
                const bool set = pattern == 0   ? (s[i] & 1) != 0
                                 : pattern == 1 ? (bits[i / 64].opens | bits[i / 64].quotes) != 0
                                                : i / 64 % 3 != 0 && i % 64 == (i / 64 + from) * 37 % 64;
                if (set) masks[i / 64] |= uint64_t(1) << (i % 64);
            }
            std::vector<char> masked = exact, expected = exact;
            form.maskBits(masked.data(), n, masks.data());
            reference.maskBits(expected.data(), n, masks.data());
            if (masked != expected) return fail("mask bits, pattern", pattern, pattern);
        }
        for (const auto pass : {&zqb::KernelForm::maskElementText, &zqb::KernelForm::maskCommentsAndQuotes}) {
            std::vector<char> masked = exact, expected = exact;
            (form.*pass)(masked.data(), n);
            (reference.*pass)(expected.data(), n);
            for (std::size_t i = 0; i < n; ++i)
                if (masked[i] != expected[i])
                    return ::testing::AssertionFailure() << form.name << " masks byte " << i << " otherwise (from "
                                                         << from << ", " << n << " bytes)";
        }
        if (!tagWalksAgree(form, reference, exact)) return fail("tag walk, from", from, from);
    }
    return ::testing::AssertionSuccess();
}

TEST(ByteKernelsTest, ScalarReferencesFindWhatTheyName) {
    const struct {
        const char *text;
        std::size_t want;
    } cases[] = {
        {"", 0},          {"<", 1},         {"<g", 0},          {"</g", 0},     {"</", 2},
        {"ab<x</g>", 4},  {"<\xE7g", 3},    {"x/g<g", 3},       {"<<g", 1},     {"<//g", 4},
        {"text <gx", 5},  {"</x <g", 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zqb::scalar::findTagCandidate(c.text, std::strlen(c.text), 'g'), c.want) << c.text;
    const struct {
        const char *text;
        const char *quoted;  // '#' for a byte the quote pass masks
    } quoted[] = {{"a\"bc\"d", "a\"##\"d"}, {"\"\"x", "\"\"x"}, {"\"a\"b\"c", "\"#\"b\"c"}, {"x\"", "x\""},
                  {"\"a\xA2" "b\"", "\"###\""}, {"\"a\"\"b\"", "\"#\"\"#\""}};
    for (const auto &q : quoted) {
        std::string t = q.text;
        zqb::scalar::maskQuoted(&t[0], t.size());
        for (char &b : t)
            if (static_cast<unsigned char>(b) >= 0x80) b = '#';
        EXPECT_EQ(t, q.quoted) << q.text;
    }
    const struct {
        const char *text;
        std::size_t pair, last;  // of "/>", of '>'
    } others[] = {{"", 0, 0}, {"/", 1, 1}, {">", 1, 0}, {"/>", 0, 1}, {"a//>x>", 2, 5}, {"/\xBE/>", 2, 3}};
    for (const auto &o : others) {
        const std::size_t n = std::strlen(o.text);
        EXPECT_EQ(zqb::scalar::findBytePair(o.text, n, '/', '>'), o.pair) << o.text;
        EXPECT_EQ(zqb::scalar::findLastByte(o.text, n, '>'), o.last) << o.text;
    }
    const struct {
        const char *text;
        uint64_t opens, closes, quotes, apostrophes, tags;
    } markup[] = {{"", 0, 0, 0, 0, 0},          {"ab", 0, 0, 0, 0, 0},   {"a>\"", 0, 2, 4, 0, 0},
                  {"<b'\"", 1, 0, 8, 4, 1},     {"\xBC\xBE\xA2\xA7x", 0, 0, 0, 0, 0},   {"x y=\"", 0, 0, 16, 0, 0},
                  {"<a x='\"'>", 1, 256, 64, 160, 1},
                  // A '<' opens a tag before '/', ':', '_', a letter or a
                  // byte of 0x80 or above, and before nothing at the end.
                  {"<</<:<_<Z<z<\x80<\xFF<", 0xAAAB, 0, 0, 0, 0x2AAA},
                  {"<@<[<`<{<1<!<?<\x7F<-<", 0x55555, 0, 0, 0, 0}};
    for (const auto &m : markup) {
        zqb::MarkupWord bits{~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)};
        zqb::scalar::markupBits(m.text, std::strlen(m.text), &bits);
        if (!*m.text) bits = zqb::MarkupWord{0, 0, 0, 0, 0};
        EXPECT_EQ(bits.opens, m.opens) << m.text;
        EXPECT_EQ(bits.closes, m.closes) << m.text;
        EXPECT_EQ(bits.quotes, m.quotes) << m.text;
        EXPECT_EQ(bits.apostrophes, m.apostrophes) << m.text;
        EXPECT_EQ(bits.tags, m.tags) << m.text;
    }
    const struct {
        const char *text;
        const char *walked;  // '#' for a byte the tag walk or the construct masks
    } walks[] = {
        {"", ""},
        {"a>b", "a#b"},
        {"<a x=\"1>2\" y='3\"4'>t>\"u\"", "<a x=\"###\" y='###'>t#\"u\""},
        {"<a x=\"12", "<a x=\"12"},
        {"<a <b x='1'>", "<a <b x='#'>"},
        {"< a<1<@<", "# a#1#@#"},
        {"<:a><_b><\xC3\xA9><\x7F>", "<:a><_b><\xC3\xA9>#\x7F#"},
        {"a>\"<!-- ' -->>'", "a#\"###########'"},
        {"<a x='<?'><?p'?>'>", "<a x='##'>######'#"},
        {"</a></b x=\">\">", "</a></b x=\"#\">"},
        {"<?a'<!", "<?a'<!"},
        {"x<!>y>", "x###y#"},
        {"<!-->-->>", "#########"},
        {"<!--->'", "<!---#'"},
        {"<!-- -> --><a b='>'>", "###########<a b='#'>"},
    };
    for (const auto &w : walks) {
        std::vector<char> t(w.text, w.text + std::strlen(w.text));
        zqb::scalar::maskTags(t.data(), t.size(), oracle::takeUpToClose, &t);
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] != w.text[i]) t[i] = t[i] == static_cast<char>(w.text[i] | 0x80) ? '#' : '?';
        EXPECT_EQ(std::string(t.begin(), t.end()), w.walked) << w.text;
    }
    {
        // The reference masks exactly the bytes its bits name.
        std::string bytes(70, 'a');
        const uint64_t bits[2] = {0x8000000000000001ull, 0x22};
        zqb::scalar::maskBits(&bytes[0], 69, bits);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char>(bytes[i]), i == 0 || i == 63 || i == 65 ? 0xE1 : 0x61) << i;
    }
    const struct {
        const char *text;
        uint64_t opens, ends;  // of '<', of "/>"
    } tagEnds[] = {{"", 0, 0},       {"/", 0, 0},      {"/>", 0, 1},         {"</>", 1, 2},
                   {"<a b/>", 1, 16}, {"//>\x1F", 0, 2}, {"\xAF>/\xBE<", 16, 0}, {"\xBC/\xBE", 0, 0}};
    for (const auto &t : tagEnds) {
        uint64_t opens = ~uint64_t(0), ends = ~uint64_t(0);
        zqb::scalar::tagEndBits(t.text, std::strlen(t.text), &opens, &ends);
        if (!*t.text) opens = ends = 0;
        EXPECT_EQ(opens, t.opens) << t.text;
        EXPECT_EQ(ends, t.ends) << t.text;
    }
    // A "/>" across the 64th byte: the '/' in the first word, alone.
    const std::string across = std::string(63, 'a') + "/>";
    uint64_t acrossBits[2][2];
    zqb::scalar::tagEndBits(across.data(), across.size(), acrossBits[0], acrossBits[1]);
    EXPECT_EQ(acrossBits[1][0], uint64_t(1) << 63);
    EXPECT_EQ(acrossBits[1][1], 0u);
    // The second word of 65 bytes holds the last byte's bit alone.
    const std::string long65 = std::string(64, 'a') + "<";
    zqb::MarkupWord words[2];
    for (zqb::MarkupWord &w : words) w = {~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)};
    zqb::scalar::markupBits(long65.data(), long65.size(), words);
    EXPECT_EQ(words[0].opens | words[0].closes | words[0].quotes | words[0].apostrophes, 0u);
    EXPECT_EQ(words[1].opens, 1u);
    EXPECT_EQ(words[1].closes | words[1].quotes | words[1].apostrophes | words[1].tags, 0u);
    // A '<' at the 64th byte looks at the 65th for its tag bit.
    const std::string tagAcross = std::string(63, 'a') + "<b";
    zqb::scalar::markupBits(tagAcross.data(), tagAcross.size(), words);
    EXPECT_EQ(words[0].tags, uint64_t(1) << 63);
    EXPECT_EQ(words[1].tags, 0u);
#if defined(__x86_64__) || defined(_M_X64)
    // SSE2 is part of x86-64: its form is always there to compare, the
    // AVX2 one wherever the CPU has it, and the AVX-512 one above that.
    __builtin_cpu_init();
    std::vector<std::string> expected = {"scalar", "sse2"};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul")) {
        expected.push_back("avx2");
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) expected.push_back("avx512");
    }
    std::vector<std::string> names;
    for (const zqb::KernelForm &form : forms()) names.push_back(form.name);
    EXPECT_EQ(names, expected);
#endif
}

// A '<' before each byte value, about a vector's and a word's end and at the
// text's end: each form's tag bits (the range tests of the letters) equal
// the reference's.
TEST(ByteKernelsTest, TagBitsBeforeEveryByte) {
    for (int b = 0; b < 256; ++b) {
        for (std::size_t at = 26; at < 72; ++at) {
            std::string bytes(140, 'x');
            bytes[at] = '<';
            bytes[at + 1] = static_cast<char>(b);
            bytes[at + 66] = '<';
            bytes[at + 67] = static_cast<char>(b);
            ASSERT_TRUE(formsAgree(bytes, 0, bytes.size(), 'g')) << "byte " << b << " at " << at;
            ASSERT_TRUE(formsAgree(bytes, 0, at + 2, 'g')) << "byte " << b << " ending at " << at + 2;
        }
    }
}

TEST(ByteKernelsTest, EveryFormAgreesWithEveryMarkerAtEveryPosition) {
    // Lengths across two AVX2 blocks and their tails; fillers plain and masked.
    for (const char filler : {'a', '\xE1', ' '}) {
        for (std::size_t length = 0; length <= 80; ++length) {
            for (const std::string &marker : kMarkers) {
                for (std::size_t at = 0; at < length; ++at) {
                    std::string bytes(length, filler);
                    bytes.replace(at, std::min(marker.size(), length - at), marker, 0, std::min(marker.size(), length - at));
                    ASSERT_TRUE(formsAgree(bytes, 0, length, 'g')) << "marker " << marker << " at " << at;
                    // A second, later marker: the first must win.
                    if (at + 20 < length) {
                        bytes.replace(at + 20, 2, "<g", 0, std::min<std::size_t>(2, length - at - 20));
                        ASSERT_TRUE(formsAgree(bytes, 0, length, 'g')) << "two markers, first " << marker << " at " << at;
                    }
                }
            }
        }
    }
}

// The tag-candidate search takes two blocks a round, then one, then bytes:
// every form against the scalar reference with the marker at every position
// of texts up to past two AVX2 rounds, a decoy in front of it, the search
// started at every offset of the first block.
TEST(ByteKernelsTest, TagCandidatesAcrossRoundsBlocksAndTails) {
    const zqb::KernelForm reference = forms()[0];
    for (const char *marker : {"<g", "</g", "<x", "</x", "<\xE7", "/g"}) {
        for (std::size_t length = 0; length <= 200; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::string bytes(length, 'a');
                bytes.replace(at, std::min(std::strlen(marker), length - at), marker, std::min(std::strlen(marker), length - at));
                // A decoy: a candidate for another first byte.
                if (at >= 40) bytes.replace(at - 40, 3, "</h");
                for (const std::size_t from : {std::size_t(0), std::size_t(1), std::size_t(17), std::size_t(31)}) {
                    if (from > length) continue;
                    const std::size_t want = reference.tagCandidate(bytes.data() + from, length - from, 'g');
                    for (const zqb::KernelForm &form : forms())
                        ASSERT_EQ(form.tagCandidate(bytes.data() + from, length - from, 'g'), want)
                            << form.name << " marker " << marker << " at " << at << " length " << length << " from "
                            << from;
                }
            }
        }
    }
}

TEST(ByteKernelsTest, EveryAlignmentAndLongRuns) {
    std::string runs;
    for (const char *piece : {"<", "/", "</", "<x", "\n", "\"", "\"ab", "\xA2", ">", "></", ">ab</", "</</"})
        for (int i = 0; i < 300; ++i) runs += piece;
    // Runs with a candidate only at the very end, and in between.
    for (const std::string &tail : {std::string(), std::string("<g"), std::string("</g"), std::string("<")}) {
        const std::string bytes = runs + tail;
        for (std::size_t from = 0; from < 40; ++from)
            for (std::size_t n : {bytes.size() - from, bytes.size() - from - 1, std::size_t(64), std::size_t(33)})
                ASSERT_TRUE(formsAgree(bytes, from, std::min(n, bytes.size() - from), 'g')) << from << " " << n;
    }
    std::mt19937 rng(7);
    const char alphabet[] = {'<', '/', 'g', 'x', '\xBC', ' '};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 300, 'a');
        for (char &b : bytes) b = alphabet[rng() % sizeof alphabet];
        const std::size_t from = bytes.empty() ? 0 : rng() % bytes.size();
        ASSERT_TRUE(formsAgree(bytes, from, bytes.size() - from, 'g'));
    }
}

// The tag walk takes a word of 64 bytes a step by the bits of its markup
// bytes, classified a chunk of 64 words at a time, and goes on behind each
// construct its caller masks, in the same word, a later one or a later
// chunk: texts of the pieces of tags, values of both kinds and constructs
// (short and longer than a chunk), with long runs of blanks, values and
// '<', put across every offset of a word's end and about a chunk's, and cut
// at every byte so that each piece stands at the text's end too.
TEST(ByteKernelsTest, TagWalksAgreeAboutTheWordsBounds) {
    const std::string pieces[] = {"<", ">", "\"", "'", " ", "a", "<a ", "</a>", "<a>", "=\"x\"", "='y'", "<!--",
                                  "-->", "<?", "<!", "<:", "<_", "<1", "< ", "\xBC", "<\xC3\xA9", "/>", "\n",
                                  "<b x='\"' y=\"'\">", std::string(70, ' '), "\"" + std::string(130, 'v') + "\"",
                                  "'" + std::string(64, '>') + "'", std::string(65, '<'),
                                  "<!" + std::string(100, '-') + ">", "<?" + std::string(4100, ' ') + ">",
                                  "<!-- a -->", "<!---->", "<!-->", "--->", "<!--" + std::string(4100, '>') + "-->"};
    const std::size_t count = sizeof(pieces) / sizeof(pieces[0]);
    const zqb::KernelForm reference = forms()[0];
    std::mt19937 rng(31);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        for (unsigned i = rng() % 40; i > 0; --i) {
            const std::string &piece = pieces[rng() % count];
            // The longest piece only now and then: it makes texts long.
            if (piece.size() < 4000 || rng() % 8 == 0) text += piece;
        }
        const std::size_t chunk = round % 4 == 0 ? 4096 - 64 : 0;
        for (std::size_t lead = 0; lead < 66; lead += 1 + round % 7) {
            const std::string bytes = std::string(chunk + lead, 'x') + text;
            for (const zqb::KernelForm &form : forms()) {
                ASSERT_TRUE(tagWalksAgree(form, reference, std::vector<char>(bytes.begin(), bytes.end())))
                    << form.name << " " << chunk + lead << " " << text;
                // Cut at every byte: unclosed values, tags and constructs at the end.
                if (round % 10 != 0 || text.size() > 400 || (chunk && lead > 0)) continue;
                for (std::size_t cut = chunk; cut < bytes.size(); ++cut)
                    ASSERT_TRUE(tagWalksAgree(form, reference, std::vector<char>(bytes.begin(), bytes.begin() + cut)))
                        << form.name << " cut at " << cut << " " << text;
            }
        }
    }
}

TEST(ByteKernelsTest, LongElementTextsAtEveryAlignment) {
    // Element texts of every length across several registers, the "</" at
    // every alignment, with quotes, masked bytes and near markers inside.
    std::mt19937 rng(11);
    const char inside[] = {'a', ' ', '"', '\xE1', '/', '<', '\n'};
    for (std::size_t lead = 0; lead < 34; ++lead) {
        for (std::size_t length = 0; length < 300; length += 1 + length / 16) {
            std::string bytes(lead, 'x');
            bytes += "<a>";
            for (std::size_t i = 0; i < length; ++i) bytes += inside[rng() % sizeof inside];
            bytes += "</a><b>tail</b>\n";
            ASSERT_TRUE(formsAgree(bytes, 0, bytes.size(), 'a')) << lead << " " << length;
        }
    }
}

// Each form's element-text pass on an exact copy of the text (a read or write
// past it is caught by the sanitizer) masks the bytes the scalar reference
// masks.
::testing::AssertionResult elementTextAgrees(const std::string &text) {
    const std::vector<char> exact(text.begin(), text.end());
    std::vector<char> want = exact;
    forms()[0].maskElementText(want.data(), want.size());
    for (const zqb::KernelForm &form : forms()) {
        std::vector<char> masked = exact;
        form.maskElementText(masked.data(), masked.size());
        for (std::size_t i = 0; i < masked.size(); ++i)
            if (masked[i] != want[i])
                return ::testing::AssertionFailure() << form.name << " masks byte " << i << " otherwise";
    }
    return ::testing::AssertionSuccess();
}

TEST(ByteKernelsTest, ElementTextAboutTheStepsBounds) {
    // The reference on its own: the bytes between a '>' and the "</" that
    // follows it, none when another '>' stands between, none in front of
    // the first '>', and none for a "</" within the four bytes behind one
    // taken; the last four bytes of the text are never looked at for a "</".
    const struct {
        const char *text;
        const char *marks;  // '#' for a byte the pass masks
    } cases[] = {{"<a>xy</a>\n", "<a>##</a>\n"},     {"x</a></b>\n", "x</a></b>\n"},
                 {">a>b</c>\n", ">a>#</c>\n"},       {">ab</</c>\n", ">##</</c>\n"},
                 {">a</b</c>d\n", ">#</b</c>d\n"},   {">a</bcd</e>\n", ">######</e>\n"},
                 {">a\n</b>\n", ">##</b>\n"},        {">ab</", ">ab</"},
                 {">ab</x>", ">ab</x>"},             {">ab</x>\n", ">##</x>\n"},
                 {"></a>\n </b>\n", "></a>##</b>\n"}};
    for (const auto &c : cases) {
        std::string t = c.text;
        zqb::scalar::maskElementText(&t[0], t.size());
        for (char &b : t)
            if (static_cast<unsigned char>(b) >= 0x80) b = '#';
        EXPECT_EQ(t, c.marks) << c.text;
    }
    // Two markers, each at every position about the ends of the first two
    // 64-byte steps (and every seventh one elsewhere): a "</" whose text began
    // steps before, one in the first bytes of a step behind one taken at the
    // end of the step before, "</" in the same run as another, runs that
    // begin before any '>' was seen; the texts end inside a step, at one's
    // end and in the bytes a "</" is not looked for.
    const char *const markers[] = {">", "</", "</a>", "</</", "<//", "></", "<", "</a</"};
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < 200; at += (at >= 58 && at < 70) || (at >= 122 && at < 134) ? 1 : 7)
        places.push_back(at);
    // Bytes other than the markers all count the same here: one filler.
    for (const char *lead : {"", ">"}) {
        for (const char *first : markers) {
            for (const char *second : markers) {
                for (const std::size_t a : places) {
                    for (const std::size_t b : places) {
                        if (b < a) continue;
                        std::string text(206, 'a');
                        text.replace(0, std::strlen(lead), lead);
                        text.replace(a, std::strlen(first), first);
                        text.replace(b, std::strlen(second), second);
                        for (const std::size_t length : {text.size(), b + 5})
                            ASSERT_TRUE(elementTextAgrees(text.substr(0, length)))
                                << lead << " " << first << " at " << a << ", " << second << " at " << b
                                << ", length " << length;
                    }
                }
            }
        }
    }
    // Dense markup over many steps: texts built of the pieces that matter,
    // element texts and runs of blanks of every length among them.
    std::mt19937 rng(64);
    const char *const pieces[] = {">",  "</", "<",     "/",  "a",   " ",   "\xE1", "</a>", "<a>",
                                  "</</", "\n", "><", "/>", "</b", "<a/", ">\n  "};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (unsigned i = rng() % 120; i > 0; --i) {
            if (rng() % 12 == 0) text.append(rng() % 140, rng() % 2 ? ' ' : 't');
            text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        }
        ASSERT_TRUE(elementTextAgrees(text)) << text;
    }
}

// The comment pass then the quote pass, as the literal passes do them.
std::string literalCommentsAndQuotes(const std::string &text) {
    oracle::MaskModel m;
    m.text = text;
    oracle::maskComments(m);
    oracle::maskQuotedText(m);
    return m.text;
}

TEST(ByteKernelsTest, CommentsAndQuotesAboutTheStepsBounds) {
    // An opening and its close at every position about the first steps'
    // ends, with a quote in front (pairing across the comment), inside it
    // (masked, so pairing nothing) and behind it; texts ending right behind
    // the close, one byte later and further on; unclosed ones, once and
    // again, of both kinds.
    std::vector<std::string> texts;
    const char *const opens[][2] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<!--", "--"}, {"<![CDATA[", "]>"}};
    for (const auto &kind : opens) {
        for (std::size_t at = 0; at < 140; at += at < 50 || (at > 70 && at < 120) ? 7 : 1) {
            for (std::size_t length = 0; length < 80; length += length < 6 || (length > 55 && length < 70) ? 1 : 9) {
                std::string body(length, 'b');
                if (length > 3) body[length / 2] = '"';
                if (length > 6) body[2] = '>';
                for (const char *tail : {"", "x", "x\"y", "\"\n<a>t</a>\n"}) {
                    std::string text(at, 'a');
                    if (at > 10) text[at - 9] = '"';
                    texts.push_back(text + kind[0] + body + kind[1] + tail);
                    texts.push_back(text + kind[0] + body + kind[1] + "<!--x" + kind[0] + "-->" + tail);
                }
            }
        }
    }
    std::mt19937 rng(23);
    const char *const pieces[] = {"<!--", "-->", "<![CDATA[", "]]>", "\"", "<!", "--", "]]", ">", "-", "a", "\xA2",
                                  "\"\"", "<", "!", "\n", "<!---->"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (unsigned i = rng() % 90; i > 0; --i) {
            if (rng() % 30 == 0) text.append(rng() % 70, 'n');
            text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        }
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        std::string scalar = text;
        zqb::scalar::maskCommentsAndQuotes(&scalar[0], scalar.size());
        ASSERT_EQ(scalar, literalCommentsAndQuotes(text)) << text;
        ASSERT_TRUE(formsAgree(text, 0, text.size(), 'a')) << text;
    }
}

// A quote that opens near a step's end and finds its partner one or more
// steps later, or never: the bytes behind a last quote without a partner
// come out as they went in (plain or with bit 7 set), those between
// partners masked, across steps without a quote too; with comments before,
// between and behind.
TEST(ByteKernelsTest, QuotesOpenAcrossStepsAndLoneLastQuotes) {
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < 200; at += (at >= 54 && at < 74) || (at >= 118 && at < 138) ? 1 : 9) {
        for (const std::size_t partner : {std::size_t(0), std::size_t(1), std::size_t(9), std::size_t(64),
                                          std::size_t(70), std::size_t(150)}) {
            for (const std::size_t length : {at + 1, at + 2, at + 66, at + 200}) {
                std::string text(length, 'a');
                for (std::size_t i = 0; i < length; ++i)
                    if (i % 5 == 3) text[i] = '\xE2';  // came in masked
                if (at >= 20) text.replace(at - 20, 8, "<!--\"-->");
                text[at] = '"';
                if (partner && at + partner < length) text[at + partner] = '"';
                if (at + partner + 30 < length) text.replace(at + partner + 12, 10, "<!--\"x\"-->");
                texts.push_back(text);
                // A quote pair in front, so that the lone one is the odd one out.
                if (at > 10) {
                    text[at - 6] = '"';
                    text[at - 3] = '"';
                    texts.push_back(text);
                }
            }
        }
    }
    for (const std::string &text : texts) {
        const std::string want = literalCommentsAndQuotes(text);
        std::string scalar = text;
        zqb::scalar::maskCommentsAndQuotes(&scalar[0], scalar.size());
        ASSERT_EQ(scalar, want) << text;
        for (const zqb::KernelForm &form : forms()) {
            std::vector<char> masked(text.begin(), text.end());
            form.maskCommentsAndQuotes(masked.data(), masked.size());
            ASSERT_EQ(std::string(masked.begin(), masked.end()), want) << form.name << ": " << text;
        }
    }
}

// Each form's first high byte, first NUL or CR and first high byte of the
// file scan, copy with bit 7 cleared and line end conversions both ways
// equal the scalar reference's, on an
// exact copy of the n bytes (a read or write past them is caught by the
// sanitizer), the copy written to a block with guard bytes on either side.
::testing::AssertionResult loadKernelsAgree(const std::string &bytes) {
    const zqb::KernelForm reference = forms()[0];
    const std::size_t n = bytes.size();
    const std::vector<char> exact(bytes.begin(), bytes.end());
    const char *s = exact.data();
    const zqb::FileBytesSeen want = reference.fileBytes(s, n);
    std::vector<char> wantCopy(n + 2, '#');
    reference.clearHigh(wantCopy.data() + 1, s, n);
    bool wantLone = false;
    {
        std::vector<char> scratch = exact;
        reference.dropCr(scratch.data(), n, &wantLone);
    }
    for (const zqb::KernelForm &form : forms()) {
        const auto fail = [&](const char *kernel, std::size_t got, std::size_t expected) {
            return ::testing::AssertionFailure() << form.name << " " << kernel << " gives " << got << ", scalar "
                                                 << expected << " (" << n << " bytes)";
        };
        const std::size_t high = form.highByte(s, n);
        if (high != want.high) return fail("high byte", high, want.high);
        const zqb::FileBytesSeen seen = form.fileBytes(s, n);
        if (seen.nulOrCr != want.nulOrCr) return fail("file scan's NUL or CR", seen.nulOrCr, want.nulOrCr);
        if (seen.high != want.high) return fail("file scan's high byte", seen.high, want.high);
        std::vector<char> copy(n + 2, '#');
        form.clearHigh(copy.data() + 1, s, n);
        if (copy != wantCopy) return fail("copy clearing bit 7, length", n, n);
        // CR LF to LF in place, and LF to CR LF into a block of the room
        // promised: the lengths and the bytes they name.
        std::vector<char> dropped = exact, wantDropped = exact;
        bool lone = !wantLone, wantLoneNow = false;
        const std::size_t kept = form.dropCr(dropped.data(), n, &lone);
        const std::size_t wantKept = reference.dropCr(wantDropped.data(), n, &wantLoneNow);
        if (kept != wantKept) return fail("CR LF to LF, length", kept, wantKept);
        if (lone != wantLoneNow) return fail("CR LF to LF, lone CR", lone, wantLoneNow);
        if (!std::equal(dropped.begin(), dropped.begin() + kept, wantDropped.begin()))
            return fail("CR LF to LF, bytes of", n, n);
        std::vector<char> added(2 * n + 64), wantAdded(2 * n + 64);
        const std::size_t written = form.addCr(s, n, added.data());
        const std::size_t wantWritten = reference.addCr(s, n, wantAdded.data());
        if (written != wantWritten) return fail("LF to CR LF, length", written, wantWritten);
        if (!std::equal(added.begin(), added.begin() + written, wantAdded.begin()))
            return fail("LF to CR LF, bytes of", n, n);
    }
    return ::testing::AssertionSuccess();
}

TEST(ByteKernelsTest, LoadAndSaveKernelsAgreeAtEveryPosition) {
    // The references on their own.
    const struct {
        std::string text;
        std::size_t nulOrCr, high;
        const char *cleared;
    } cases[] = {
        {"", 0, 0, ""},
        {"ab\ncd", 5, 5, "ab\ncd"},
        {"a\rb\x80", 1, 3, "a\rb\x00"},
        {std::string("xy\0\xFFz", 5), 2, 3, "xy\0\x7Fz"},
        {"\xC3\xA9\r\n", 2, 0, "\x43\x29\r\n"},
        {std::string("\n\n\0", 3), 2, 3, "\n\n\0"},
    };
    const struct {
        const char *text, *lf, *crLf;
        bool loneCr;
    } lineEnds[] = {
        {"", "", "", false},
        {"a\r\nb", "a\nb", "a\r\r\nb", false},
        {"\r\r\n\n", "\r\n\n", "\r\r\r\n\r\n", true},
        {"x\r", "x\r", "x\r", true},
        {"\n\r\n\r", "\n\n\r", "\r\n\r\r\n\r", true},
    };
    for (const auto &e : lineEnds) {
        const std::size_t n = std::strlen(e.text);
        std::string dropped = e.text;
        bool lone = !e.loneCr;
        dropped.resize(zqb::scalar::dropCrBeforeLf(&dropped[0], n, &lone));
        EXPECT_EQ(dropped, e.lf) << e.text;
        EXPECT_EQ(lone, e.loneCr) << e.text;
        std::string added(2 * n + 64, '#');
        added.resize(zqb::scalar::addCrBeforeLf(e.text, n, &added[0]));
        EXPECT_EQ(added, e.crLf) << e.text;
    }
    for (const auto &c : cases) {
        const zqb::FileBytesSeen seen = zqb::scalar::scanFileBytes(c.text.data(), c.text.size());
        EXPECT_EQ(seen.nulOrCr, c.nulOrCr) << c.text;
        EXPECT_EQ(seen.high, c.high) << c.text;
        EXPECT_EQ(zqb::scalar::findHighByte(c.text.data(), c.text.size()), c.high) << c.text;
        std::string cleared(c.text.size(), '#');
        zqb::scalar::copyClearingHighBits(&cleared[0], c.text.data(), c.text.size());
        EXPECT_EQ(cleared, std::string(c.cleared, c.text.size())) << c.text;
    }
    // Every marker at every position of texts across four registers of
    // either width and their tails, alone, in front of another kind, and
    // behind one; fillers plain, blank and line ends.
    const std::string markers[] = {std::string(1, '\0'), "\r", "\r\n", "\x80", "\xFF", "\n", std::string("\xA0\0", 2),
                                   "\r\r\n", "\n\r"};
    for (const char filler : {'a', ' ', '\n', '\r'}) {
        for (std::size_t length = 0; length <= 300; length += length < 140 ? 1 : 7) {
            ASSERT_TRUE(loadKernelsAgree(std::string(length, filler)));
            for (std::size_t m = 0; m < std::size(markers); ++m) {
                const std::string &marker = markers[m];
                for (std::size_t at = 0; at < length; ++at) {
                    std::string bytes(length, filler);
                    const std::size_t fits = std::min(marker.size(), length - at);
                    bytes.replace(at, fits, marker, 0, fits);
                    ASSERT_TRUE(loadKernelsAgree(bytes)) << "marker at " << at;
                    // Another kind behind it, and one in front of it.
                    const char other = markers[(m + 1 + at) % std::size(markers)][0];
                    const std::size_t later = at + 1 + (at * 7 + length) % 150;
                    if (later < length) bytes[later] = other;
                    if (at > 0) bytes[(at * 5) % at] = other;
                    ASSERT_TRUE(loadKernelsAgree(bytes)) << "markers at " << at << " and around";
                }
            }
        }
    }
    // Long texts, the marker at the very end, and random bytes at random
    // lengths.
    for (const std::string &marker : markers) {
        for (std::size_t tail = 0; tail < 140; ++tail) {
            std::string bytes(4096 - tail, 'x');
            bytes += marker;
            bytes.append(tail, 'y');
            ASSERT_TRUE(loadKernelsAgree(bytes)) << tail;
        }
    }
    // The pair search, whose steps are as long: a pair at every position,
    // with its halves alone in front of it, and none.
    for (std::size_t length = 0; length <= 300; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            std::string bytes(length, 'a');
            if (at + 1 < length) bytes.replace(at, 2, "</");
            if (at > 3) bytes[at - 2] = '<';
            if (at > 5) bytes[at - 5] = '/';
            const std::vector<char> exact(bytes.begin(), bytes.end());
            const std::size_t want = forms()[0].bytePair(exact.data(), length, '<', '/');
            for (const zqb::KernelForm &form : forms())
                ASSERT_EQ(form.bytePair(exact.data(), length, '<', '/'), want)
                    << form.name << ", " << length << " bytes, pair at " << at;
        }
    }
    std::mt19937 rng(20);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 600, 'a');
        const unsigned rare = 1 + rng() % 200;
        for (char &b : bytes) b = rng() % rare == 0 ? static_cast<char>(rng()) : static_cast<char>('a' + rng() % 26);
        ASSERT_TRUE(loadKernelsAgree(bytes)) << round;
        // Line ends dense, of every kind.
        for (char &b : bytes) b = "\r\nab"[rng() % (rare % 2 ? 2 : 4)];
        ASSERT_TRUE(loadKernelsAgree(bytes)) << round;
    }
}

// Where a register is a whole step of 64 bytes (and four of them a step of
// the searches): every marker at each position about the ends of the first
// registers and steps, again one and two registers later (so that a state
// carried from register to register, as a quote's, meets it), and at the
// text's end, for texts ending at and about those bounds; every kernel of
// every form against the scalar reference.
TEST(ByteKernelsTest, MarkersAboutWholeStepRegisters) {
    const std::string loadMarkers[] = {std::string(1, '\0'), "\r", "\r\n", "\x80", "\n\r"};
    std::vector<std::string> markers = kMarkers;
    markers.insert(markers.end(), std::begin(loadMarkers), std::end(loadMarkers));
    for (const std::size_t length : {63, 65, 128, 129, 256, 257, 259, 514}) {
        std::vector<std::size_t> places;
        for (std::size_t at = 0; at < length; ++at) {
            const std::size_t fromBound = (at + 4) % 64;
            if (fromBound < 9 || at + 9 > length) places.push_back(at);
        }
        for (const std::string &marker : markers) {
            for (const std::size_t at : places) {
                std::string bytes(length, 'a');
                for (const std::size_t place : {at, at + 64, at + 128}) {
                    if (place >= length) break;
                    const std::size_t fits = std::min(marker.size(), length - place);
                    bytes.replace(place, fits, marker, 0, fits);
                    ASSERT_TRUE(formsAgree(bytes, 0, length, 'g'))
                        << "marker " << marker << " at " << at << " to " << place << ", " << length << " bytes";
                    ASSERT_TRUE(loadKernelsAgree(bytes))
                        << "marker " << marker << " at " << at << " to " << place << ", " << length << " bytes";
                }
            }
        }
    }
}

// The model: the first candidate in [from, limit) of the text, bytes past its
// end read as NUL.
int32_t modelCandidate(const std::string &t, char c, int32_t from, int32_t limit) {
    const auto at = [&](int64_t i) { return i >= 0 && i < int64_t(t.size()) ? t[size_t(i)] : '\0'; };
    for (int64_t p = std::max(from, 0); p < limit && p < int64_t(t.size()); ++p)
        if (at(p) == '<' && (at(p + 1) == c || (at(p + 1) == '/' && at(p + 2) == c))) return int32_t(p);
    return -1;
}

class TagCandidateAcrossGapTest : public zqbtest::LibraryTest {};

TEST_F(TagCandidateAcrossGapTest, GapAtEveryPositionAroundTheMarker) {
    zqb::DocText &text = zqb::flatDocument().docText;
    for (const std::string &marker : kMarkers) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string flat(40, 'a');
            flat.replace(at, std::min(marker.size(), flat.size() - at), marker, 0, std::min(marker.size(), flat.size() - at));
            for (std::size_t gap = 0; gap <= flat.size(); ++gap) {
                text.assign(zqb::TextBlock(flat));
                // Candidates written into the gap and taken out again stay
                // in its bytes: a search that reads the gap finds them.
                text.replace(gap, gap, "<g</g<g");
                text.replace(gap, gap + 7, "");
                ASSERT_EQ(text.str(), flat);
                for (int32_t from : {0, int32_t(at), int32_t(at) + 1})
                    for (int32_t limit : {int32_t(flat.size()), int32_t(at) + 1, int32_t(gap), 1000})
                        ASSERT_EQ(zqb::findTagCandidate(zqb::flatDocument(), 'g', from, limit), modelCandidate(flat, 'g', from, limit))
                            << "marker " << marker << " at " << at << ", gap at " << gap << ", from " << from
                            << " limit " << limit;
            }
        }
    }
}

}  // namespace
