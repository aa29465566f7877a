/*
 * Drives long runs of random edits and checks after each step that the level table still fits the
 * text. DocumentMaker and CallMaker draw from one seeded generator, so a run can be repeated
 * exactly. Some tests check rules on a single run, such as tags found at their offsets and zero
 * entries behind levelsInUse. Others run the same steps twice, once through the library's call and
 * once through a plainer form, and compare the states step by step. The last part does this for
 * values and names around the limits, and one test follows a configuration file through editing,
 * saving and reading.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "api/api_call.h"
#include "flat/flat_state.h"
#include "edit_fixture.h"
#include "oracle/new_group_value_oracle.h"
#include "support/allocation_failure.h"

using namespace zqbtest;

namespace {

// The name it is the beginning of item, and a and item also occur as attributes, so a search that
// matches part of a name or the wrong kind of thing shows up.
const char *const kNames[] = {"a", "b", "item", "it"};
const char *const kAttributes[] = {"id", "v", "a", "item"};
// Holds an empty value, characters that need entities, both kinds of quotes, non-ASCII text and a
// line feed. The new interface's test draws an index below 9, so the count there has to follow
// this list.
const char *const kValues[] = {"1", "", "x y", "a&b", "<q>", "\"it's\"", "caf\xc3\xa9", "bad\nvalue",
                               "a much longer value than the others, thirty+"};

// A random document: nested groups on indented lines, attributes quoted and
// not, element text, comment lines, empty tags and non-ASCII text.
class DocumentMaker {
public:
    // Keeps a reference to the generator, so the calls made after the document continue the same
    // sequence of numbers.
    explicit DocumentMaker(std::mt19937 &rng) : rng_(rng) {}

    std::string document() { return std::string(kDeclaration) + "<!-- generated -->\n" + element("root", 1) + "\n"; }

private:
    // Gives 0 to n - 1 with equal chance; n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    template <class T, size_t N>
    const T &pick(const T (&items)[N]) {
        return items[size_t(below(int(N)))];
    }

    // Writes none, one or two attributes. A quarter are bare, a quarter have blanks around '=',
    // and half are quoted in the usual way; the same name may come twice in one tag.
    std::string attributes() {
        std::string out;
        for (int i = below(3); i > 0; --i) {
            const char *name = pick(kAttributes);
            switch (below(4)) {
                case 0: out += std::string(" ") + name + "=" + std::to_string(below(100)); break;
                case 1: out += std::string(" ") + name + " = \"" + std::to_string(below(100)) + "\""; break;
                default: out += std::string(" ") + name + "=\"v" + std::to_string(below(1000)) + "\""; break;
            }
        }
        return out;
    }

    // The root is level 1 and has no indentation; each level below adds two blanks, so an element
    // of level 3 starts after four.
    std::string element(const std::string &name, int level) {
        const std::string indent(size_t(2 * (level - 1)), ' ');
        // The level is tested first, so the root does not become an empty tag and no number is
        // drawn for it.
        if (level > 1 && below(6) == 0) return indent + "<" + name + attributes() + "/>";
        std::string out = indent + "<" + name + attributes() + ">";
        // Level 5 is the deepest: elements there get no children, which ends the recursion.
        const int children = level < 5 ? below(4) : 0;
        if (children == 0) {
            // Half of the childless elements stay empty; of the rest, about two in three get plain
            // text and the others a word with a non-ASCII letter.
            if (below(2)) out += below(3) ? "text" + std::to_string(below(10)) : "n\xc3\xa4he";
            return out + "</" + name + ">";
        }
        for (int i = 0; i < children; ++i) {
            out += "\n";
            // The child written next is one level deeper, so its indentation is also 2 * level and
            // the comment lines up with it.
            if (below(4) == 0) out += std::string(size_t(2 * level), ' ') + "<!-- note " + pick(kNames) + " -->\n";
            out += element(pick(kNames), level + 1);
        }
        return out + "\n" + indent + "</" + name + ">";
    }

    std::mt19937 &rng_;
};

// One random call of the document family; every call is chosen from the
// random numbers and the state alone, so two runs from the same seed make the
// same calls while their states agree.
class CallMaker {
public:
    explicit CallMaker(std::mt19937 &rng) : rng_(rng) {}

    using GroupValueCall = std::function<zqb_flag(const char *, const char *)>;

    // The two group value calls are passed in, so a test can swap in another form of them while
    // the other calls stay the same. Results are ignored on purpose: refused calls are part of the
    // sequence, and the caller checks the state afterwards.
    std::string next(const GroupValueCall &newGrpPutVal, const GroupValueCall &pokeNewGrpPutVal) {
        const int current = zqb::currentLevel(zqb::flatDocument());
        // Draws from 0 up to the current entry, so a search may start at the root, at an ancestor
        // or inside the current element. Without a selected entry the level is 0 and no number is
        // drawn.
        const int level = current < 1 ? 0 : std::uniform_int_distribution<int>(0, current)(rng_);
        // Name, attribute and value are drawn before the call is chosen, whether or not it uses
        // them, so the choice of call does not decide if they are taken from the generator.
        const char *name = pick(kNames);
        const char *attribute = pick(kAttributes);
        const char *value = pick(kValues);
        char buffer[256];
        // First and next searches have two chances in 18 and the other calls one, which keeps the
        // selection moving between the edits.
        switch (below(18)) {
            case 0: case 1: ZQB_getFrstGroup(name, level); return "getFrstGroup " + std::string(name);
            case 2: case 3: ZQB_getNextGroup(name, level); return "getNextGroup " + std::string(name);
            case 4: ZQB_getLastGroup(name, level); return "getLastGroup";
            case 5: ZQB_deProfundis(); return "deProfundis";
            case 6: ZQB_getAttribute(attribute, buffer); return "getAttribute";
            case 7: ZQB_newGroup(name); return "newGroup";
            case 8: ZQB_newAttribute(attribute); return "newAttribute";
            case 9: ZQB_putAttribute(attribute, value); return "putAttribute";
            case 10: ZQB_putGroup(name, value); return "putGroup";
            case 11: newGrpPutVal(name, value); return "newGrpPutVal";
            case 12: pokeNewGrpPutVal(name, value); return "pokeNewGrpPutVal";
            case 13: ZQB_newAttPutVal(attribute, value); return "newAttPutVal";
            // One comment in four contains non-ASCII text and the characters that would end a
            // comment.
            case 14: ZQB_newComment(below(4) ? "remark" : "caf\xc3\xa9 --> x"); return "newComment";
            // Two times in three the deletion aims at the element that is current; otherwise a
            // random name may match a sibling of another name or nothing.
            case 15: ZQB_delGroup(below(3) ? currentName() : name); return "delGroup";
            case 16: ZQB_delAttribute(attribute); return "delAttribute";
            default: ZQB_delComment(below(3) ? currentName() : name); return "delComment";
        }
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    template <class T, size_t N>
    const T &pick(const T (&items)[N]) {
        return items[size_t(below(int(N)))];
    }

    // The name the current element was selected with, when it is one of ours.
    const char *currentName() {
        const zqb::Document &s = zqb::flatDocument();
        const int current = zqb::currentLevel(zqb::flatDocument());
        // A stale entry no longer describes a tag in the text, so its offsets must not be used to
        // read a name.
        if (current < 1 || zqb::isStaleEntry(zqb::flatDocument(), current)) return pick(kNames);
        // The name lies between the '<' and nameEnd, so its length is nameEnd - openStart - 1.
        // Comparing the length first keeps it from matching the start of item: 2 against 4.
        const zqb::LevelEntry &e = s.levelTable[current];
        for (const char *name : kNames)
            if (e.nameEnd - e.openStart - 1 == int32_t(std::strlen(name)) &&
                s.docText.str().compare(size_t(e.openStart + 1), std::strlen(name), name) == 0)
                return name;
        return pick(kNames);
    }

    std::mt19937 &rng_;
};

// Adds to the snapshot what two equivalent runs must also agree on: the error text and the
// bookkeeping beside the table.
struct FullState {
    Snapshot shot;
    // The text in the snapshot is taken as stored, so the offsets recorded for high bytes are
    // compared on their own.
    std::vector<int32_t> highBytes;
    std::string error;
    int32_t levelsInUse;
    uint32_t anyDepthLevels;

    static FullState take() {
        // Taking the state reads the flat document without changing it, so it may be done after
        // each step of a run.
        zqb::Document &d = zqb::flatDocument();
        return {Snapshot::take(), d.highBytes.offsets(), d.errorText.text(), d.levelsInUse, d.anyDepthLevels};
    }
    bool operator==(const FullState &o) const {
        return shot == o.shot && highBytes == o.highBytes && error == o.error && levelsInUse == o.levelsInUse &&
               anyDepthLevels == o.anyDepthLevels;
    }
};

// The passes over the level table stop at levelsInUse: every entry behind it
// must be all zero, after any call (a failed one, a path that matched
// nothing, a deletion, a rollback included).
::testing::AssertionResult entriesInUseHoldTheTable(const zqb::Document &d) {
    // The count is checked before it serves as an index: a negative one would make the loop read
    // in front of the table.
    if (d.levelsInUse < 0 || d.levelsInUse > zqb::kLevelCount)
        return ::testing::AssertionFailure() << "entries in use " << d.levelsInUse;
    for (int e = d.levelsInUse; e < zqb::kLevelCount; ++e)
        if (!(d.levelTable[e] == zqb::LevelEntry()))
            return ::testing::AssertionFailure() << "entry " << e << " behind the " << d.levelsInUse << " in use";
    return ::testing::AssertionSuccess();
}

class EditSequenceTest : public EditTest {
protected:
    // The deepest entry of the path and entry 0 still frame their elements.
    static ::testing::AssertionResult pathIsSound() {
        const ::testing::AssertionResult named = pathNamesItsTags();
        if (!named) return named;
        const zqb::Document &s = zqb::flatDocument();
        const int current = zqb::currentLevel(zqb::flatDocument());
        // Stricter than the check of levelsInUse that follows: entries deeper than the current one
        // must be zero even when the count still includes them.
        for (int e = current + 1; e < zqb::kLevelCount; ++e)
            if (!(s.levelTable[e] == zqb::LevelEntry())) return ::testing::AssertionFailure() << "entry " << e << " left";
        const ::testing::AssertionResult inUse = entriesInUseHoldTheTable(s);
        if (!inUse) return inUse;
        // Entry 0 is kept differently from the others. It has no name or end tag of its own, just
        // the root's start, held twice, and the offset behind its end, held twice.
        if (current >= 0 && !zqb::isStaleEntry(zqb::flatDocument(), 0)) {
            const zqb::LevelEntry &root = s.levelTable[0];
            // closeEnd is one past the last byte, so the '>' is read at closeEnd - 1; the test for
            // less than 1 comes first to keep that index from going negative.
            if (root.openStart != root.nameEnd || root.closeStart != root.closeEnd || root.closeEnd < 1 ||
                s.docText[size_t(root.openStart)] != '<' || s.docText[size_t(root.closeEnd - 1)] != '>')
                return ::testing::AssertionFailure() << "entry 0 does not span the root";
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(EditSequenceTest, RandomEditsKeepTheSelectionPathOnItsTags) {
    // One generator serves all 60 rounds, so a round depends on the ones before it; the fixed seed
    // makes a failure come back in the same round and step.
    std::mt19937 rng(20070301);
    for (int round = 0; round < 60; ++round) {
        zqb::resetFlatState();
        // Rounds 3, 7, 11 and so on start from a newly made document, 15 of the 60, and the others
        // from a random text that is loaded.
        if (round % 4 == 3) {
            ASSERT_TRUE(madeNow("root"));
        } else {
            ASSERT_TRUE(load(DocumentMaker(rng).document(), "root")) << lastError();
        }
        CallMaker calls(rng);
        // Grows by one line per call and is printed when the check fails, so the message holds the
        // calls that led to the broken state.
        std::string history;
        for (int step = 0; step < 150; ++step) {
            history += calls.next(ZQB_newGrpPutVal, ZQB_pokeNewGrpPutVal) + "\n";
            ASSERT_TRUE(pathIsSound()) << "round " << round << " after\n" << history;
        }
        // What was written reads back the same: the saved text loads and saves unchanged.
        if (zqb::isStaleEntry(zqb::flatDocument(), 0)) continue;
        // Saving, loading and saving again must give the same bytes, which shows that what the
        // edits wrote is accepted by the reader.
        const std::string text = saved();
        zqb::resetFlatState();
        ASSERT_TRUE(load(text, "root")) << text;
        EXPECT_EQ(saved(), text);
    }
}

// The new interface's calls, paths that match and that do not, deletions and
// calls that run out of memory part way (taken back by the rollback) among
// them, keep no entry behind the entries in use.
TEST_F(EditSequenceTest, NewInterfaceCallsKeepTheEntriesInUse) {
    // Holds direct children, a wildcard, an ordinal, a search at any depth, an attribute
    // condition, and paths that cannot match. The step below draws an index under 7, the length of
    // this list.
    const char *const paths[] = {"root/a", "root/b/item", "root/*/it[2]", "root//item", "root/nothing", "a/b", "root/a[@id='3']"};
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const unsigned flags[] = {0, ZQB_DOC_FLAT_RULES, ZQB_DOC_FLAT};
        // The seed picks the kind of document in turn: seed 1 takes the second flag, seed 2 the
        // third and seed 3 the first, so each kind gets 8 of the 24 seeds.
        zqb_doc *doc = zqb_doc_new(flags[seed % 3]);
        ASSERT_NE(doc, nullptr);
        const std::string text = DocumentMaker(rng).document();
        ASSERT_EQ(zqb_doc_load_text(doc, text.data(), text.size(), "root"), ZQB_OK) << zqb_doc_error(doc);
        std::string history;
        for (int step = 0; step < 200; ++step) {
            const int level = std::max(zqb_select_level(doc), 1);
            // With the level at 1 this gives 0; deeper, it gives 1 up to the level itself. At
            // level 3 it is 1, 2 or 3.
            const int at = below(level) + (level > 1 ? 1 : 0);
            const char *name = kNames[below(4)];
            const char *value = kValues[below(9)];
            const char *path = paths[below(7)];
            const bool starve = below(8) == 0;
            // Armed just before the call, with a number from 1 to 12 that varies where in the call
            // the memory runs out.
            if (starve) armAllocations(1 + below(12));
            const char *what = "";
            // The status is not looked at, since a call may fail for lack of a match or of memory;
            // what counts is the table it leaves.
            switch (below(13)) {
                case 0: case 1: zqb_select_first(doc, name, at); what = "select_first"; break;
                case 2: zqb_select_next(doc, name, at); what = "select_next"; break;
                case 3: zqb_select_first_any(doc, name, at); what = "select_first_any"; break;
                case 4: zqb_select_up(doc); what = "select_up"; break;
                case 5: zqb_select_path(doc, path, ZQB_NUL_TERMINATED, nullptr); what = "select_path"; break;
                case 6: zqb_select_path_from(doc, at, "item", ZQB_NUL_TERMINATED, nullptr); what = "select_path_from"; break;
                case 7: zqb_insert_group_value(doc, name, value, ZQB_NUL_TERMINATED, below(2)); what = "insert_group_value"; break;
                case 8: zqb_insert_group(doc, name); what = "insert_group"; break;
                case 9: zqb_set_attribute(doc, kAttributes[below(4)], value, ZQB_NUL_TERMINATED); what = "set_attribute"; break;
                case 10: zqb_insert_comment(doc, "note", ZQB_NUL_TERMINATED); what = "insert_comment"; break;
                case 11: zqb_delete_group(doc, name); what = "delete_group"; break;
                default: zqb_delete_comment(doc, name); what = "delete_comment"; break;
            }
            // Has to come before the history is extended, because appending to the string
            // allocates too and would run into the failure meant for the call. For that reason the
            // step's name is kept as a plain literal until here.
            if (starve) disarmAllocations();
            history += what;
            if (starve) history += " (out of memory)";
            history += "\n";
            // Looks into the document behind the handle directly, since the rule concerns entries
            // that the interface does not return.
            ASSERT_TRUE(entriesInUseHoldTheTable(doc->document)) << "seed " << seed << " after\n" << history;
        }
        zqb_doc_free(doc);
    }
}

// A call taken back leaves the table, and the entries in use, as they were
// when it started, though it selected deeper than any selection before it.
TEST_F(EditSequenceTest, RollbackOfADeeperSelectionZeroesWhatItSelected) {
    ASSERT_TRUE(load(std::string(kDeclaration) + "<root>\n  <a>\n    <b><c>x</c></b>\n  </a>\n</root>\n", "root"));
    zqb::Document &d = zqb::flatDocument();
    // After loading, the entries in use are 0, the root's span, and 1, the root's tags.
    ASSERT_EQ(d.levelsInUse, 2);
    const Snapshot before = Snapshot::take();
    {
        // Records the state before the three selections; they fill entries 2, 3 and 4, which makes
        // the count 5.
        zqb::CallRollback rollback(d);
        ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
        ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
        ASSERT_EQ(ZQB_getFrstGroup("c", 3), 1);
        ASSERT_EQ(d.levelsInUse, 5);
        // Undone explicitly while the object still exists, so the checks below see the restored
        // state.
        rollback.undo();
    }
    EXPECT_EQ(d.levelsInUse, 2);
    // Going back to a count of 2 is not enough: a, b and c must also be zeroed, or a later
    // selection that raises the count would bring old offsets back into use.
    EXPECT_TRUE(entriesInUseHoldTheTable(d));
    EXPECT_TRUE(Snapshot::take() == before);
}

// The shift that stops at the entries in use against the plain one over all
// 32 entries: random tables (entries with only some fields set among them),
// bounds at, above and below zero, either sign of delta, only the populated
// entries or all.
TEST_F(EditSequenceTest, ShiftOfTheEntriesInUseEqualsTheShiftOfTheWholeTable) {
    std::mt19937 rng(5);
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int round = 0; round < 20000; ++round) {
        zqb::Document d;
        const int filled = below(zqb::kLevelCount + 1);
        for (int e = 0; e < filled; ++e) {
            zqb::LevelEntry &x = d.levelTable[e];
            // Three of the eight shapes set some fields to zero: the start, the middle two, or the
            // end. The others keep the four offsets in rising order.
            const int shape = below(8);
            x.openStart = shape == 1 ? 0 : below(100);
            x.nameEnd = shape == 2 ? 0 : x.openStart + below(10);
            x.childOrdinal = below(3);
            x.closeStart = shape == 2 ? 0 : x.nameEnd + below(50);
            x.closeEnd = shape == 3 ? 0 : x.closeStart + below(10);
        }
        // The count is at least the number of filled entries and sometimes larger, since it may
        // also cover zero entries; it is capped at the table's size.
        d.levelsInUse = std::min(zqb::kLevelCount, filled + below(3) * below(zqb::kLevelCount));
        // Copied before the call, so the expected result is computed from the same input.
        zqb::LevelEntry plain[zqb::kLevelCount];
        std::copy(std::begin(d.levelTable), std::end(d.levelTable), plain);
        // Both bounds lie between -10 and 109, and they are equal at least half of the time.
        const int32_t openMin = below(120) - 10, closeMin = below(2) ? openMin : below(120) - 10;
        const int32_t delta = below(60) - 20;
        const bool populatedOnly = below(2);
        // The plain shift: the two opening offsets are tested against openMin and the two closing
        // ones against closeMin, each by its own value. With both bounds at 50 and a delta of 5,
        // the offsets 40, 45, 60 and 70 become 40, 45, 65 and 75.
        for (zqb::LevelEntry &e : plain) {
            // When only populated entries are to move, the others get a move of zero and stay as
            // they are.
            const int32_t move = populatedOnly && !e.populated() ? 0 : delta;
            e.openStart += e.openStart >= openMin ? move : 0;
            e.nameEnd += e.nameEnd >= openMin ? move : 0;
            e.closeStart += e.closeStart >= closeMin ? move : 0;
            e.closeEnd += e.closeEnd >= closeMin ? move : 0;
        }
        zqb::shiftLevels(d, openMin, closeMin, delta, populatedOnly);
        for (int e = 0; e < zqb::kLevelCount; ++e)
            ASSERT_EQ(d.levelTable[e], plain[e]) << "round " << round << " entry " << e << " bounds " << openMin << " "
                                                 << closeMin << " delta " << delta;
        // With a bound at or below zero and all entries moving, zero entries move too: an offset
        // of 0 becomes delta. The count then has to grow to cover them, or later passes would miss
        // them.
        ASSERT_TRUE(entriesInUseHoldTheTable(d)) << "round " << round;
    }
}

TEST_F(EditSequenceTest, GroupValueCallsMatchTheRepeatedSiblingSearch) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // Filled by the first pass, through the exports, and compared by the second; the order of
        // the two passes matters.
        std::vector<FullState> states;
        for (const bool literal : {false, true}) {
            zqb::resetFlatState();
            // Seeded afresh in each pass, so both start from the same document and draw the same
            // calls.
            std::mt19937 rng(seed);
            ASSERT_TRUE(load(DocumentMaker(rng).document(), "root"));
            CallMaker calls(rng);
            // Wrapped apart: the exports' calling convention differs from the oracle's on 32-bit Windows.
            using Call = CallMaker::GroupValueCall;
            const Call grp = literal ? Call(oracle::newGrpPutVal) : Call(ZQB_newGrpPutVal);
            const Call poke = literal ? Call(oracle::pokeNewGrpPutVal) : Call(ZQB_pokeNewGrpPutVal);
            for (size_t step = 0; step < 120; ++step) {
                const std::string call = calls.next(grp, poke);
                if (!literal) {
                    states.push_back(FullState::take());
                } else if (!(FullState::take() == states[step])) {
                    // Stops at the first difference. The choice of calls depends on the state, so
                    // after it the two runs would no longer make the same calls.
                    FAIL() << "seed " << seed << " step " << step << " " << call;
                }
            }
        }
    }
}

TEST_F(EditSequenceTest, ConfigurationReadEditSaveRead) {
    const std::string original = std::string(kDeclaration) +
                                 "<!-- Settings of the order service -->\n"
                                 "<config version=\"3\">\n"
                                 "  <!--database connection-->\n"
                                 "  <database host=\"db.local\" port=\"5432\">\n"
                                 "    <user>orders</user>\n"
                                 "    <password>s3cr&amp;t</password>\n"
                                 "  </database>\n"
                                 "  <server name=\"main\" threads=8>\n"
                                 "    <listen>0.0.0.0:8080</listen>\n"
                                 "  </server>\n"
                                 "  <server name=\"backup\" threads=2>\n"
                                 "    <listen>0.0.0.0:8081</listen>\n"
                                 "  </server>\n"
                                 "  <logging level=\"info\"/>\n"
                                 "</config>\n";
    const std::string file = writeTemp("config.xml", original);
    // The name is remembered by the library: the later writes with an empty name go back to this
    // file.
    ASSERT_EQ(ZQB_readFile(file.c_str(), "config"), 1) << lastError();

    ASSERT_EQ(ZQB_getFrstGroup("database", 1), 1);
    ASSERT_EQ(ZQB_putAttribute("port", "6543"), 1);
    // The password is a group inside the selected database, so it is set by name without being
    // selected; its markup characters are stored as entities.
    ASSERT_EQ(ZQB_putGroup("password", "n<e>w&pass"), 1);
    ASSERT_EQ(ZQB_newAttPutVal("timeout", "30"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("server", 1), 1);
    // The file has threads=8 without quotes; the new value is written with them.
    ASSERT_EQ(ZQB_putAttribute("threads", "16"), 1);
    // Goes above the current server and is padded: two blanks of indentation, "<!--primary" and 62
    // blanks make 75 characters before the closing mark, the width headerLineAt() uses too.
    ASSERT_EQ(ZQB_newComment("primary"), 1);
    ASSERT_EQ(ZQB_getNextGroup("server", 1), 1);
    // The second server is current, so the ordinal 2 decides which of the two goes, together with
    // its listen group.
    ASSERT_EQ(ZQB_delGroup("server"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("logging", 1), 1);
    // The empty tag is written out with a start and an end tag in the saved text.
    ASSERT_EQ(ZQB_putAttribute("level", "debug"), 1);
    // Goes back to the root, so that feature becomes a child of config and not of logging.
    ASSERT_EQ(ZQB_deProfundis(), 0);
    ASSERT_EQ(ZQB_pokeNewGrpPutVal("feature", "on"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("database", 1), 1);
    // Removes the comment line from the original file; the one written above the server is left
    // alone because it belongs to another element.
    ASSERT_EQ(ZQB_delComment("database"), 1);
    ASSERT_EQ(ZQB_writeFile(""), 1);

    const std::string expected = std::string(kDeclaration) +
                                 "<!-- Settings of the order service -->\n"
                                 "<config version=\"3\">\n"
                                 "  <database host=\"db.local\" port=\"6543\" timeout=\"30\">\n"
                                 "    <user>orders</user>\n"
                                 "    <password>n&lt;e&gt;w&amp;pass</password>\n"
                                 "  </database>\n"
                                 "  <!--primary" + std::string(62, ' ') + "-->\n"
                                 "  <server name=\"main\" threads=\"16\">\n"
                                 "    <listen>0.0.0.0:8080</listen>\n"
                                 "  </server>\n"
                                 "  <logging level=\"debug\"></logging>\n"
                                 "  <feature>on</feature>\n"
                                 "</config>\n";
    EXPECT_EQ(fileText(readBytes(file)), expected);

    // Drops the state in memory, so the values below come from the file that was written, entities
    // decoded.
    ZQB_reset();
    ASSERT_EQ(ZQB_readFile(file.c_str(), "config"), 1) << lastError();
    char value[256];
    ASSERT_EQ(ZQB_getFrstGroup("database", 1), 1);
    ASSERT_EQ(ZQB_getAttribute("password", value), 1);
    EXPECT_STREQ(value, "n<e>w&pass");
    ASSERT_EQ(ZQB_getAttribute("timeout", value), 1);
    EXPECT_STREQ(value, "30");
    ASSERT_EQ(ZQB_getFrstGroup("server", 1), 1);
    ASSERT_EQ(ZQB_getAttribute("threads", value), 1);
    EXPECT_STREQ(value, "16");
    // Confirms from the file that one server is left.
    EXPECT_EQ(ZQB_getNextGroup("server", 1), 0);
    ASSERT_EQ(ZQB_getFrstGroup("feature", 1), 1);
    ASSERT_EQ(ZQB_getAttribute("feature", value), 1);
    EXPECT_STREQ(value, "on");
    // Writing without an edit in between must leave the file as it was.
    ASSERT_EQ(ZQB_writeFile(""), 1);
    EXPECT_EQ(fileText(readBytes(file)), expected);
}

namespace {

// Names and values around every bound the group value calls check: the
// 255/256-byte value limit (plain and through an entity), every byte that
// takes an entity or is refused, at either end and inside, names that are
// no XML names or no plain names, the 256/257-byte name limit, lengths on
// either side of the 4- and 8-byte steps of the copies.
const std::string kBuildNames[] = {"item", "a", "x-1.b", "ns:n", "_u", "abc", "abcdefg", "abcdefgh", "abcdefghi",
                                   "a b", "1x", "\xC3\xA9t\xC3\xA9", "n\tm", "bad<", "b>", "", std::string(255, 'n'),
                                   std::string(256, 'n'), std::string(257, 'n')};
// The entity cases sit around the limit once expanded: 251 letters and '&' are 252 bytes, but 256
// with "&amp;". As "&quot;", 42 quotes take 252 bytes and 43 take 258.
const std::string kBuildValues[] = {"",
                                    "v",
                                    "value-12345",
                                    "1234567",
                                    "12345678",
                                    "123456789",
                                    std::string(15, 'p'),
                                    std::string(16, 'p'),
                                    std::string(17, 'p'),
                                    std::string(255, 'w'),
                                    std::string(256, 'w'),
                                    std::string(251, 'w') + "&",
                                    std::string(252, 'w') + "&",
                                    "<" + std::string(250, 'w'),
                                    std::string(42, '"'),
                                    std::string(43, '"'),
                                    "a\tb",
                                    "\t",
                                    "\x7F",
                                    "x\x1F",
                                    "\x80y",
                                    "caf\xC3\xA9",
                                    "\xC3",
                                    "a\rb",
                                    "a\nb",
                                    "\"'",
                                    "&amp;",
                                    "x<",
                                    ">x",
                                    "  lead",
                                    "trail  ",
                                    std::string(600, 'l') + "<"};

struct BuildStep {
    int kind;  // 0-6 a group value call, 7 a selection, 8 up, 9 another edit
    // Name and value point into the constant arrays above, so a step can be copied freely and
    // stays valid for the whole run.
    const std::string *name;
    const std::string *value;
    // For a group value call, chooses the form that returns to the parent; for a selection,
    // chooses the name a instead of item. Kinds 8 and 9 do not use it.
    bool stepBack;
};

// Draws a step from the generator alone and not from the document's state, so two runs with the
// same seed get the same steps even after one of them has failed.
BuildStep buildStep(std::mt19937 &rng) {
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const int kind = below(10);
    // Mostly the plain name, as a build calls it; the others now and then.
    const std::string *name = below(3) ? &kBuildNames[0] : &kBuildNames[size_t(below(int(std::size(kBuildNames))))];
    // Drawn for every kind of step, including those that do not use it.
    const std::string *value = &kBuildValues[size_t(below(int(std::size(kBuildValues))))];
    return {kind, name, value, below(4) != 0};
}

// Differ in what an insertion can copy its layout from: no line breaks, blanks, tabs with CR LF,
// children on one line, a nested group with a comment, and text mixed with elements.
const char *const kBuildTexts[] = {
    "<config></config>",
    "<config>\n  <item>1</item>\n</config>\n",
    "<config>\r\n\t<item/>\r\n</config>\r\n",
    "<config><a>text</a></config>",
    "<config>\n  <a x=\"1\">\n    <item>v</item>\n  </a>\n  <!-- note -->\n</config>\n",
    "<config>mixed <a/> text</config>",
};

}  // namespace

// Values written with their group in one splice, and the groups laid out
// from what the last insertion found, give what the calls by parts give:
// the group inserted, selected by the sibling search, its value written.
// Flat exports against their literal form, and each kind of document of the
// new interface against the engine's routines one after the other.
TEST_F(EditSequenceTest, GroupValueBuildsMatchTheCallsByParts) {
    for (const char *text : kBuildTexts) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            // Holds the states of the first pass, one per step, against which the second pass is
            // checked.
            std::vector<FullState> states;
            for (const bool literal : {false, true}) {
                zqb::resetFlatState();
                ASSERT_TRUE(load(std::string(kDeclaration) + "<!-- made -->\n" + text, "config")) << lastError();
                std::mt19937 rng(seed);
                for (size_t step = 0; step < 150; ++step) {
                    const BuildStep s = buildStep(rng);
                    const char *name = s.name->c_str(), *value = s.value->c_str();
                    if (s.kind < 7) {
                        if (literal)
                            s.stepBack ? oracle::pokeNewGrpPutVal(name, value) : oracle::newGrpPutVal(name, value);
                        else
                            s.stepBack ? ZQB_pokeNewGrpPutVal(name, value) : ZQB_newGrpPutVal(name, value);
                    } else if (s.kind == 7) {
                        // A search at the level of the current entry looks inside the current
                        // element, so repeated selections go deeper; with nothing selected it
                        // starts at level 1.
                        ZQB_getFrstGroup(s.stepBack ? "a" : "item", std::max(zqb::currentLevel(zqb::flatDocument()), 1));
                    } else if (s.kind == 8) {
                        ZQB_deProfundis();
                    } else {
                        // Changes the text by another route between the insertions, so anything
                        // kept from the last insertion has to be dropped or still be right.
                        ZQB_putGroup("item", value);
                    }
                    if (!literal) {
                        states.push_back(FullState::take());
                    } else if (!(FullState::take() == states[step])) {
                        // Prints both error texts, since a difference may lie in the message
                        // alone.
                        FAIL() << text << " seed " << seed << " step " << step << " name " << *s.name << " value "
                               << *s.value << "\n" << states[step].error << "\n" << FullState::take().error;
                    }
                }
            }
        }
    }
    for (const unsigned flags : {0u, unsigned(ZQB_DOC_FLAT_RULES), unsigned(ZQB_DOC_FLAT)}) {
        for (const char *text : kBuildTexts) {
            for (uint32_t seed = 1; seed <= 6; ++seed) {
                // The first document takes the combined call and the second the call by parts.
                // Both advance together, so no states need to be recorded here.
                zqb_doc *docs[2] = {zqb_doc_new(flags), zqb_doc_new(flags)};
                for (zqb_doc *doc : docs) ASSERT_EQ(zqb_doc_load_text(doc, text, std::strlen(text), "config"), ZQB_OK);
                std::mt19937 rng(seed);
                for (int step = 0; step < 150; ++step) {
                    const BuildStep s = buildStep(rng);
                    zqb_status status[2];
                    for (int k = 0; k < 2; ++k) {
                        zqb_doc *doc = docs[k];
                        const std::string &value = *s.value;
                        if (s.kind < 7 && k == 0) {
                            // The last argument has the opposite sense of stepBack, so it is
                            // negated here, while the call by parts takes stepBack as it is.
                            status[k] = zqb_insert_group_value(doc, s.name->c_str(), value.data(), value.size(), !s.stepBack);
                        } else if (s.kind < 7) {
                            const char *name = s.name->c_str();
                            status[k] = zqb::onDocument(doc, [&](zqb::Document &d) -> uint8_t {
                                // The checks run in this order and stop at the first that fails,
                                // so an unusable name is refused before anything is inserted, and
                                // the error can be compared with that of the combined call.
                                return zqb::documentLoaded(d) && zqb::nameArgument(d, name) &&
                                       oracle::groupValueByParts(d, name, value, s.stepBack, SIZE_MAX);
                            });
                        } else if (s.kind == 7) {
                            status[k] = zqb_select_first(doc, s.stepBack ? "a" : "item", std::max(zqb_select_level(doc), 1));
                        } else if (s.kind == 8) {
                            // Going up returns a level and not a status; a negative one is turned
                            // into an error so that both sides can be compared like the other
                            // steps.
                            status[k] = zqb_select_up(doc) >= 0 ? ZQB_OK : ZQB_ERR_NOT_FOUND;
                        } else {
                            status[k] = zqb_put(doc, "item", value.data(), value.size());
                        }
                    }
                    const zqb::Document &a = docs[0]->document, &b = docs[1]->document;
                    // Called just when an assertion fails, so the description is not built for the
                    // steps that agree.
                    const auto where = [&] {
                        return "flags " + std::to_string(flags) + " " + text + " seed " + std::to_string(seed) + " step " +
                               std::to_string(step) + " name " + *s.name + " value " + *s.value;
                    };
                    // Compared before the contents: a call that one side accepts and the other
                    // refuses is reported as such and not as a difference in the text.
                    ASSERT_EQ(status[0], status[1]) << where();
                    ASSERT_STREQ(zqb_doc_error(docs[0]), zqb_doc_error(docs[1])) << where();
                    // The text as it stands, masks included. (Where empty tags are kept,
                    // a group inserted empty keeps its record as one, so emptying its
                    // value later gives "<name/>" back, while one inserted with its
                    // value gives "<name></name>": the texts returned may differ so.)
                    ASSERT_EQ(a.docText.str(), b.docText.str()) << where();
                    ASSERT_EQ(a.highBytes.offsets(), b.highBytes.offsets()) << where();
                    // Compares the whole table, including entries behind the count, so offsets
                    // left over on one side are found as well.
                    ASSERT_TRUE(std::equal(std::begin(a.levelTable), std::end(a.levelTable), std::begin(b.levelTable))) << where();
                    ASSERT_EQ(a.depth, b.depth) << where();
                    ASSERT_EQ(a.levelsInUse, b.levelsInUse) << where();
                    ASSERT_EQ(a.anyDepthLevels, b.anyDepthLevels) << where();
                    ASSERT_EQ(a.errorCode, b.errorCode) << where();
                    ASSERT_EQ(a.valueStart, b.valueStart) << where();
                    ASSERT_EQ(a.valueEnd, b.valueEnd) << where();
                }
                // Each seed starts with two new documents, so nothing kept from an earlier build
                // reaches the next one.
                for (zqb_doc *doc : docs) zqb_doc_free(doc);
            }
        }
    }
}
