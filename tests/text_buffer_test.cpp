// The document text with its gap against a plain string: every edit, read
// and search gives what it gives on a std::string, wherever the gap stands.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "frame/byte_move.h"
#include "frame/document.h"
#include "frame/text_buffer.h"
#include "frame/text_scan.h"
#include "support/fixture.h"

using namespace zqbtest;

namespace {

// Few distinct bytes, so that searches often hit and patterns often cross the gap.
const char kAlphabet[] = {'a', 'b', '<', '>', '\n', '"', '\x80', '\xE9'};

std::string randomBytes(std::mt19937 &rng, std::size_t length) {
    std::string bytes(length, '\0');
    for (char &c : bytes) c = kAlphabet[rng() % sizeof kAlphabet];
    return bytes;
}

::testing::AssertionResult sameText(const zqb::DocText &text, const std::string &model) {
    if (text.size() != model.size())
        return ::testing::AssertionFailure() << "size " << text.size() << " for " << model.size();
    if (std::string(text.beforeGap()) + std::string(text.afterGap()) != model)
        return ::testing::AssertionFailure() << "the sides of the gap differ";
    if (text.str() != model) return ::testing::AssertionFailure() << "str() differs";
    for (std::size_t i = 0; i < model.size(); ++i)
        if (text[i] != model[i]) return ::testing::AssertionFailure() << "byte " << i << " differs";
    if (text[model.size()] != '\0') return ::testing::AssertionFailure() << "no NUL at the end";
    return ::testing::AssertionSuccess();
}

// An offset in [0, size], often one of its ends.
std::size_t pickOffset(std::mt19937 &rng, std::size_t size) {
    switch (rng() % 4) {
        case 0: return 0;
        case 1: return size;
        default: return rng() % (size + 1);
    }
}

TEST(DocTextTest, EditsAndReadsMatchAPlainString) {
    std::mt19937 rng(90210);
    for (int round = 0; round < 100; ++round) {
        zqb::DocText text;
        std::string model;
        if (round % 3) {
            model = randomBytes(rng, rng() % 200);
            // Taken over with spare room behind it, as a loaded file is.
            text.assign(zqb::TextBlock(model, round % 3 == 2 ? model.size() * 2 : 0));
        }
        ASSERT_TRUE(sameText(text, model));
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
            const std::size_t size = model.size();
            const std::size_t a = pickOffset(rng, size);
            const std::size_t b = a + pickOffset(rng, size - a);
            switch (rng() % 7) {
                case 0:
                case 1: {  // small edits near each other, as a host makes them
                    const std::string bytes = randomBytes(rng, rng() % 12);
                    const std::size_t cutEnd = std::min(size, a + rng() % 8);
                    text.replace(a, cutEnd, bytes);
                    model.replace(a, cutEnd - a, bytes);
                    break;
                }
                case 2: {  // larger than any gap yet: the block grows
                    const std::string bytes = randomBytes(rng, std::min<std::size_t>(size, 1000) + 65 + rng() % 300);
                    text.replace(a, b, bytes);
                    model.replace(a, b - a, bytes);
                    break;
                }
                case 3: {  // cuts with nothing in their place, up to the whole text
                    text.replace(a, b, {});
                    model.erase(a, b - a);
                    break;
                }
                case 4: {
                    const std::string bytes = randomBytes(rng, b - a);
                    text.overwrite(a, bytes);
                    model.replace(a, b - a, bytes);
                    std::string out(b - a, '\0');
                    text.copyOut(a, b, &out[0]);
                    ASSERT_EQ(out, model.substr(a, b - a));
                    break;
                }
                case 5: {  // where the last edit ended (at the gap): up to its room, and one byte past it
                    const std::size_t at = text.beforeGap().size();
                    const std::size_t room =
                        static_cast<std::size_t>(text.afterGap().data() - (text.beforeGap().data() + at));
                    const std::size_t lengths[] = {rng() % 12, room, room > 0 ? room - 1 : 0, room + 1};
                    const std::string bytes = randomBytes(rng, lengths[rng() % 4]);
                    text.replace(at, at, bytes);
                    model.insert(at, bytes);
                    break;
                }
                default: {
                    const char *flat = text.flat();
                    ASSERT_EQ(std::string(flat, text.size()), model);
                    ASSERT_EQ(flat[text.size()], '\0');
                    ASSERT_EQ(text.afterGap().size(), 0u);
                    break;
                }
            }
            ASSERT_TRUE(sameText(text, model));
        }
        text.clear();
        ASSERT_TRUE(sameText(text, ""));
    }
}

TEST(DocTextTest, AssignTakesTheTextWithTheGapAtItsEnd) {
    zqb::DocText text;
    text.assign(zqb::TextBlock("<r>a</r>"));
    EXPECT_EQ(text.beforeGap(), "<r>a</r>");
    text.replace(3, 4, "bcd");
    text.replace(0, 0, "x");
    EXPECT_TRUE(sameText(text, "x<r>bcd</r>"));
    EXPECT_EQ(text.beforeGap(), "x");
    text.assign(zqb::TextBlock(""));
    EXPECT_TRUE(sameText(text, ""));
}

// The block under the text, against a plain string: its bytes, its NUL
// behind them, and its room, through growth, shrinking and taking over.
TEST(TextBlockTest, KeepsItsBytesAndANulBehindThemAsItGrows) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 50; ++round) {
        std::string model = randomBytes(rng, rng() % 40);
        zqb::TextBlock block(model, round % 2 ? model.size() * 3 : 0);
        ASSERT_GE(block.capacity(), model.size());
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
            switch (rng() % 4) {
                case 0: {
                    const std::string bytes = randomBytes(rng, rng() % 300);
                    block.append(bytes.data(), bytes.size());
                    model += bytes;
                    break;
                }
                case 1: {  // shrinking keeps the bytes in front
                    const std::size_t size = model.empty() ? 0 : rng() % model.size();
                    block.resize(size);
                    model.resize(size);
                    break;
                }
                case 2: {  // growing: the caller writes the new bytes
                    const std::size_t size = model.size() + rng() % 100;
                    block.resize(size);
                    for (std::size_t i = model.size(); i < size; ++i) block[i] = 'g';
                    model.resize(size, 'g');
                    break;
                }
                default: block.reserve(block.capacity() + rng() % 500); break;
            }
            ASSERT_EQ(block.view(), model);
            ASSERT_GE(block.capacity(), model.size());
            ASSERT_EQ(block.data()[block.size()], '\0');
            const char c = kAlphabet[rng() % sizeof kAlphabet];
            const std::size_t from = rng() % (model.size() + 2);
            ASSERT_EQ(block.find(c, from), model.find(c, from));
        }
    }
    // Taking over a block read elsewhere: no copy, the NUL set.
    std::unique_ptr<char[]> raw(new char[9]);
    std::memcpy(raw.get(), "<r></r>xy", 9);
    const char *address = raw.get();
    zqb::TextBlock taken(std::move(raw), 7, 8);
    EXPECT_EQ(taken.data(), address);
    EXPECT_EQ(taken.view(), "<r></r>");
    EXPECT_EQ(taken.data()[7], '\0');
    // Clearing an empty block allocates nothing and leaves a NUL to read.
    zqb::TextBlock none;
    none.clear();
    EXPECT_EQ(none.capacity(), 0u);
    EXPECT_EQ(none.data()[0], '\0');
    // Moving takes the block along, no copy, and leaves an empty block that
    // reads as such and can grow again; moving into a block frees its own.
    zqb::TextBlock moved(std::move(taken));
    EXPECT_EQ(moved.data(), address);
    EXPECT_EQ(moved.view(), "<r></r>");
    EXPECT_EQ(taken.size(), 0u);
    EXPECT_EQ(taken.capacity(), 0u);
    EXPECT_EQ(taken.data()[0], '\0');
    taken.append("ab", 2);
    EXPECT_EQ(taken.view(), "ab");
    taken = std::move(moved);
    EXPECT_EQ(taken.data(), address);
    EXPECT_EQ(taken.view(), "<r></r>");
    EXPECT_EQ(moved.view(), "");
    EXPECT_EQ(moved.data()[0], '\0');
}

class TextScanTest : public LibraryTest {};

// The searches of the selection and editing routines read the text on both
// sides of the gap; a straightforward search of the plain string says what
// they must find.
TEST_F(TextScanTest, SearchesAcrossTheGapMatchAPlainString) {
    std::mt19937 rng(4711);
    zqb::DocText &text = zqb::flatDocument().docText;
    for (int round = 0; round < 300; ++round) {
        const std::string model = randomBytes(rng, rng() % 60);
        const int32_t size = static_cast<int32_t>(model.size());
        text.assign(zqb::TextBlock(model));
        const std::size_t gap = pickOffset(rng, model.size());
        text.replace(gap, gap, {});
        ASSERT_EQ(text.beforeGap().size(), gap);
        for (int q = 0; q < 40; ++q) {
            const std::string pattern = randomBytes(rng, rng() % 5);
            const char c = kAlphabet[rng() % sizeof kAlphabet];
            const int32_t from = static_cast<int32_t>(rng() % (model.size() + 5)) - 2;
            const int32_t limit = static_cast<int32_t>(rng() % (model.size() + 7)) - 2;
            const int32_t m = static_cast<int32_t>(pattern.size());
            SCOPED_TRACE("gap " + std::to_string(gap) + " from " + std::to_string(from) + " limit " +
                         std::to_string(limit) + " pattern length " + std::to_string(m));

            int32_t first = -1, firstByte = -1, lastByte = -1;
            for (int32_t p = std::max(from, 0); p < limit && first < 0; ++p)
                if (p + m <= size && model.compare(size_t(p), size_t(m), pattern) == 0) first = p;
            for (int32_t p = std::max(from, 0); p < std::min(limit, size); ++p)
                if (model[size_t(p)] == c) {
                    if (firstByte < 0) firstByte = p;
                    lastByte = p;
                }
            EXPECT_EQ(zqb::findBytes(zqb::flatDocument(), pattern, from, limit), first);
            EXPECT_EQ(zqb::findByte(zqb::flatDocument(), c, from, limit), firstByte);
            EXPECT_EQ(zqb::findLastByte(zqb::flatDocument(), c, from, limit), lastByte);

            const bool inside = from >= 0 && from + m <= size;
            EXPECT_EQ(zqb::bytesAt(zqb::flatDocument(), from, pattern), inside && model.compare(size_t(from), size_t(m), pattern) == 0);
            EXPECT_EQ(zqb::byteAt(zqb::flatDocument(), from), from >= 0 && from < size ? static_cast<unsigned char>(model[size_t(from)]) : 0);
        }
    }
}

// The start of the line a position stands on, read in line over the bytes in
// front and by the kernels beyond them, equals a plain backward scan: lines
// short and long (beyond the bytes read in line), CR and LF, masked line ends
// (which end nothing), the gap anywhere, in both line-end modes.
TEST_F(TextScanTest, LineStartMatchesABackwardScan) {
    std::mt19937 rng(2612);
    zqb::Document &d = zqb::flatDocument();
    const zqb::DocumentMode mode = d.mode;
    const char bytes[] = {'a', ' ', '\n', '\r', '\x8A', '\x8D', '<'};
    for (int round = 0; round < 600; ++round) {
        std::string model;
        const std::size_t lines = rng() % 6;
        for (std::size_t l = 0; l < lines; ++l) {
            model.append(rng() % 3 ? rng() % 40 : 100 + rng() % 200, 'x');
            model += bytes[rng() % sizeof bytes];
        }
        d.docText.assign(zqb::TextBlock(model));
        const std::size_t gap = pickOffset(rng, model.size());
        d.docText.replace(gap, gap, {});
        const int32_t size = static_cast<int32_t>(model.size());
        for (const bool textLineEnds : {true, false}) {
            d.mode.textLineEnds = textLineEnds;
            for (int q = 0; q < 20; ++q) {
                const int32_t pos = static_cast<int32_t>(rng() % (model.size() + 6)) - 2;
                int32_t want = 0;
                for (int32_t p = std::min(pos, size) - 1; p >= 0; --p)
                    if (model[size_t(p)] == '\n' || (!textLineEnds && model[size_t(p)] == '\r')) {
                        want = p + 1;
                        break;
                    }
                ASSERT_EQ(zqb::lineStartBefore(d, pos), want)
                    << "pos " << pos << ", gap " << gap << ", " << size << " bytes, text line ends " << textLineEnds;
            }
        }
    }
    d.mode = mode;
}

// The line end an insertion takes equals a plain reading of the text: the
// line's own end, else the one in front (the whole CR LF pair when its LF is
// met first), LF where neither lies within reach. Masked CR and LF are line
// ends; the file's own bytes 0x8A and 0x8D are not, wherever the gap is.
TEST_F(TextScanTest, LineEndAtMatchesAPlainReading) {
    std::mt19937 rng(2712);
    zqb::Document &d = zqb::flatDocument();
    const zqb::DocumentMode mode = d.mode;
    const char ends[] = {'\n', '\r', '\x8A', '\x8D'};
    for (int round = 0; round < 400; ++round) {
        std::string model;
        std::vector<int32_t> high;
        for (std::size_t l = rng() % 6; l > 0; --l) {
            model.append(rng() % 4 ? rng() % 40 : 4000 + rng() % 300, 'x');
            for (std::size_t k = 1 + rng() % 2; k > 0; --k) {
                const char c = ends[rng() % sizeof ends];
                // A byte of 0x80 or above is the file's own or a masked CR/LF.
                if ((c & 0x80) && rng() % 2) high.push_back(static_cast<int32_t>(model.size()));
                model += c;
            }
        }
        zqb::clearState(d);
        zqb::spliceText(d, 0, 0, model, &high);
        const std::size_t gap = pickOffset(rng, model.size());
        d.docText.replace(gap, gap, {});
        const int32_t size = static_cast<int32_t>(model.size());
        const auto endAt = [&](int32_t p) -> std::string {
            if (p < 0 || p >= size || std::count(high.begin(), high.end(), p)) return "";
            const char c = static_cast<char>(model[size_t(p)] & 0x7F);
            if (c == '\n') return "\n";
            if (c != '\r') return "";
            return p + 1 < size && (model[size_t(p) + 1] & 0x7F) == '\n' ? "\r\n" : "\r";
        };
        d.mode.textLineEnds = false;
        for (int q = 0; q < 20; ++q) {
            const int32_t pos = static_cast<int32_t>(rng() % (model.size() + 1));
            std::string want = "\n";
            bool found = false;
            for (int32_t p = pos; p < std::min(size, pos + 4096) && !found; ++p)
                if (!endAt(p).empty()) want = endAt(p), found = true;
            for (int32_t p = std::min(pos, size) - 1; p >= std::max(0, pos - 4096) && !found; --p)
                if (!endAt(p).empty()) {
                    want = endAt(p) == "\n" && endAt(p - 1) == "\r\n" ? "\r\n" : endAt(p);
                    found = true;
                }
            ASSERT_EQ(std::string(zqb::lineEndAt(d, pos)), want) << "pos " << pos << ", gap " << gap << ", " << size << " bytes";
        }
    }
    d.mode = mode;
    zqb::clearState(d);
}

// Output clears the mask bit on every byte but the incoming non-ASCII ones,
// across the gap too.
TEST_F(TextScanTest, UnmaskedCopyAcrossTheGap) {
    zqb::clearState(zqb::flatDocument());
    const std::string incoming = "<r a=\"\xC3\xA9\"></r>";
    const std::vector<int32_t> high = {6, 7};
    zqb::spliceText(zqb::flatDocument(), 0, 0, incoming, &high);
    zqb::spliceText(zqb::flatDocument(), 4, 4, "\xE2\xE2");  // two masked bytes an edit wrote; the gap stands behind them
    ASSERT_EQ(zqb::flatDocument().docText.beforeGap().size(), 6u);
    const std::string expected = "<r abb=\"\xC3\xA9\"></r>";
    std::string out(expected.size(), '\0');
    zqb::copyUnmasked(zqb::flatDocument(), 0, static_cast<int32_t>(expected.size()), &out[0]);
    EXPECT_EQ(out, expected);
    std::string middle(5, '\0');
    zqb::copyUnmasked(zqb::flatDocument(), 5, 10, &middle[0]);
    EXPECT_EQ(middle, expected.substr(5, 5));
}

}  // namespace

namespace {

// The unmasked copy, in line for short ranges in front of the gap of a text
// without incoming bit-7 bytes and out of line for the rest, against the byte
// read plainly: ranges of every length up to past the short bound, at the
// start, inside and at the end of the text, on either side of the gap and
// across it, with and without a record of incoming bytes.
TEST_F(TextScanTest, UnmaskedCopyMatchesTheBytesReadPlainly) {
    std::mt19937 rng(9120);
    zqb::Document &d = zqb::flatDocument();
    for (int round = 0; round < 400; ++round) {
        zqb::clearState(d);
        const std::string model = randomBytes(rng, rng() % 90);
        const int32_t size = static_cast<int32_t>(model.size());
        std::vector<int32_t> high;
        if (round % 2)
            for (int32_t i = 0; i < size; ++i)
                if ((model[size_t(i)] & 0x80) && rng() % 2) high.push_back(i);
        zqb::spliceText(d, 0, 0, model, &high);
        const std::size_t gap = pickOffset(rng, model.size());
        d.docText.replace(gap, gap, {});
        ASSERT_EQ(d.highBytes.empty(), high.empty());
        for (int q = 0; q < 40; ++q) {
            const int32_t length = static_cast<int32_t>(rng() % 40);
            const int32_t from = rng() % 3 == 0 ? std::max(size - length, 0)
                                                : static_cast<int32_t>(rng() % (model.size() + 1));
            const int32_t to = std::min(from + length, size);
            std::string want;
            for (int32_t i = from; i < to; ++i) {
                const bool incoming = std::find(high.begin(), high.end(), i) != high.end();
                want += static_cast<char>(incoming ? model[size_t(i)] : model[size_t(i)] & 0x7F);
            }
            std::string out(want.size(), '#');
            zqb::copyUnmasked(d, from, to, &out[0]);
            ASSERT_EQ(out, want) << "from " << from << " to " << to << ", gap " << gap << ", " << size << " bytes, "
                                 << high.size() << " incoming";
        }
    }
    zqb::clearState(d);
}

}  // namespace

namespace {

// The word-at-a-time reads of the scans against plain byte loops: the search
// for either of two bytes and for a value's end (a blank or control byte, the
// quote, '>') from every start to every limit over texts of up to
// three words (a hit in every byte of a word, in the tail, none), and the
// name comparison of every length up to past two words, equal or differing in
// any one byte, bit 7 included.
TEST(PlainBytesTest, WordReadsMatchByteLoops) {
    std::mt19937 rng(3107);
    const unsigned char bytes[] = {'i', '>', 'x', ' ', 0xE9, 'i' | 0x80, '>' | 0x80, 0, '"', 0x20, 0x21, 0x1F, 0xA0};
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> text(rng() % 26);
        for (unsigned char &c : text) c = rng() % 4 ? 'x' : bytes[rng() % sizeof bytes];
        const zqb::PlainBytes t(text.data());
        const int32_t size = static_cast<int32_t>(text.size());
        for (int32_t from = 0; from <= size; ++from)
            for (int32_t limit = from; limit <= size; ++limit) {
                int32_t want = from;
                while (want < limit && text[size_t(want)] != 'i' && text[size_t(want)] != '>') ++want;
                ASSERT_EQ(t.findEither(from, limit, 'i', '>'), want) << "from " << from << " limit " << limit;
                for (const unsigned char quote : {'"', ' ', 'i'}) {
                    int32_t end = from;
                    while (end < limit && text[size_t(end)] > 0x20 && text[size_t(end)] != quote && text[size_t(end)] != '>')
                        ++end;
                    ASSERT_EQ(t.findValueEnd(from, limit, quote), end) << "from " << from << " limit " << limit;
                }
            }
    }
    // Blocks of exactly n bytes each, so a read beyond either is caught.
    for (std::size_t n = 0; n <= 20; ++n) {
        const std::unique_ptr<char[]> name(new char[n]);
        for (std::size_t k = 0; k < n; ++k) name[k] = static_cast<char>(bytes[rng() % sizeof bytes]);
        for (std::size_t differ = 0; differ <= n; ++differ) {
            // differ == n: the same bytes; otherwise one byte differs, by bit 7 or entirely.
            const std::unique_ptr<char[]> at(new char[n]);
            std::memcpy(at.get(), name.get(), n);
            if (differ < n) at[differ] = static_cast<char>(differ % 2 ? at[differ] ^ 0x80 : at[differ] ^ 0x01);
            EXPECT_EQ(zqb::sameBytes(at.get(), std::string_view(name.get(), n)), differ == n)
                << n << " bytes, differing at " << differ;
        }
    }
}

}  // namespace

TEST(ByteMoveTest, MovesAsMemmoveDoesWhateverTheOverlap) {
    // Every length about the pieces' sizes and past the 64-byte bound, with
    // the ranges apart or overlapping by any amount in either direction.
    std::string bytes(200, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + i % 53);
    for (std::size_t n = 0; n <= 70; ++n)
        for (std::size_t src = 60; src <= 70; src += 10)
            for (std::size_t dst = src - 60; dst <= src + 60; ++dst) {
                std::string moved = bytes, expected = bytes;
                zqb::moveBytes(&moved[dst], &moved[src], n);
                std::memmove(&expected[dst], &expected[src], n);
                ASSERT_EQ(moved, expected) << "n " << n << " from " << src << " to " << dst;
            }
}
