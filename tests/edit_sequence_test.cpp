#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "edit_fixture.h"
#include "oracle/new_group_value_oracle.h"

using namespace zqbtest;

namespace {

const char *const kNames[] = {"a", "b", "item", "it"};
const char *const kAttributes[] = {"id", "v", "a", "item"};
const char *const kValues[] = {"1", "", "x y", "a&b", "<q>", "\"it's\"", "caf\xc3\xa9", "bad\nvalue",
                               "a much longer value than the others, thirty+"};

// A random document: nested groups on indented lines, attributes quoted and
// not, element text, comment lines, empty tags and non-ASCII text.
class DocumentMaker {
public:
    explicit DocumentMaker(std::mt19937 &rng) : rng_(rng) {}

    std::string document() { return std::string(kDeclaration) + "<!-- generated -->\n" + element("root", 1) + "\n"; }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    template <class T, size_t N>
    const T &pick(const T (&items)[N]) {
        return items[size_t(below(int(N)))];
    }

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

    std::string element(const std::string &name, int level) {
        const std::string indent(size_t(2 * (level - 1)), ' ');
        if (level > 1 && below(6) == 0) return indent + "<" + name + attributes() + "/>";
        std::string out = indent + "<" + name + attributes() + ">";
        const int children = level < 5 ? below(4) : 0;
        if (children == 0) {
            if (below(2)) out += below(3) ? "text" + std::to_string(below(10)) : "n\xc3\xa4he";
            return out + "</" + name + ">";
        }
        for (int i = 0; i < children; ++i) {
            out += "\n";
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

    std::string next(const GroupValueCall &newGrpPutVal, const GroupValueCall &pokeNewGrpPutVal) {
        const int current = zqb::currentLevel(zqb::flatDocument());
        const int level = current < 1 ? 0 : std::uniform_int_distribution<int>(0, current)(rng_);
        const char *name = pick(kNames);
        const char *attribute = pick(kAttributes);
        const char *value = pick(kValues);
        char buffer[256];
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
            case 14: ZQB_newComment(below(4) ? "remark" : "caf\xc3\xa9 --> x"); return "newComment";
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
        if (current < 1 || zqb::isStaleEntry(zqb::flatDocument(), current)) return pick(kNames);
        const zqb::LevelEntry &e = s.levelTable[current];
        for (const char *name : kNames)
            if (e.nameEnd - e.openStart - 1 == int32_t(std::strlen(name)) &&
                s.docText.str().compare(size_t(e.openStart + 1), std::strlen(name), name) == 0)
                return name;
        return pick(kNames);
    }

    std::mt19937 &rng_;
};

struct FullState {
    Snapshot shot;
    std::vector<int32_t> highBytes;
    std::string error;

    static FullState take() { return {Snapshot::take(), zqb::flatDocument().highBytes.offsets(), zqb::flatDocument().errorText.text()}; }
    bool operator==(const FullState &o) const { return shot == o.shot && highBytes == o.highBytes && error == o.error; }
};

class EditSequenceTest : public EditTest {
protected:
    // The deepest entry of the path and entry 0 still frame their elements.
    static ::testing::AssertionResult pathIsSound() {
        const ::testing::AssertionResult named = pathNamesItsTags();
        if (!named) return named;
        const zqb::Document &s = zqb::flatDocument();
        const int current = zqb::currentLevel(zqb::flatDocument());
        for (int e = current + 1; e < zqb::kLevelCount; ++e)
            if (!(s.levelTable[e] == zqb::LevelEntry())) return ::testing::AssertionFailure() << "entry " << e << " left";
        if (current >= 0 && !zqb::isStaleEntry(zqb::flatDocument(), 0)) {
            const zqb::LevelEntry &root = s.levelTable[0];
            if (root.openStart != root.nameEnd || root.closeStart != root.closeEnd || root.closeEnd < 1 ||
                s.docText[size_t(root.openStart)] != '<' || s.docText[size_t(root.closeEnd - 1)] != '>')
                return ::testing::AssertionFailure() << "entry 0 does not span the root";
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(EditSequenceTest, RandomEditsKeepTheSelectionPathOnItsTags) {
    std::mt19937 rng(20070301);
    for (int round = 0; round < 60; ++round) {
        zqb::resetFlatState();
        if (round % 4 == 3) {
            ASSERT_TRUE(madeNow("root"));
        } else {
            ASSERT_TRUE(load(DocumentMaker(rng).document(), "root")) << lastError();
        }
        CallMaker calls(rng);
        std::string history;
        for (int step = 0; step < 150; ++step) {
            history += calls.next(ZQB_newGrpPutVal, ZQB_pokeNewGrpPutVal) + "\n";
            ASSERT_TRUE(pathIsSound()) << "round " << round << " after\n" << history;
        }
        // What was written reads back the same: the saved text loads and saves unchanged.
        if (zqb::isStaleEntry(zqb::flatDocument(), 0)) continue;
        const std::string text = saved();
        zqb::resetFlatState();
        ASSERT_TRUE(load(text, "root")) << text;
        EXPECT_EQ(saved(), text);
    }
}

TEST_F(EditSequenceTest, GroupValueCallsMatchTheRepeatedSiblingSearch) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::vector<FullState> states;
        for (const bool literal : {false, true}) {
            zqb::resetFlatState();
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
    ASSERT_EQ(ZQB_readFile(file.c_str(), "config"), 1) << lastError();

    ASSERT_EQ(ZQB_getFrstGroup("database", 1), 1);
    ASSERT_EQ(ZQB_putAttribute("port", "6543"), 1);
    ASSERT_EQ(ZQB_putGroup("password", "n<e>w&pass"), 1);
    ASSERT_EQ(ZQB_newAttPutVal("timeout", "30"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("server", 1), 1);
    ASSERT_EQ(ZQB_putAttribute("threads", "16"), 1);
    ASSERT_EQ(ZQB_newComment("primary"), 1);
    ASSERT_EQ(ZQB_getNextGroup("server", 1), 1);
    ASSERT_EQ(ZQB_delGroup("server"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("logging", 1), 1);
    ASSERT_EQ(ZQB_putAttribute("level", "debug"), 1);
    ASSERT_EQ(ZQB_deProfundis(), 0);
    ASSERT_EQ(ZQB_pokeNewGrpPutVal("feature", "on"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("database", 1), 1);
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
    EXPECT_EQ(ZQB_getNextGroup("server", 1), 0);
    ASSERT_EQ(ZQB_getFrstGroup("feature", 1), 1);
    ASSERT_EQ(ZQB_getAttribute("feature", value), 1);
    EXPECT_STREQ(value, "on");
    ASSERT_EQ(ZQB_writeFile(""), 1);
    EXPECT_EQ(fileText(readBytes(file)), expected);
}
