// Offsets and lengths are signed 32-bit: no text may reach 2^31 - 1 bytes. A
// file or stream that would give a longer one is refused before anything is
// read or allocated, an edit with "Out of memory" before anything changes.
// The bounds are tested without allocating them: sparse files and length
// arguments.
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>

#include "flat/flat_state.h"
#include "frame/document.h"
#include "support/allocation_failure.h"
#include "support/fixture.h"

using namespace zqbtest;
namespace fs = std::filesystem;

namespace {

const char *const kTooLarge = "Document too large: more than 2147483647 bytes";
constexpr int64_t kLongest = 2147483646;  // 2^31 - 2

class SizeLimitTest : public LibraryTest {};

TEST_F(SizeLimitTest, TheLongestTextIsTwoBytesBelowTwoToTheThirtyFirst) {
    EXPECT_EQ(zqb::kMaxTextLength, kLongest);
    struct LengthCase {
        int64_t length;
        bool accepted;
    };
    const LengthCase cases[] = {
        {0, true}, {kLongest - 1, true}, {kLongest, true}, {kLongest + 1, false}, {kLongest + 2, false},
        {int64_t(1) << 32, false},
    };
    for (const LengthCase &c : cases) {
        SCOPED_TRACE(c.length);
        if (c.accepted)
            EXPECT_NO_THROW(zqb::requireTextLength(c.length));
        else
            EXPECT_THROW(zqb::requireTextLength(c.length), std::bad_alloc);
    }
}

TEST_F(SizeLimitTest, AFileTooLargeIsRefusedWithoutReadingIt) {
    ASSERT_TRUE(load("<r>old</r>\n", "r"));
    const std::string before = st().fileName;
    struct FileCase {
        uintmax_t size;
        const char *error;
    };
    // A file of the longest text passes the measure and goes on to be read;
    // the heap here has no block for it.
    const FileCase cases[] = {
        {uintmax_t(kLongest), "Out of memory"},
        {uintmax_t(kLongest + 1), kTooLarge},
        {uintmax_t(kLongest + 2), kTooLarge},
        {uintmax_t(3000000000u), kTooLarge},
    };
    for (const FileCase &c : cases) {
        const uintmax_t size = c.size;
        SCOPED_TRACE(size);
        const std::string big = path("big.xml");
        writeTemp("big.xml", "<r>");
        std::error_code error;
        fs::resize_file(big, size, error);  // sparse: no block is written
        if (error) GTEST_SKIP() << "no sparse file of " << size << " bytes here: " << error.message();
        armAllocations(0, 1ul << 20);
        const zqb_flag flag = ZQB_readFile(big.c_str(), "r");
        disarmAllocations();
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(lastError(), c.error);
        // As for any failed load: no document, and the last file read stays the default target.
        EXPECT_FALSE(zqb::hasDocument(zqb::flatDocument()));
        EXPECT_EQ(st().fileName, before);
        fs::remove(big);
    }
}

TEST_F(SizeLimitTest, AStreamLengthWithoutRoomForThePrologueIsRefusedBeforeTheTextIsRead) {
    // 22 bytes of declaration and at most 80 of header line come on top.
    const int32_t longestAccepted = int32_t(kLongest - 102);
    struct StreamCase {
        int32_t length;
        const char *error;  // null: accepted
    };
    const StreamCase cases[] = {
        {INT32_MAX, kTooLarge},
        {longestAccepted + 2, kTooLarge},
        {longestAccepted + 1, kTooLarge},
        // Accepted; the text ends at its NUL before the length does.
        {longestAccepted, nullptr},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.length);
        ZQB_reset();
        armAllocations(0, 1ul << 20);
        const zqb_flag flag = ZQB_newStream("<cfg>x</cfg>", c.length);
        disarmAllocations();
        if (c.error) {
            EXPECT_EQ(flag, 0);
            EXPECT_EQ(lastError(), c.error);
            EXPECT_FALSE(zqb::hasDocument(zqb::flatDocument()));
        } else {
            EXPECT_EQ(flag, 1) << lastError();
            EXPECT_EQ(stream(), "<cfg>x</cfg>");
        }
    }
}

}  // namespace
