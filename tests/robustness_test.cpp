// Every export on malformed documents and with hostile arguments: nothing may
// crash or touch memory outside its buffers (the sanitizer build checks every
// access), and every failure leaves a message. On such text an entry of the
// selection path can end up outside the text; the calls refuse to use it.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/fixture.h"

using namespace zqbtest;

namespace {

class RobustnessTest : public LibraryTest {
protected:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Markup fragments glued at random: unbalanced tags, stray quotes,
    // unterminated comments, empty tags, control and non-ASCII bytes.
    std::string garbage() {
        static const char *const pieces[] = {"<r>", "</r>", "<a>", "</a>", "<a x=\"1\">", "<b/>", "</>", "< />",
                                             "<!--", "-->", "\"", "'", "=", ">", "<", "/>", "</", "\n", "\r\n",
                                             "  ", "text", "\xC3\xA9", "\x03", "&amp;", "&", "?>", "<?xml?>",
                                             "<a", "//>", "<r a=1/>"};
        std::string out;
        for (int i = below(40); i > 0; --i) out += pieces[below(int(sizeof pieces / sizeof *pieces))];
        if (below(8) == 0) out += std::string(1, '\0') + "<r>";
        // Mostly inside a root that can be found, so the calls get past it.
        return below(4) ? "<?xml?>\n<r>" + out + "</r>\n" : out;
    }

    std::string name() {
        static const char *const names[] = {"r", "a", "b", "", " ", "a b", "x\ty", "<", "\xC3\xA9", "r>"};
        if (below(20) == 0) return std::string(size_t(250 + below(20)), 'n');
        return names[below(int(sizeof names / sizeof *names))];
    }

    std::string value() {
        static const char *const values[] = {"", "1", "a&b<c>\"'", "line\nbreak", "\xE2\x82\xAC", "\t"};
        if (below(10) == 0) return std::string(size_t(40 + below(260)), below(2) ? '"' : 'v');
        return values[below(int(sizeof values / sizeof *values))];
    }

    int32_t level() { return below(12) == 0 ? below(70) - 35 : below(5); }

    // Null now and then: hosts pass null for empty texts.
    static const char *maybeNull(const std::string &text, bool null) { return null ? nullptr : text.c_str(); }

    void oneCall() {
        const std::string n = name(), v = value();
        const bool nullName = below(25) == 0;
        char buffer[256];
        zqb_flag flag = 1;
        switch (below(22)) {
            case 0: flag = ZQB_getFrstGroup(maybeNull(n, nullName), level()); break;
            case 1: flag = ZQB_getNextGroup(maybeNull(n, nullName), level()); break;
            case 2: flag = ZQB_getLastGroup(maybeNull(n, nullName), level()); break;
            case 3: ZQB_deProfundis(); break;
            case 4: flag = ZQB_getAttribute(maybeNull(n, nullName), buffer); break;
            case 5: flag = ZQB_newGroup(maybeNull(n, nullName)); break;
            case 6: flag = ZQB_newAttribute(maybeNull(n, nullName)); break;
            case 7: flag = ZQB_putGroup(maybeNull(n, nullName), v.c_str()); break;
            case 8: flag = ZQB_putAttribute(n.c_str(), maybeNull(v, below(10) == 0)); break;
            case 9: flag = ZQB_newGrpPutVal(n.c_str(), v.c_str()); break;
            case 10: flag = ZQB_pokeNewGrpPutVal(n.c_str(), v.c_str()); break;
            case 11: flag = ZQB_newAttPutVal(n.c_str(), v.c_str()); break;
            case 12: flag = ZQB_newComment(maybeNull(v, nullName)); break;
            case 13: flag = ZQB_delGroup(maybeNull(n, nullName)); break;
            case 14: flag = ZQB_delAttribute(maybeNull(n, nullName)); break;
            case 15: flag = ZQB_delComment(maybeNull(n, nullName)); break;
            case 16: counted(ZQB_getStream()); break;
            case 17: flag = ZQB_writeFile(path("out.xml").c_str()); break;
            case 18: {
                const std::string text = counted(ZQB_getStream());
                ZQB_reset();
                flag = ZQB_newStream(text == "<null>" ? garbage().c_str() : text.c_str(), below(3) ? 0 : below(80) - 10);
                break;
            }
            case 19: ZQB_reset(); flag = ZQB_newFile(maybeNull(n, nullName)); break;
            case 20: flag = load(garbage(), below(3) ? "r" : n) ? 1 : 0; break;
            default: flag = ZQB_getGroup(n.c_str(), level()); break;
        }
        if (!flag) EXPECT_NE(lastError(), "") << "a failure without a message";
        ++results_[flag ? 1 : 0];
        ++successes_[flag ? 1 : 0];
    }

    std::mt19937 rng_{20261222};
    int results_[2] = {0, 0};  // failed, succeeded
    int successes_[2] = {0, 0};
};

TEST_F(RobustnessTest, MalformedDocumentsAndHostileArguments) {
    for (int round = 0; round < 1000; ++round) {
        ZQB_reset();
        if (below(2)) {
            load(garbage(), "r");
        } else {
            ZQB_newFile("r");
        }
        for (int step = 0; step < 60; ++step) {
            oneCall();
            if (HasFailure()) FAIL() << "round " << round << " step " << step;
        }
    }
    // The calls must get past their checks often enough to reach the text.
    EXPECT_GT(results_[1], results_[0] / 4);
    // The calls must get past their checks often enough to reach the text.
    EXPECT_GT(successes_[1], successes_[0] / 4);
}

}  // namespace
