// The checks every call makes on a document, in line and word-wise, against
// their plain forms: the document test over short texts with the gap
// anywhere, the entry bounds over offsets at and around every bound.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "frame/document.h"

namespace {

// The plain form: with zeroWordIsNoDocument set, a loaded text counts as a document when one of
// its first four bytes is not zero. An empty text has no such byte and gives false.
bool plainHasDocument(const zqb::Document &d) {
    if (!d.docLoaded) return false;
    if (!d.mode.zeroWordIsNoDocument) return true;
    const std::string text = d.docText.str();
    for (std::size_t i = 0; i < text.size() && i < 4; ++i)
        if (text[i] != '\0') return true;
    return false;
}

// Checks the order within the open pair and within the close pair, and both against the text
// length; it does not compare nameEnd with closeStart.
bool plainEntryInText(const zqb::Document &d, const zqb::LevelEntry &e) {
    const int64_t length = static_cast<int64_t>(d.docText.size());
    return 0 <= e.openStart && e.openStart <= e.nameEnd && e.nameEnd <= length && 0 <= e.closeStart &&
           e.closeStart <= e.closeEnd && e.closeEnd <= length;
}

}  // namespace

TEST(DocumentChecks, DocumentTestAgreesWithTheByteByByteForm) {
    // Lengths up to 7 pass the four bytes tested. In a text of 5 with just the last byte set, that
    // byte must not count.
    for (std::size_t length = 0; length <= 7; ++length)
        for (unsigned bytes = 0; bytes < (1u << length); ++bytes) {
            std::string text(length, '\0');
            // Bit i of the mask makes byte i nonzero; the even places get 0x80, where just the
            // high bit is set.
            for (std::size_t i = 0; i < length; ++i)
                if (bytes & (1u << i)) text[i] = i % 2 ? 'x' : '\x80';
            for (std::size_t gap = 0; gap <= length; ++gap)
                for (const bool loaded : {false, true})
                    for (const bool zeroWord : {false, true}) {
                        zqb::Document d;
                        d.docText.assign(zqb::TextBlock(text));
                        // Inserting two bytes and removing them again leaves the text unchanged
                        // but its gap at this offset, so the first four bytes may lie on both
                        // sides of it.
                        d.docText.replace(gap, gap, "ab");
                        d.docText.replace(gap, gap + 2, "");
                        ASSERT_EQ(d.docText.str(), text);
                        d.docLoaded = loaded;
                        d.mode.zeroWordIsNoDocument = zeroWord;
                        ASSERT_EQ(zqb::hasDocument(d), plainHasDocument(d))
                            << "length " << length << " bytes " << bytes << " gap " << gap;
                    }
        }
}

TEST(DocumentChecks, EntryBoundsAgreeWithThePlainCompares) {
    for (const std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(9)}) {
        zqb::Document d;
        d.docText.assign(zqb::TextBlock(std::string(length, 'a')));
        const int32_t n = static_cast<int32_t>(length);
        // Values next to 0 and n catch a bound that is off by one, and the extremes catch
        // arithmetic that wraps. For short texts some values coincide, which just repeats a case.
        const int32_t offsets[] = {INT32_MIN, -2, -1, 0, 1, n - 1, n, n + 1, INT32_MAX - 1, INT32_MAX};
        for (const int32_t a : offsets)
            for (const int32_t b : offsets)
                for (const int32_t c : offsets)
                    for (const int32_t e : offsets) {
                        zqb::LevelEntry entry;
                        entry.openStart = a;
                        entry.nameEnd = b;
                        entry.closeStart = c;
                        entry.closeEnd = e;
                        ASSERT_EQ(zqb::entryInText(d, entry), plainEntryInText(d, entry))
                            << length << ": " << a << " " << b << " " << c << " " << e;
                    }
    }
}
