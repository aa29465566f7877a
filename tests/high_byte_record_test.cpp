// The record of incoming bit-7 bytes against a plain sorted list of offsets:
// every splice, overwrite and install leaves the same offsets, and every
// query answers the same, wherever the gap stands.
#include <algorithm>
#include <random>
#include <vector>

#include "frame/high_byte_record.h"
#include "support/fixture.h"

namespace {

// The record as a sorted list, changed the plain way.
struct Model {
    // Kept ascending and within [0, length); the binary search in sameRecord depends on that
    // order.
    std::vector<int32_t> offsets;
    int32_t length = 0;

    // Replaces the bytes in [cut, cutEnd) by inserted new ones; high holds offsets relative to
    // cut. With offsets {1, 4, 6}, splice(2, 5, 1, {0}) keeps 1, drops 4, adds 2 + 0 = 2 and moves
    // 6 to 6 + 1 - 3 = 4, giving {1, 2, 4}. Taking the three groups in this order keeps the list
    // sorted.
    void splice(int32_t cut, int32_t cutEnd, int32_t inserted, const std::vector<int32_t> &high) {
        std::vector<int32_t> next;
        for (const int32_t o : offsets)
            if (o < cut) next.push_back(o);
        for (const int32_t h : high) next.push_back(cut + h);
        for (const int32_t o : offsets)
            if (o >= cutEnd) next.push_back(o + inserted - (cutEnd - cut));
        offsets = next;
        length += inserted - (cutEnd - cut);
    }
    // The length stays as it is and no later offset moves; the overwritten places merely stop
    // being listed.
    void overwrite(int32_t pos, int32_t count) {
        offsets.erase(std::remove_if(offsets.begin(), offsets.end(),
                                     [&](int32_t o) { return o >= pos && o < pos + count; }),
                      offsets.end());
    }
    std::vector<int32_t> in(int32_t from, int32_t to) const {
        std::vector<int32_t> found;
        for (const int32_t o : offsets)
            if (o >= from && o < to) found.push_back(o);
        return found;
    }
};

// An offset in [0, size], often one of its ends.
int32_t pickOffset(std::mt19937 &rng, int32_t size) {
    // Half of the draws go straight to an end, where splices are most likely to go wrong. The + 1
    // makes size itself reachable and keeps the modulus above zero for an empty text.
    switch (rng() % 4) {
        case 0: return 0;
        case 1: return size;
        default: return static_cast<int32_t>(rng() % (static_cast<uint32_t>(size) + 1));
    }
}

// Ascending offsets in [0, length), each there with the given chance in 8
// (dense, as in a text of two-byte letters).
std::vector<int32_t> randomOffsets(std::mt19937 &rng, int32_t length, unsigned eighths) {
    // Zero eighths lists no offset and eight lists every one; callers draw 0 to 8, so both
    // extremes occur.
    std::vector<int32_t> offsets;
    for (int32_t i = 0; i < length; ++i)
        if (rng() % 8 < eighths) offsets.push_back(i);
    return offsets;
}

::testing::AssertionResult sameRecord(const zqb::HighByteRecord &record, const Model &model, std::mt19937 &rng) {
    if (record.offsets() != model.offsets) return ::testing::AssertionFailure() << "offsets differ";
    if (record.count() != model.offsets.size()) return ::testing::AssertionFailure() << "count differs";
    if (record.empty() != model.offsets.empty()) return ::testing::AssertionFailure() << "empty() differs";
    // Runs from -1 to length inclusive, so the offsets just outside the text are asked for too and
    // must be answered with false.
    for (int32_t i = -1; i <= model.length; ++i) {
        const bool expected = std::binary_search(model.offsets.begin(), model.offsets.end(), i);
        if (record.contains(i) != expected) return ::testing::AssertionFailure() << "contains(" << i << ") differs";
    }
    for (int q = 0; q < 20; ++q) {
        int32_t from = pickOffset(rng, model.length);
        int32_t to = pickOffset(rng, model.length);
        if (from > to && q % 4 != 0) std::swap(from, to);  // now and then an empty, reversed range
        std::vector<int32_t> seen;
        record.forEachIn(from, to, [&](int32_t o) { seen.push_back(o); });
        // Comparing whole vectors also catches offsets visited twice or out of order.
        if (seen != model.in(from, to))
            return ::testing::AssertionFailure() << "forEachIn(" << from << ", " << to << ") differs";
    }
    return ::testing::AssertionSuccess();
}

TEST(HighByteRecordTest, EmptyRecordAnswersNothing) {
    zqb::HighByteRecord record;
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(record.contains(0));
    // A null list means that none of the ten inserted bytes has bit 7 set.
    record.splice(0, 0, 10, nullptr);
    record.overwrite(2, 3);
    bool visited = false;
    record.forEachIn(0, 10, [&](int32_t) { visited = true; });
    EXPECT_FALSE(visited);
    EXPECT_TRUE(record.offsets().empty());
    record.install({1, 4}, 6);
    record.clear();
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(record.contains(1));
}

TEST(HighByteRecordTest, SplicesOverwritesAndInstallsMatchASortedList) {
    // The fixed seed repeats the same sequence on each run, so the round and step in a failure
    // message lead back to the same edit. sameRecord draws from this generator as well: changing
    // its number of queries changes all later edits.
    std::mt19937 rng(4711);
    for (int round = 0; round < 150; ++round) {
        zqb::HighByteRecord record;
        Model model;
        model.length = static_cast<int32_t>(rng() % 120);
        model.offsets = randomOffsets(rng, model.length, rng() % 9);
        record.install(model.offsets, model.length);
        ASSERT_TRUE(sameRecord(record, model, rng)) << "round " << round << " install";
        for (int step = 0; step < 40; ++step) {
            // Of 16 values, 0 to 10 splice, 11 to 13 overwrite, 14 installs a new text and 15
            // clears.
            const unsigned op = rng() % 16;
            if (op < 11) {
                int32_t cut = pickOffset(rng, model.length);
                int32_t cutEnd = pickOffset(rng, model.length);
                if (cut > cutEnd) std::swap(cut, cutEnd);
                if (op < 3) cutEnd = cut;  // a pure insertion
                // Op 3 inserts nothing and is thus a pure deletion, the counterpart of ops 0 to 2.
                const int32_t inserted = op == 3 ? 0 : static_cast<int32_t>(rng() % 24);
                const std::vector<int32_t> high = randomOffsets(rng, inserted, rng() % 9);
                // Null may stand in only for an empty list, since the model is always given high
                // itself. The draw comes first in the condition, so it is made whether or not high
                // is empty.
                record.splice(cut, cutEnd, inserted, rng() % 4 == 0 && high.empty() ? nullptr : &high);
                model.splice(cut, cutEnd, inserted, high);
            } else if (op < 14) {
                const int32_t pos = pickOffset(rng, model.length);
                // Keeps pos + count within the text; at pos == length the modulus is 1 and the
                // count 0.
                const int32_t count = static_cast<int32_t>(rng() % (static_cast<uint32_t>(model.length - pos) + 1));
                record.overwrite(pos, count);
                model.overwrite(pos, count);
            } else if (op == 14) {
                model.length = static_cast<int32_t>(rng() % 120);
                model.offsets = randomOffsets(rng, model.length, rng() % 9);
                record.install(model.offsets, model.length);
            } else {
                record.clear();
                // The length returns to 0 as well, so the following splices build up from an empty
                // text.
                model = Model();
            }
            ASSERT_TRUE(sameRecord(record, model, rng)) << "round " << round << " step " << step << " op " << op;
        }
    }
}

// Many small edits walking front to back and back to front over a record of
// dense entries, the gap crossing every entry in both directions.
TEST(HighByteRecordTest, GapWalksAcrossTheWholeRecord) {
    std::mt19937 rng(1234);
    zqb::HighByteRecord record;
    Model model;
    model.length = 400;
    model.offsets = randomOffsets(rng, model.length, 6);
    record.install(model.offsets, model.length);
    const std::vector<int32_t> high = {0};
    // Each pass cuts three bytes and inserts two, so the bound shrinks along with the walk: 50
    // passes, the last at 343, take the length from 400 to 350.
    for (int32_t pos = 0; pos + 3 <= model.length; pos += 7) {
        record.splice(pos, pos + 3, 2, &high);
        model.splice(pos, pos + 3, 2, high);
    }
    ASSERT_TRUE(sameRecord(record, model, rng));
    // Starts at 345 and goes down to 3. Each pass lengthens the text by three, but only behind the
    // positions still to come, so they need no adjustment.
    for (int32_t pos = model.length - 5; pos >= 0; pos -= 9) {
        record.splice(pos, pos + 2, 5, nullptr);
        model.splice(pos, pos + 2, 5, {});
        // This place lies among the five bytes just inserted without any high one, so the
        // overwrite must leave the offsets unchanged.
        record.overwrite(pos + 3, 1);
        model.overwrite(pos + 3, 1);
    }
    ASSERT_TRUE(sameRecord(record, model, rng));
}

}  // namespace
