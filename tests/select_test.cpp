#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/api_call.h"
#include "flat/flat_state.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "navigation/select.h"
#include "oracle/next_group_oracle.h"
#include "oracle/tag_oracle.h"
#include "support/fixture.h"
#include "zqb.h"

using namespace zqbtest;

namespace {

const char *const kNoDocumentMessage = "Execute, successfully, ZQB_readFile first. PLEASE!";
const char *const kStaleMessage = "The current group was deleted: select a group first";

std::string withProlog(const std::string &root) { return "<?xml version=\"1.0\"?>\n" + root + "\n"; }

struct TableCopy {
    std::array<zqb::LevelEntry, zqb::kLevelCount> entries;
    int32_t depth;
    bool operator==(const TableCopy &o) const { return entries == o.entries && depth == o.depth; }
};

class SelectTest : public LibraryTest {
protected:
    static const zqb::LevelEntry &entry(int e) { return st().levelTable[e]; }

    static TableCopy table() {
        TableCopy copy;
        for (int e = 0; e < zqb::kLevelCount; ++e) copy.entries[size_t(e)] = entry(e);
        copy.depth = st().depth;
        return copy;
    }

    // The element held in entry e, from its '<' to past its end tag, bit 7 cleared.
    static std::string element(int e) {
        std::string text = st().docText.str().substr(size_t(entry(e).openStart), size_t(entry(e).closeEnd - entry(e).openStart));
        for (char &c : text) c = char(c & 0x7F);
        return text;
    }

    static int32_t offsetOf(const std::string &needle, int nth = 1) {
        size_t at = std::string::npos;
        for (size_t from = 0; nth-- > 0; from = at + 1) at = st().docText.str().find(needle, from);
        return at == std::string::npos ? -1 : int32_t(at);
    }
};

using SelectCall = zqb_flag(ZQB_CALL *)(const char *, int32_t);

}  // namespace

TEST_F(SelectTest, MatchesAreCountedAcrossDescendants) {
    ASSERT_TRUE(load(withProlog("<a><c><b>1</b></c><b>2</b></a>"), "a"));
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    EXPECT_EQ(element(2), "<b>1</b>");
    EXPECT_EQ(entry(1).childOrdinal, 1);
    ASSERT_EQ(ZQB_getNextGroup("b", 1), 1);
    EXPECT_EQ(element(2), "<b>2</b>");
    EXPECT_EQ(entry(2).openStart, offsetOf("<b>", 2));
    EXPECT_EQ(entry(1).childOrdinal, 2);
    EXPECT_EQ(st().depth, 2);
}

TEST_F(SelectTest, FirstEndTagOfTheNameClosesTheElement) {
    ASSERT_TRUE(load(withProlog("<a><b><b>x</b></b></a>"), "a"));
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    const zqb::LevelEntry outer = entry(2);
    EXPECT_EQ(outer.openStart, offsetOf("<b>"));
    EXPECT_EQ(outer.nameEnd, outer.openStart + 2);
    EXPECT_EQ(outer.childOrdinal, 0);
    EXPECT_EQ(outer.closeStart, offsetOf("</b>"));
    EXPECT_EQ(outer.closeEnd, outer.closeStart + 4);

    ASSERT_EQ(ZQB_getNextGroup("b", 1), 1);
    EXPECT_EQ(entry(2).openStart, offsetOf("<b>", 2));
    EXPECT_EQ(entry(2).closeStart, outer.closeStart);

    const TableCopy before = table();
    EXPECT_EQ(ZQB_getNextGroup("b", 1), 0);
    EXPECT_EQ(lastError(), "Can't find any more groups b");
    EXPECT_TRUE(table() == before);
}

TEST_F(SelectTest, StartTagNeedsTheWholeNameAndADelimiter) {
    struct Case {
        const char *body;
        bool found;
    };
    const Case cases[] = {
        {"<items></items>", false},          {"<item2></item2>", false},
        {"<item></item>", true},             {"<item id=\"1\"></item>", true},
        {"<item\tid=\"1\"></item>", true},    {"<item\n></item>", true},
        {"<Item></Item>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(load(withProlog(std::string("<r>") + c.body + "</r>"), "r"));
        EXPECT_EQ(ZQB_getFrstGroup("item", 1), c.found ? 1 : 0);
        if (c.found) EXPECT_EQ(element(2), c.body);
        else EXPECT_EQ(lastError(), "Can't find GROUP item");
    }
}

TEST_F(SelectTest, MaskedTextNeverMatches) {
    ASSERT_TRUE(load(withProlog("<r><!-- <b>c</b> --><x t=\"<b>q</b>\">b &lt;b&gt;</x><b>real</b></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    EXPECT_EQ(element(2), "<b>real</b>");
    EXPECT_EQ(ZQB_getNextGroup("b", 1), 0);
    EXPECT_EQ(lastError(), "Can't find any more groups b");
}

TEST_F(SelectTest, LevelThirtyFillsTheLastEntry) {
    std::string body = "x";
    for (int k = 30; k >= 1; --k) body = "<g" + std::to_string(k) + ">" + body + "</g" + std::to_string(k) + ">";
    ASSERT_TRUE(load(withProlog("<r>" + body + "</r>"), "r"));
    for (int k = 1; k <= 30; ++k) ASSERT_EQ(ZQB_getFrstGroup(("g" + std::to_string(k)).c_str(), k), 1) << k;
    EXPECT_EQ(element(31), "<g30>x</g30>");
    EXPECT_EQ(st().depth, 31);

    const TableCopy before = table();
    for (int level : {31, -1, 1000, INT32_MIN}) {
        for (SelectCall call : {&ZQB_getFrstGroup, &ZQB_getNextGroup, &ZQB_getLastGroup}) {
            EXPECT_EQ(call("g1", level), 0);
            EXPECT_EQ(lastError(), "Too deep! Limit 30");
        }
    }
    EXPECT_TRUE(table() == before);
    EXPECT_EQ(ZQB_deProfundis(), 29);
    EXPECT_EQ(st().depth, 30);
}

TEST_F(SelectTest, ParentMustBeSelected) {
    ASSERT_TRUE(load(withProlog("<r><a><b></b></a></r>"), "r"));
    const TableCopy before = table();
    for (SelectCall call : {&ZQB_getFrstGroup, &ZQB_getGroup, &ZQB_getNextGroup, &ZQB_getNextElement, &ZQB_getLastGroup}) {
        EXPECT_EQ(call("b", 2), 0);
        EXPECT_EQ(lastError(), "Higher group missing b");
    }
    EXPECT_TRUE(table() == before);
}

TEST_F(SelectTest, NextWithNothingSelectedTakesTheFirstMatch) {
    ASSERT_TRUE(load(withProlog("<r><a>1</a><a>2</a></r>"), "r"));
    const TableCopy before = table();
    EXPECT_EQ(ZQB_getNextElement("z", 1), 0);
    EXPECT_EQ(lastError(), "Can't find any groups z");
    EXPECT_TRUE(table() == before);

    ASSERT_EQ(ZQB_getNextGroup("a", 1), 1);
    EXPECT_EQ(element(2), "<a>1</a>");
    EXPECT_EQ(entry(1).childOrdinal, 1);
    EXPECT_EQ(ZQB_getNextGroup("z", 1), 0);
    EXPECT_EQ(lastError(), "Can't find any more groups z");
}

TEST_F(SelectTest, OrdinalCarriesOverToAnotherName) {
    ASSERT_TRUE(load(withProlog("<r><y>1</y><x>0</x><y>2</y><y>3</y></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("x", 1), 1);
    ASSERT_EQ(ZQB_getNextGroup("y", 1), 1);
    EXPECT_EQ(element(2), "<y>2</y>");
    EXPECT_EQ(entry(1).childOrdinal, 2);
}

TEST_F(SelectTest, SelectionReplacesTheDeeperPath) {
    ASSERT_TRUE(load(withProlog("<r><a><b><c><d>1</d></c></b></a><e></e></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    ASSERT_EQ(ZQB_getFrstGroup("c", 3), 1);
    EXPECT_EQ(st().depth, 4);
    EXPECT_EQ(zqb::currentLevel(zqb::flatDocument()), 4);

    ASSERT_EQ(ZQB_getFrstGroup("e", 1), 1);
    EXPECT_EQ(element(2), "<e></e>");
    EXPECT_FALSE(entry(3).populated());
    EXPECT_FALSE(entry(4).populated());
    EXPECT_EQ(st().depth, 2);
    EXPECT_EQ(entry(1).childOrdinal, 1);
}

TEST_F(SelectTest, ReselectingClearsTheWholeDeeperPath) {
    // From the full thirty levels back to a shallower one: the entries behind
    // the new selection are cleared wherever they start and end in the table.
    std::string body = "x";
    for (int k = 30; k >= 1; --k) body = "<g" + std::to_string(k) + ">" + body + "</g" + std::to_string(k) + ">";
    ASSERT_TRUE(load(withProlog("<r>" + body + "</r>"), "r"));
    for (int level : {1, 2, 3, 5, 6, 7, 9, 10, 13, 14, 15, 28, 29, 30}) {
        for (int k = 1; k <= 30; ++k) ASSERT_EQ(ZQB_getFrstGroup(("g" + std::to_string(k)).c_str(), k), 1) << k;
        ASSERT_EQ(ZQB_getFrstGroup(("g" + std::to_string(level)).c_str(), level), 1) << level;
        EXPECT_EQ(element(level + 1).rfind("<g" + std::to_string(level) + ">", 0), 0u) << level;
        EXPECT_EQ(st().depth, level + 1);
        EXPECT_EQ(zqb::currentLevel(zqb::flatDocument()), level + 1);
        for (int e = level + 2; e < zqb::kLevelCount; ++e)
            EXPECT_TRUE(entry(e) == zqb::LevelEntry()) << "selected at level " << level << ", entry " << e;
    }
}

TEST_F(SelectTest, LastGroupSucceedsWithTheSearchMessageLeft) {
    ASSERT_TRUE(load(withProlog("<r><b>1</b><a></a><b>2</b><b>3</b></r>"), "r"));
    ASSERT_EQ(ZQB_getLastGroup("b", 1), 1);
    EXPECT_EQ(element(2), "<b>3</b>");
    EXPECT_EQ(entry(1).childOrdinal, 3);
    EXPECT_EQ(st().depth, 2);
    EXPECT_EQ(lastError(), "Can't find any more groups b");

    const TableCopy before = table();
    EXPECT_EQ(ZQB_getLastGroup("z", 1), 0);
    EXPECT_EQ(lastError(), "Can't find GROUP z");
    EXPECT_TRUE(table() == before);
}

TEST_F(SelectTest, DeProfundisDropsOneLevelDownToTheRoot) {
    ASSERT_TRUE(load(withProlog("<r><a><b></b></a></r>"), "r"));
    TableCopy before = table();
    EXPECT_EQ(ZQB_deProfundis(), 0);
    EXPECT_TRUE(table() == before);

    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    EXPECT_EQ(entry(2).childOrdinal, 1);
    EXPECT_EQ(ZQB_deProfundis(), 1);
    EXPECT_FALSE(entry(3).populated());
    EXPECT_EQ(entry(2).childOrdinal, 0);
    EXPECT_EQ(st().depth, 2);

    EXPECT_EQ(ZQB_deProfundis(), 0);
    EXPECT_FALSE(entry(2).populated());
    EXPECT_EQ(entry(1).childOrdinal, 0);
    EXPECT_EQ(st().depth, 1);

    before = table();
    EXPECT_EQ(ZQB_deProfundis(), 0);
    EXPECT_TRUE(table() == before);
}

TEST_F(SelectTest, DeProfundisResultContinuesAtTheRightLevel) {
    ASSERT_TRUE(load(withProlog("<r><a><b>1</b><b>2</b></a><a><b>3</b></a></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    const int32_t level = ZQB_deProfundis();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(element(2), "<a><b>1</b><b>2</b></a>");
    // The dropped level's ordinal is gone: b starts again inside this a.
    ASSERT_EQ(ZQB_getNextGroup("b", 2), 1);
    EXPECT_EQ(element(3), "<b>1</b>");
    ZQB_deProfundis();
    ASSERT_EQ(ZQB_getNextGroup("a", level), 1);
    EXPECT_EQ(element(2), "<a><b>3</b></a>");
}

TEST_F(SelectTest, LevelZeroSearchesTheWholeRoot) {
    ASSERT_TRUE(load(withProlog("<r><a><b>1</b></a></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    const zqb::LevelEntry root = entry(1);

    ASSERT_EQ(ZQB_getFrstGroup("r", 0), 1);
    EXPECT_EQ(entry(1).openStart, root.openStart);
    EXPECT_EQ(entry(1).nameEnd, root.nameEnd);
    EXPECT_EQ(entry(1).closeStart, root.closeStart);
    EXPECT_EQ(entry(1).closeEnd, root.closeEnd);
    for (int e = 2; e < zqb::kLevelCount; ++e) EXPECT_FALSE(entry(e).populated()) << e;
    EXPECT_EQ(st().depth, 1);
    EXPECT_EQ(entry(0).childOrdinal, 1);

    ASSERT_EQ(ZQB_getFrstGroup("b", 0), 1);
    EXPECT_EQ(element(1), "<b>1</b>");
    EXPECT_EQ(st().depth, 1);
}

TEST_F(SelectTest, RootAtOffsetZeroHasNoLevelZero) {
    ASSERT_TRUE(load("<r><a></a></r>", "r"));
    EXPECT_EQ(ZQB_getFrstGroup("r", 0), 0);
    EXPECT_EQ(lastError(), "Higher group missing r");
    EXPECT_EQ(ZQB_getFrstGroup("a", 1), 1);
}

TEST_F(SelectTest, EveryCallNeedsADocument) {
    auto expectRefused = [] {
        for (SelectCall call : {&ZQB_getFrstGroup, &ZQB_getGroup, &ZQB_getNextGroup, &ZQB_getNextElement, &ZQB_getLastGroup}) {
            EXPECT_EQ(call("a", 40), 0);
            EXPECT_EQ(lastError(), kNoDocumentMessage);
        }
    };
    expectRefused();
    EXPECT_EQ(ZQB_deProfundis(), 0);

    ASSERT_TRUE(load(withProlog("<r><a><b></b></a></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    ZQB_reset();
    expectRefused();
    // The table keeps what it held, and deProfundis makes no document test.
    EXPECT_EQ(ZQB_deProfundis(), 1);
    EXPECT_EQ(st().depth, 2);
}

TEST_F(SelectTest, AliasesForwardUnchanged) {
    ASSERT_TRUE(load(withProlog("<r><a>1</a><a>2</a></r>"), "r"));
    ASSERT_EQ(ZQB_getGroup("a", 1), 1);
    EXPECT_EQ(element(2), "<a>1</a>");
    ASSERT_EQ(ZQB_getNextElement("a", 1), 1);
    EXPECT_EQ(element(2), "<a>2</a>");
    EXPECT_EQ(ZQB_getNextElement("a", 1), 0);
    EXPECT_EQ(lastError(), "Can't find any more groups a");
    EXPECT_EQ(ZQB_getGroup("z", 1), 0);
    EXPECT_EQ(lastError(), "Can't find GROUP z");
}

TEST_F(SelectTest, StartTagWithoutEndTagFails) {
    ASSERT_TRUE(load(withProlog("<r><a x=\"1\"><b></b></r>"), "r"));
    const TableCopy before = table();
    EXPECT_EQ(ZQB_getFrstGroup("a", 1), 0);
    EXPECT_EQ(lastError(), "Can't find GROUP a");
    EXPECT_EQ(ZQB_getNextGroup("a", 1), 0);
    EXPECT_EQ(lastError(), "Can't find any groups a");
    EXPECT_TRUE(table() == before);
}

TEST_F(SelectTest, LongNamesAreRefusedAfterTheOwnChecks) {
    const std::string longName(257, 'n');
    const std::string longest(256, 'n');
    EXPECT_EQ(ZQB_getFrstGroup(longName.c_str(), 1), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);

    ASSERT_TRUE(load(withProlog("<r><" + longest + ">v</" + longest + "></r>"), "r"));
    const TableCopy before = table();
    EXPECT_EQ(ZQB_getFrstGroup(longName.c_str(), 31), 0);
    EXPECT_EQ(lastError(), "Too deep! Limit 30");
    EXPECT_EQ(ZQB_getFrstGroup(longName.c_str(), 2), 0);
    EXPECT_EQ(lastError(), ("Higher group missing " + longName).substr(0, 255));
    for (SelectCall call : {&ZQB_getFrstGroup, &ZQB_getNextGroup, &ZQB_getLastGroup}) {
        EXPECT_EQ(call(longName.c_str(), 1), 0);
        EXPECT_EQ(lastError(), "Name too long: more than 256 bytes");
    }
    EXPECT_TRUE(table() == before);

    ASSERT_EQ(ZQB_getFrstGroup(longest.c_str(), 1), 1);
    EXPECT_EQ(entry(2).closeEnd - entry(2).closeStart, 259);
}

TEST_F(SelectTest, NullNameReadsAsEmpty) {
    ASSERT_TRUE(load(withProlog("<r><a></a></r>"), "r"));
    EXPECT_EQ(ZQB_getFrstGroup(nullptr, 1), 0);
    EXPECT_EQ(lastError(), "Can't find GROUP ");
    EXPECT_EQ(ZQB_getNextGroup(nullptr, 1), 0);
    EXPECT_EQ(lastError(), "Can't find any groups ");
}

TEST_F(SelectTest, RootNotFoundLeavesNothingToSelectIn) {
    // Start tag without end tag, end tag without start tag, neither.
    for (const char *text : {"<?xml?>\n<r><a></a>\n", "<?xml?>\n</r><a></a>\n", "<?xml?>\n<a></a>\n"}) {
        SCOPED_TRACE(text);
        ASSERT_FALSE(load(text, "r"));
        for (int level : {0, 1}) {
            EXPECT_EQ(ZQB_getFrstGroup("a", level), 0);
            EXPECT_EQ(lastError(), "Higher group missing a");
            EXPECT_EQ(ZQB_getLastGroup("a", level), 0);
            EXPECT_EQ(lastError(), "Higher group missing a");
        }
        EXPECT_EQ(ZQB_deProfundis(), 0);
    }
}

TEST_F(SelectTest, StaleEntryIsNoParentUntilReplaced) {
    ASSERT_TRUE(load(withProlog("<r><a><b>1</b></a><a><b>2</b></a></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_delGroup("a"), 1);
    EXPECT_EQ(st().staleEntry, 2);
    const TableCopy before = table();
    EXPECT_EQ(ZQB_getFrstGroup("b", 2), 0);
    EXPECT_EQ(lastError(), kStaleMessage);
    EXPECT_EQ(ZQB_getNextGroup("b", 2), 0);
    EXPECT_EQ(lastError(), kStaleMessage);
    EXPECT_EQ(ZQB_getFrstGroup("b", 3), 0);
    EXPECT_EQ(lastError(), "Higher group missing b");
    EXPECT_TRUE(table() == before);
    EXPECT_EQ(st().staleEntry, 2);

    // A failed selection that would replace it leaves it stale.
    EXPECT_EQ(ZQB_getFrstGroup("z", 1), 0);
    EXPECT_EQ(st().staleEntry, 2);
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    EXPECT_EQ(st().staleEntry, -1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    EXPECT_EQ(element(3), "<b>2</b>");
}

TEST_F(SelectTest, StaleEntryEndsWhenASelectionAboveClearsIt) {
    ASSERT_TRUE(load(withProlog("<r><a><b><c></c></b></a></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    ASSERT_EQ(ZQB_delGroup("b"), 1);
    EXPECT_EQ(st().staleEntry, 3);
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    EXPECT_EQ(st().staleEntry, -1);
    EXPECT_FALSE(entry(3).populated());

    ASSERT_TRUE(load(withProlog("<r><a><b><c></c></b><b></b></a></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    ASSERT_EQ(ZQB_delGroup("b"), 1);
    EXPECT_EQ(ZQB_deProfundis(), 1);
    EXPECT_EQ(st().staleEntry, -1);
    EXPECT_EQ(ZQB_getFrstGroup("b", 2), 1);
}

TEST_F(SelectTest, DeletedRootRefusesEverySelection) {
    ASSERT_TRUE(load(withProlog("<r><a></a></r>"), "r"));
    ASSERT_EQ(ZQB_delGroup("r"), 1);
    for (int level : {0, 1}) {
        for (SelectCall call : {&ZQB_getFrstGroup, &ZQB_getNextGroup, &ZQB_getLastGroup}) {
            EXPECT_EQ(call("r", level), 0);
            EXPECT_EQ(lastError(), kStaleMessage);
        }
    }
    EXPECT_EQ(ZQB_deProfundis(), 0);
    EXPECT_EQ(st().staleEntry, 0);
    ASSERT_TRUE(load(withProlog("<r><a></a></r>"), "r"));
    EXPECT_EQ(ZQB_getFrstGroup("a", 1), 1);
}

// The next-sibling search continues behind the match recorded for its level;
// these are the cases where that record must not be used.
TEST_F(SelectTest, ContinuationFollowsChangesOfTheTextAndTheParent) {
    ASSERT_TRUE(load(withProlog("<r><b>1</b><b>2</b><b>3</b><b>4</b><b>5</b></r>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    ASSERT_EQ(ZQB_getNextGroup("b", 1), 1);
    EXPECT_EQ(element(2), "<b>2</b>");

    // The first start tag renamed in place: the table does not change, the count does.
    zqb::writeInPlace(zqb::flatDocument(), offsetOf("<b>") + 1, "c");
    ASSERT_EQ(ZQB_getNextGroup("b", 1), 1);
    EXPECT_EQ(element(2), "<b>4</b>");

    // The parent's ordinal lowered, as a re-selection does.
    zqb::flatDocument().levelTable[1].childOrdinal -= 1;
    ASSERT_EQ(ZQB_getNextGroup("b", 1), 1);
    EXPECT_EQ(element(2), "<b>4</b>");
    EXPECT_EQ(entry(1).childOrdinal, 3);

    // Another name at the same level counts from the start; its failure
    // leaves the place of b as it was.
    ASSERT_EQ(ZQB_getNextGroup("c", 1), 0);
    EXPECT_EQ(lastError(), "Can't find any more groups c");
    ASSERT_EQ(ZQB_getNextGroup("b", 1), 1);
    EXPECT_EQ(element(2), "<b>5</b>");
    EXPECT_EQ(ZQB_getNextGroup("b", 1), 0);
    EXPECT_EQ(lastError(), "Can't find any more groups b");
}

TEST_F(SelectTest, NestedLoopsKeepEachLevelsPlace) {
    ASSERT_TRUE(load(withProlog("<r><a><b>1</b><b>2</b></a><a><b>3</b></a><a><b>4</b><b>5</b></a></r>"), "r"));
    std::string seen;
    for (zqb_flag a = ZQB_getFrstGroup("a", 1); a; a = ZQB_getNextGroup("a", 1)) {
        seen += '[';
        for (zqb_flag b = ZQB_getFrstGroup("b", 2); b; b = ZQB_getNextGroup("b", 2)) seen += element(3).substr(3, 1);
        seen += ']';
    }
    EXPECT_EQ(seen, "[12][3][45]");
}

namespace {

// A random document of a few names, nested, with comments, quoted values and
// element text that hold tags, and some elements without end tag.
std::string randomDocument(std::mt19937 &rng) {
    const char *names[] = {"a", "b", "ab", "c"};
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::function<std::string(int)> group = [&](int depthLeft) {
        const std::string name = names[pick(4)];
        std::string out = "<" + name;
        switch (pick(5)) {
        case 0: out += " id=\"" + std::to_string(pick(9)) + "\""; break;
        case 1: out += " t=\"<b>x</b>\""; break;
        case 2: out += "\n"; break;
        default: break;
        }
        out += ">";
        const int children = depthLeft > 0 ? pick(4) : 0;
        for (int k = 0; k < children; ++k) {
            switch (pick(8)) {
            case 0: out += "<!--<a></a>-->"; break;
            case 1: out += "\n  "; break;
            case 2: out += "<a/>"; break;
            default: break;
            }
            out += group(depthLeft - 1);
        }
        if (children == 0) out += pick(2) ? "text" : "";
        if (pick(25) != 0) out += "</" + name + ">";
        return out;
    };
    std::string body;
    const int top = 1 + pick(6);
    for (int k = 0; k < top; ++k) body += group(4);
    return withProlog("<r>" + body + "</r>");
}

}  // namespace

struct SelectCase {
    const char *what;
    uint8_t (*model)(oracle::Selection &, const std::string &, int32_t);
    SelectCall library;
};
// Weighted: next twice as often as first, last rarely.
const SelectCase kSelectCalls[] = {
    {"first", oracle::getFrstGroup, &ZQB_getFrstGroup}, {"first", oracle::getFrstGroup, &ZQB_getFrstGroup},
    {"next", oracle::getNextGroup, &ZQB_getNextGroup},   {"next", oracle::getNextGroup, &ZQB_getNextGroup},
    {"next", oracle::getNextGroup, &ZQB_getNextGroup},   {"last", oracle::getLastGroup, &ZQB_getLastGroup},
};

// Random call sequences compared with the literal ordinal count after every
// call: result, level table, depth and message.
TEST_F(SelectTest, AgreesWithTheOrdinalCount) {
    std::mt19937 rng(20070301);
    const char *names[] = {"a", "b", "ab", "c", "r"};
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(load(randomDocument(rng), "r")) << round;
        for (int step = 0; step < 300; ++step) {
            const std::string name = names[pick(5)];
            const int current = zqb::currentLevel(zqb::flatDocument());
            int32_t level = pick(10) == 0 ? pick(34) - 2 : pick(current + 2);
            oracle::Selection model = oracle::snapshot(zqb::flatDocument());
            int32_t expected = 0;
            int32_t actual = 0;
            std::string what;
            const int op = pick(10);
            if (op < 6) {
                const SelectCase &call = kSelectCalls[op];
                what = call.what;
                expected = call.model(model, name, level);
                actual = call.library(name.c_str(), level);
            } else if (op == 6) {
                what = "up";
                expected = oracle::deProfundis(model);
                actual = ZQB_deProfundis();
            } else if (op == 7) {
                // Re-selection of the current element, as a deletion does it.
                what = "again";
                if (current < 1) continue;
                level = current - 1;
                model.table[level].childOrdinal -= 1;
                expected = oracle::getNextGroup(model, name, level);
                if (!expected) model.table[level].childOrdinal += 1;
                zqb::flatDocument().levelTable[level].childOrdinal -= 1;
                actual = ZQB_getNextGroup(name.c_str(), level);
                if (!actual) zqb::flatDocument().levelTable[level].childOrdinal += 1;
            } else if (op == 8) {
                // A same-length change of a tag name somewhere in the text.
                const std::string text = st().docText.str();
                const size_t at = text.find('<', size_t(pick(int(text.size()))));
                if (at != std::string::npos && at + 1 < text.size() && text[at + 1] == 'a')
                    zqb::writeInPlace(zqb::flatDocument(), int32_t(at + 1), "b");
                continue;
            } else {
                // Tags inserted anywhere, often between a selected element and
                // the next match the search remembers, with the table moved
                // as an insertion moves it.
                static const char *const inserted[] = {"<a></a>", "<b>", "</b>", "x", "<ab></ab>"};
                const char *bytes = inserted[pick(5)];
                int32_t at = 1 + pick(int(st().docText.size()));
                // Half of them inside the current element, behind its start tag.
                const zqb::LevelEntry &e = entry(current >= 0 ? current : 0);
                if (pick(2) && current >= 1 && e.closeStart > e.nameEnd)
                    at = e.nameEnd + 1 + pick(e.closeStart - e.nameEnd);
                zqb::spliceText(zqb::flatDocument(), at, at, bytes);
                zqb::shiftLevels(zqb::flatDocument(), at, at, int32_t(std::strlen(bytes)));
                continue;
            }
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + " " + what + " " +
                         name + " " + std::to_string(level));
            ASSERT_EQ(actual, expected);
            for (int e = 0; e < zqb::kLevelCount; ++e) ASSERT_TRUE(entry(e) == model.table[e]) << "entry " << e;
            ASSERT_EQ(st().depth, model.depth);
            ASSERT_EQ(lastError(), model.error);
        }
    }
}

// A selection walks its element with the bytes read in place where they lie
// in front of the gap, and looks a bounded way behind the end tag for the
// next start tag, where the next search then starts. Chains of next searches
// against the literal ordinal count: the next match just inside, at and just
// past that bound, behind candidates that are no start tag, elements of the
// same name inside, names of one to three bytes against a root end tag at
// the text's end, the gap anywhere, and tags inserted around the bound
// between two searches.
TEST_F(SelectTest, NextSearchesAgreeWithTheOrdinalCountAroundTheLookAhead) {
    struct Filler {
        const char *what;
        std::string (*make)(std::size_t length);
    };
    const Filler fillers[] = {
        {"blanks", [](std::size_t length) { return std::string(length, ' '); }},
        {"line ends", [](std::size_t length) { return std::string(length, '\n'); }},
        {"candidates", [](std::size_t length) {
             // Tags whose names share the first byte, none of them the name.
             std::string out;
             while (out.size() + 5 <= length) out += out.size() % 2 ? "<gx/>" : "</gx>";
             return out + std::string(length - out.size(), ' ');
         }},
        {"comment", [](std::size_t length) {
             return length < 7 ? std::string(length, ' ') : "<!--" + std::string(length - 7, 'g') + "-->";
         }},
    };
    const std::size_t lengths[] = {0, 1, 2, 495, 500, 505, 508, 509, 510, 511, 512, 513, 514, 515, 520, 530, 1100};
    const std::string inners[] = {"", "text", "<g>in</g>", "<h/><g2></g2>", "\n", "<g x=\"</g>\">q</g>"};
    const std::string names[] = {"g", "gg", "ggg"};
    std::mt19937 rng(9);
    for (const std::string &name : names)
        for (const Filler &filler : fillers)
            for (const std::string &tail : {std::string(), std::string("\n"), std::string("\n\n\n")}) {
                std::string body;
                std::size_t k = 0;
                for (const std::size_t length : lengths) {
                    body += filler.make(length) + "<" + name + (k % 2 ? " a=\"1\">" : ">") +
                            inners[k % std::size(inners)] + "</" + name + (k % 3 == 2 ? " >" : ">");
                    ++k;
                }
                const std::string text = "<r>" + body + filler.make(lengths[k % std::size(lengths)]) + "</r>" + tail;
                for (int variant = 0; variant < 4; ++variant) {
                    ASSERT_TRUE(load(text, "r"));
                    zqb::Document &d = zqb::flatDocument();
                    // The text as it was, its gap moved to a point of the variant.
                    const std::size_t gap = variant == 0 ? d.docText.size() : rng() % d.docText.size();
                    d.docText.replace(gap, gap, "<");
                    d.docText.replace(gap, gap + 1, "");
                    SCOPED_TRACE(name + " " + filler.what + " tail " + std::to_string(tail.size()) + " gap " +
                                 std::to_string(gap));
                    oracle::Selection model = oracle::snapshot(d);
                    uint8_t expected = oracle::getFrstGroup(model, name, 1);
                    ASSERT_EQ(ZQB_getFrstGroup(name.c_str(), 1), expected);
                    for (int step = 0; expected; ++step) {
                        if (variant == 3 && step % 3 == 1) {
                            // Tags inserted near where the last selection stopped looking.
                            const int32_t close = entry(2).closeStart;
                            const int32_t at = std::min<int32_t>(close + 1 + 505 + int32_t(rng() % 14),
                                                                 int32_t(d.docText.size()) - 1);
                            const std::string bytes = rng() % 2 ? "<" + name + "></" + name + ">" : "x";
                            zqb::spliceText(d, at, at, bytes);
                            zqb::shiftLevels(d, at, at, int32_t(bytes.size()));
                        }
                        model = oracle::snapshot(d);
                        expected = oracle::getNextGroup(model, name, 1);
                        ASSERT_EQ(ZQB_getNextGroup(name.c_str(), 1), expected) << "step " << step;
                        for (int e = 0; e < zqb::kLevelCount; ++e)
                            ASSERT_TRUE(entry(e) == model.table[e]) << "step " << step << " entry " << e;
                        ASSERT_EQ(st().depth, model.depth);
                        ASSERT_EQ(lastError(), model.error);
                    }
                }
            }
}

// Among children (XML's rules) a selection looks behind its end tag for the
// next child of the name, where the next search then starts at once. Chains
// of next searches against the same searches with every recorded selection
// dropped first (each then counts the children from the parent's start):
// the next child just inside, at and past the bound of that look, behind
// markup that is no child of the name (comments, processing instructions,
// CDATA, text, other children, empty tags), children of the same name
// inside, the gap anywhere, tags and bytes inserted around where the look
// stopped; by XML's rules and at any depth.
// piece with each empty-element tag written as a start and an end tag, as
// loading holds it (the pieces hold no "/>" but those of empty tags).
std::string expandedEmptyTags(const std::string &piece) {
    std::string out;
    std::size_t open = std::string::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '"') quoted = !quoted;
        if (piece[i] == '<' && !quoted) open = i;
        if (piece.compare(i, 2, "/>") == 0 && open != std::string::npos) {
            const std::size_t nameEnd = piece.find_first_of(" />", open + 1);
            out += "></" + piece.substr(open + 1, nameEnd - open - 1) + ">";
            ++i;
            continue;
        }
        out += piece[i];
    }
    return out;
}

TEST(ChildSelectionTest, NextSearchesAgreeWithTheCountFromTheParentsStart) {
    const char *const fillers[] = {" ", "\n", "<!-- g -->", "<?g x?>", "<![CDATA[<g>]]>", "t", "<h>x</h>",
                                   "<gx/>", "<g/>", "<g2 a=\"<g>\"/>", "</gx>", "<h><g>x</g></h>"};
    const std::size_t lengths[] = {0, 1, 3, 508, 509, 510, 511, 512, 513, 514, 1100};
    const std::string inners[] = {"", "text", "<g>in</g>", "<h/><g2></g2>", "\n", "<g x=\"</g>\">q</g>"};
    std::mt19937 rng(17);
    using Doc = std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)>;
    for (const std::string name : {"g", "gg", "ggg"})
        for (std::size_t f = 0; f < std::size(fillers); ++f) {
            // Offsets in the loaded text (where empty tags stand as a start
            // and an end tag) between two of the root's children or pieces of
            // its text: an insertion there keeps the text what loading makes it.
            std::vector<int32_t> between;
            std::string text, loaded;
            const auto add = [&](const std::string &piece) {
                text += piece;
                loaded += expandedEmptyTags(piece);
            };
            const auto fill = [&](std::size_t length) {
                const std::string unit = fillers[f];
                std::size_t filled = 0;
                for (; filled + unit.size() <= length; filled += unit.size()) {
                    between.push_back(int32_t(loaded.size()));
                    add(unit);
                }
                add(std::string(length - filled, ' '));
                between.push_back(int32_t(loaded.size()));
            };
            add("<r>");
            std::size_t k = 0;
            for (const std::size_t length : lengths) {
                fill(length);
                add("<" + name + (k % 2 ? " a=\"1\">" : ">") + inners[k % std::size(inners)] + "</" + name +
                    (k % 3 == 2 ? " >" : ">"));
                ++k;
            }
            fill(lengths[k % std::size(lengths)]);
            add("</r>\n");
            for (int variant = 0; variant < 4; ++variant) {
                const bool anyDepth = variant % 2 == 1;
                Doc doc(zqb_doc_new(0), zqb_doc_free), counted(zqb_doc_new(0), zqb_doc_free);
                ASSERT_EQ(zqb_doc_load_text(doc.get(), text.data(), text.size(), "r"), ZQB_OK);
                ASSERT_EQ(zqb_doc_load_text(counted.get(), text.data(), text.size(), "r"), ZQB_OK);
                zqb::Document &d = doc->document;
                zqb::Document &c = counted->document;
                std::string unmasked = d.docText.str();
                for (char &byte : unmasked) byte = char(byte & 0x7F);
                ASSERT_TRUE(unmasked == loaded);
                const std::size_t gap = variant < 2 ? d.docText.size() : rng() % d.docText.size();
                for (zqb::Document *each : {&d, &c}) {
                    each->docText.replace(gap, gap, "<");
                    each->docText.replace(gap, gap + 1, "");
                }
                std::vector<int32_t> places = between;
                SCOPED_TRACE(name + " filler " + fillers[f] + " variant " + std::to_string(variant) + " gap " +
                             std::to_string(gap));
                const auto first = anyDepth ? zqb_select_first_any : zqb_select_first;
                const auto next = anyDepth ? zqb_select_next_any : zqb_select_next;
                zqb_status want = first(counted.get(), name.c_str(), 1);
                ASSERT_EQ(first(doc.get(), name.c_str(), 1), want);
                for (int step = 0; want == ZQB_OK; ++step) {
                    if (variant >= 2 && step % 3 == 1) {
                        // A child or text inserted between two children near
                        // where the last selection stopped looking (or right
                        // behind its end tag).
                        const int32_t close = d.levelTable[2].closeEnd;
                        const int32_t near = close + int32_t(rng() % 6 == 0 ? rng() % 4 : 505 + rng() % 14);
                        const auto place = std::lower_bound(places.begin(), places.end(), near);
                        if (place != places.end()) {
                            const int32_t at = *place;
                            const std::string bytes =
                                rng() % 2 ? "<" + name + "></" + name + ">" : rng() % 2 ? "<h/>" : "x";
                            for (zqb::Document *each : {&d, &c}) {
                                zqb::spliceText(*each, at, at, bytes);
                                zqb::shiftLevels(*each, at, at, int32_t(bytes.size()));
                            }
                            for (auto later = place + 1; later != places.end(); ++later)
                                *later += int32_t(bytes.size());
                        }
                    }
                    c.nextGroupCache.recorded = 0;
                    want = next(counted.get(), name.c_str(), 1);
                    ASSERT_EQ(next(doc.get(), name.c_str(), 1), want) << "step " << step;
                    for (int e = 0; e < zqb::kLevelCount; ++e)
                        ASSERT_TRUE(d.levelTable[e] == c.levelTable[e]) << "step " << step << " entry " << e;
                    ASSERT_EQ(d.depth, c.depth);
                    ASSERT_STREQ(zqb_doc_error(doc.get()), zqb_doc_error(counted.get()));
                }
            }
        }
}

// The tag tests read the bytes in place where the tag lies in front of the
// text's gap: against the byte-by-byte reading with the gap at every
// position, tags at the text's end and cut by it, both rules.
TEST(TagTests, AgreeWithTheByteByByteReadingWhereverTheGapIs) {
    const std::string texts[] = {
        "<ab x=\"1\">t</ab ><ab\t/></a  \n>",
        "</ab><a></a><ab\n></ab\r\n><a\xA0></ab",
        "<a",
        "</a",
        "</ab   ",
        "<ab>",
    };
    const std::string names[] = {"a", "ab", "b", "", "ab>", "a\xA0"};
    for (const std::string &text : texts) {
        for (std::size_t gap = 0; gap <= text.size(); ++gap) {
            zqb::Document d;
            d.docText.assign(zqb::TextBlock(text));
            d.docText.replace(gap, gap, "</ab>");
            d.docText.replace(gap, gap + 5, "");
            ASSERT_EQ(d.docText.str(), text);
            for (const bool xml : {false, true}) {
                d.mode.xmlRules = xml;
                for (const std::string &name : names)
                    for (int32_t pos = -1; pos <= int32_t(text.size()) + 1; ++pos) {
                        ASSERT_EQ(zqb::startTagAt(d, pos, name), oracle::startTagAt(text, pos, name))
                            << text << " gap " << gap << " pos " << pos << " name " << name;
                        ASSERT_EQ(zqb::endTagLength(d, pos, name), oracle::endTagLength(text, pos, name, xml))
                            << text << " gap " << gap << " pos " << pos << " name " << name << " xml " << xml;
                    }
            }
        }
    }
}

namespace {

// The not-found message, put together in line from its pieces or, when it
// would not fit, cut to the buffer, equals the formatter's "Can't find %s %s"
// cut to 255 bytes: names of every length up to the longest, over a message
// left longer before.
TEST(GroupNotFoundMessageTest, EqualsTheFormattedMessageCutToTheBuffer) {
    zqb::Document &d = zqb::flatDocument();
    for (const char *what : {"GROUP", "any groups", "any more groups"}) {
        for (std::size_t length = 0; length <= zqb::kMaxNameLength; ++length) {
            const std::string name(length, static_cast<char>('a' + length % 26));
            std::memset(d.errorText.text(), 'z', zqb::kTextBufferSize);
            d.errorCode = ZQB_OK;
            char want[zqb::kTextBufferSize];
            std::snprintf(want, sizeof want, "Can't find %s %s", what, name.c_str());
            EXPECT_EQ(zqb::reportGroupNotFound(d, what, name), 0);
            ASSERT_STREQ(d.errorText.text(), want) << what << ", name of " << length;
            EXPECT_EQ(d.errorCode, ZQB_ERR_NOT_FOUND);
        }
    }
}

}  // namespace

// The next search trusts a start tag its selection saw where it goes on only
// while the bytes there stay: each byte of that tag, and the byte behind
// its name, changed in place (to another name byte, a blank, '>', '<', '/',
// a masked byte) between two next searches, by each rule set and at any
// depth, against the same searches with the recorded selections dropped.
TEST(ResumeTagTest, ChangesInPlaceAtTheNextStartTagAreSeen) {
    using Doc = std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)>;
    const char *const texts[] = {"<r><b>1</b><b>2</b><b>3</b><b>4</b></r>",
                                 "<r>\n  <b a=\"1\">1</b>\n  <b\tc=\"2\">2</b> <b>3</b>\n  <bb>x</bb><b>4</b>\n</r>",
                                 "<r><bc>1</bc><bc>2</bc><bc x=\"y\">3</bc><bc>4</bc></r>"};
    const char replacements[] = {'c', 'b', ' ', '>', '<', '/', '\n', '\xE2'};
    for (const unsigned flags : {0u, unsigned(ZQB_DOC_FLAT_RULES), unsigned(ZQB_DOC_FLAT)})
        for (const bool anyDepth : {false, true})
            for (const char *text : texts) {
                const std::string name = std::string(text).find("<bc") != std::string::npos ? "bc" : "b";
                for (std::size_t at = 0; at < name.size() + 2; ++at)
                    for (const char byte : replacements)
                        for (int changedAfter = 1; changedAfter <= 3; ++changedAfter) {
                            // Among children a start tag whose '>' became a
                            // blank swallows the elements behind it when the
                            // count starts at the parent, not when it goes on
                            // behind the element selected in it: a difference
                            // of the two walks, not of what is recorded.
                            if (flags == 0 && !anyDepth && at == name.size() + 1 && (byte == ' ' || byte == '\n'))
                                continue;
                            SCOPED_TRACE(std::string(text) + " flags " + std::to_string(flags) + " byte " +
                                         std::to_string(at) + " '" + byte + "' after " + std::to_string(changedAfter));
                            Doc doc(zqb_doc_new(flags), zqb_doc_free), counted(zqb_doc_new(flags), zqb_doc_free);
                            for (zqb_doc *each : {doc.get(), counted.get()})
                                ASSERT_EQ(zqb_doc_load_text(each, text, std::strlen(text), "r"), ZQB_OK);
                            zqb::Document &d = doc->document;
                            zqb::Document &c = counted->document;
                            const auto first = anyDepth ? zqb_select_first_any : zqb_select_first;
                            const auto next = anyDepth ? zqb_select_next_any : zqb_select_next;
                            zqb_status want = first(counted.get(), name.c_str(), 1);
                            ASSERT_EQ(first(doc.get(), name.c_str(), 1), want);
                            for (int step = 1; want == ZQB_OK && step <= 5; ++step) {
                                if (step == changedAfter) {
                                    // The next start tag of the name behind the selected element.
                                    const std::string masked = d.docText.str();
                                    const std::size_t tag =
                                        masked.find("<" + name, std::size_t(d.levelTable[2].closeEnd));
                                    if (tag != std::string::npos && tag + at < masked.size())
                                        for (zqb::Document *each : {&d, &c})
                                            zqb::writeInPlace(*each, int32_t(tag + at), std::string(1, byte));
                                }
                                c.nextGroupCache.recorded = 0;
                                want = next(counted.get(), name.c_str(), 1);
                                ASSERT_EQ(next(doc.get(), name.c_str(), 1), want) << "step " << step;
                                for (int e = 0; e < zqb::kLevelCount; ++e)
                                    ASSERT_TRUE(d.levelTable[e] == c.levelTable[e]) << "step " << step << " entry " << e;
                                ASSERT_STREQ(zqb_doc_error(doc.get()), zqb_doc_error(counted.get()));
                            }
                        }
            }
}
