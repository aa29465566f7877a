/*
 * Deletes groups, attributes and comment lines through the exported calls and compares the saved
 * text, the level table and the error message with what is expected. A test loads a short
 * document, selects an element by level, deletes, and reads the result back through saved(),
 * entry(), element() and st(). A deletion records the first entry it made unusable in staleEntry,
 * and calls that would use that entry are refused until a new selection clears the mark. The
 * exports share one flat document, so tests that load in a loop reset it before each load.
 */
#include <functional>
#include <iterator>
#include <string>

#include "flat/flat_state.h"
#include "edit_fixture.h"

using namespace zqbtest;

namespace {

class DeleteTest : public EditTest {
protected:
    // Wraps a body as a whole document, with the declaration line before it and one line feed
    // after it, so input and expected text are built the same way.
    static std::string prolog(const std::string &body) { return kDeclaration + body + "\n"; }

    // Every call that would use the deleted entry is refused and changes nothing.
    void expectStaleRefusals(int level) {
        // Taken once, ahead of the loop: a call that changed something fails its own comparison
        // and those after it, so the first index reported names the culprit.
        const Snapshot before = Snapshot::take();
        char value[256];
        // The two searches take their level from the caller, since a search at level n looks
        // inside entry n: 2 after a group below the root was deleted, 0 after the root itself.
        const std::function<zqb_flag()> calls[] = {
            [&] { return ZQB_getAttribute("v", value); },
            [] { return ZQB_putAttribute("v", "1"); },
            [] { return ZQB_putGroup("v", "1"); },
            [] { return ZQB_newGroup("n"); },
            [] { return ZQB_newAttribute("n"); },
            [] { return ZQB_newAttPutVal("n", "1"); },
            [] { return ZQB_newGrpPutVal("n", "1"); },
            [] { return ZQB_pokeNewGrpPutVal("n", "1"); },
            [] { return ZQB_newComment("c"); },
            [] { return ZQB_delAttribute("v"); },
            [&] { return ZQB_getFrstGroup("x", level); },
            [&] { return ZQB_getNextGroup("x", level); },
        };
        for (size_t i = 0; i < std::size(calls); ++i) {
            EXPECT_EQ(calls[i](), 0) << "call " << i;
            EXPECT_EQ(lastError(), kStaleMessage) << "call " << i;
            EXPECT_TRUE(Snapshot::take() == before) << "call " << i;
        }
    }
};

}  // namespace

TEST_F(DeleteTest, GroupGoesWithItsLineBreakAndIndentation) {
    // Both exports have to give the same result, so the whole case runs once for each; the reset
    // keeps the first run's stale mark out of the second.
    for (auto del : {&ZQB_delGroup, &ZQB_delElement}) {
        zqb::resetFlatState();
        ASSERT_TRUE(load(prolog("<root>\n  <a>1</a>\n  <b>2</b>\n</root>"), "root"));
        // A group selected at level 1 lands in entry 2, because entry 0 spans the root and entry 1
        // holds the root's own tags.
        ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
        ASSERT_EQ(del("b"), 1);
        EXPECT_EQ(saved(), prolog("<root>\n  <a>1</a>\n</root>"));
        EXPECT_EQ(st().depth, 2);
        EXPECT_EQ(st().staleEntry, 2);
        // The stale entry ends where the text was cut: 22 bytes of declaration and 17 up to the
        // end of </a> give 39, the line feed just before </root> at 40.
        EXPECT_EQ(entry(2).closeEnd, int32_t(st().docText.str().find("</root>")) - 1);
        EXPECT_EQ(element(1), "<root>\n  <a>1</a>\n</root>");
    }
}

TEST_F(DeleteTest, CommentLinesAboveGoWithTheGroup) {
    // One '>' sits in a quoted value and one inside the comment. The cut has to reach back to the
    // end of the root's start tag; stopping at the '>' in the comment would leave "<!--a>" behind.
    ASSERT_TRUE(load(prolog("<root v=\"x>y\">\n  <!--a>b-->\n  <a></a>\n  <!--keep-->\n  <b></b>\n</root>"), "root"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_delGroup("a"), 1);
    EXPECT_EQ(saved(), prolog("<root v=\"x>y\">\n  <!--keep-->\n  <b></b>\n</root>"));
}

TEST_F(DeleteTest, DeletedGroupIsRefusedUntilReplaced) {
    const std::string body = "<root>\n  <b v=\"1\"></b>\n  <b v=\"2\"></b>\n  <b v=\"3\"></b>\n</root>";
    ASSERT_TRUE(load(prolog(body), "root"));
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    ASSERT_EQ(ZQB_getNextGroup("b", 1), 1);
    ASSERT_EQ(ZQB_delGroup("b"), 1);
    const std::string after = prolog("<root>\n  <b v=\"1\"></b>\n  <b v=\"3\"></b>\n</root>");
    EXPECT_EQ(saved(), after);
    // The second b was deleted and its ordinal is kept, although the b with v="3" is now the
    // second one in the text.
    EXPECT_EQ(entry(1).childOrdinal, 2);
    expectStaleRefusals(2);
    EXPECT_EQ(stream(), after.substr(22));

    // The ordinal stays at the deleted group's: the next search passes over the b behind it.
    EXPECT_EQ(ZQB_getNextGroup("b", 1), 0);
    // With ordinal 2 remembered, the next search asks for a third b, and just two are left. The
    // refusal also leaves the deleted group unreplaced.
    EXPECT_EQ(lastError(), "Can't find any more groups b");
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    // A successful selection is what clears the mark; -1 means that no entry is stale.
    EXPECT_EQ(st().staleEntry, -1);
    EXPECT_EQ(element(2), "<b v=\"1\"></b>");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(DeleteTest, ProfundisAndAnotherDeleteReplaceTheDeletedGroup) {
    const std::string body = "<root>\n  <b>1</b>\n  <b>2</b>\n  <b>3</b>\n</root>";
    ASSERT_TRUE(load(prolog(body), "root"));
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    // Leaves ordinal 1 in place, so the following call finds the b with text 2, which has moved up
    // to be the first.
    ASSERT_EQ(ZQB_delGroup("b"), 1);
    // Deleting again deletes the b that followed (now the first).
    ASSERT_EQ(ZQB_delGroup("b"), 1);
    EXPECT_EQ(saved(), prolog("<root>\n  <b>3</b>\n</root>"));
    // Going up from the deleted group reaches level 0 and drops the stale entry, so calls work on
    // the root again.
    ASSERT_EQ(ZQB_deProfundis(), 0);
    EXPECT_EQ(st().staleEntry, -1);
    char value[256];
    // With the root current, the name of a child group reads that group's text.
    ASSERT_EQ(ZQB_getAttribute("b", value), 1);
    EXPECT_STREQ(value, "3");
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    ASSERT_EQ(ZQB_delGroup("b"), 1);
    // No b left at that ordinal: refused, nothing changed.
    const Snapshot before = Snapshot::take();
    // The remembered ordinal is still 1 but the root has no b any more, so the search fails before
    // the text is touched.
    EXPECT_EQ(ZQB_delGroup("b"), 0);
    EXPECT_EQ(lastError(), "Can't find any groups b");
    EXPECT_TRUE(Snapshot::take() == before);
    EXPECT_EQ(saved(), prolog("<root>\n</root>"));
}

TEST_F(DeleteTest, AnotherNameDeletesTheElementOfTheSameOrdinal) {
    ASSERT_TRUE(load(prolog("<root>\n  <b></b>\n  <b></b>\n  <c></c>\n  <c></c>\n</root>"), "root"));
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    ASSERT_EQ(ZQB_getNextGroup("b", 1), 1);
    // The name comes from the argument and the ordinal from the current selection: with the second
    // b current, a second c has to exist for this to succeed.
    ASSERT_EQ(ZQB_delGroup("c"), 1);
    EXPECT_EQ(saved(), prolog("<root>\n  <b></b>\n  <b></b>\n  <c></c>\n</root>"));
    ASSERT_EQ(ZQB_getFrstGroup("b", 1), 1);
    const Snapshot before = Snapshot::take();
    EXPECT_EQ(ZQB_delGroup("x"), 0);
    EXPECT_EQ(lastError(), "Can't find any groups x");
    EXPECT_TRUE(Snapshot::take() == before);
}

TEST_F(DeleteTest, DeletingTheRootLeavesOnlyOutput) {
    ASSERT_TRUE(load(prolog("<root>\n  <a v=\"1\"></a>\n</root>"), "root"));
    ASSERT_EQ(ZQB_delGroup("root"), 1);
    // The line feed before the root goes with it, and the one that ended the document stays behind
    // the declaration.
    EXPECT_EQ(saved(), std::string("<?xml version=\"1.0\"?>\n"));
    // Entry 0 is stale as well, so no parent is left to search in, and even a selection at level 0
    // is refused below.
    EXPECT_EQ(st().staleEntry, 0);
    expectStaleRefusals(0);
    EXPECT_EQ(ZQB_delGroup("root"), 0);
    EXPECT_EQ(lastError(), kStaleMessage);
    EXPECT_EQ(ZQB_delComment("root"), 0);
    EXPECT_EQ(lastError(), kStaleMessage);
    EXPECT_EQ(ZQB_getFrstGroup("root", 0), 0);
    EXPECT_EQ(lastError(), kStaleMessage);
    // Unlike after the deletion of a lower group, going up does not clear the mark here: the
    // selection that follows still fails.
    EXPECT_EQ(ZQB_deProfundis(), 0);
    EXPECT_EQ(ZQB_getFrstGroup("root", 0), 0);
    EXPECT_EQ(stream(), "");
    ZQB_reset();
    // A new document replaces the deleted one and clears the mark, after which insertions are
    // accepted again.
    ASSERT_TRUE(madeNow("R"));
    EXPECT_EQ(st().staleEntry, -1);
    EXPECT_EQ(ZQB_newGroup("a"), 1);
}

// A deletion cuts back to the tag end before the group. When an ancestor's
// start tag lies behind that point it goes with the group, and its entry is as
// stale as the group's: no entry the calls still use may point outside the text.
TEST_F(DeleteTest, AncestorWhoseStartTagGoesWithTheGroupIsStaleToo) {
    struct Case {
        const char *what;
        const char *file;
        std::function<bool()> select;  // makes the group to delete current
        const char *name;
        // The first entry expected to be stale; the entries from here down to the one that was
        // current must be stale too.
        int32_t stale;
        const char *after;
    };
    const Case cases[] = {
        // The new child comes first inside the root, and its end tag is the
        // root's name's first: the group found for that name starts at the
        // root's start tag but ends inside the root.
        {"root's start tag", "<r>x</r>", [] { return ZQB_newGroup("r") == 1 && ZQB_deProfundis() == 0; }, "r", 0,
         "<?xml version=\"1.0\"?>x</r>\n"},
        // A '<' inside a start tag: the child found there lies in front of the
        // parent's '>', so the cut takes the parent's start tag too.
        {"parent's start tag", "<r><p <x></x>>t</p></r>",
         [] { return ZQB_getFrstGroup("p", 1) == 1 && ZQB_getFrstGroup("x", 2) == 1; }, "x", 2,
         "<?xml version=\"1.0\"?>\n<r>>t</p></r>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        zqb::resetFlatState();
        ASSERT_TRUE(load(prolog(c.file), "r"));
        ASSERT_TRUE(c.select());
        // Read before the deletion, so that the loop below covers the whole path as it was when
        // the group was selected.
        const int current = zqb::currentLevel(zqb::flatDocument());
        ASSERT_EQ(ZQB_delGroup(c.name), 1);
        EXPECT_EQ(saved(), c.after);
        EXPECT_EQ(st().staleEntry, c.stale);
        // Entries above the first stale one must still lie within the shortened text, because
        // later searches use them as parents.
        for (int e = 0; e <= current; ++e) {
            EXPECT_EQ(zqb::isStaleEntry(zqb::flatDocument(), e), e >= c.stale) << "entry " << e;
            if (!zqb::isStaleEntry(zqb::flatDocument(), e)) EXPECT_TRUE(zqb::entryInText(zqb::flatDocument(), entry(e))) << "entry " << e;
        }
        expectStaleRefusals(c.stale);
    }
}

TEST_F(DeleteTest, WithTheRootCurrentAnotherNameDeletesItsFirstMatch) {
    ASSERT_TRUE(load(prolog("<root>\n  <x><a>1</a></x>\n  <a>2</a>\n</root>"), "root"));
    // No group below the root is selected, so the name alone decides: the first a in the text is
    // the one nested in x, not the root's own child.
    ASSERT_EQ(ZQB_delGroup("a"), 1);
    EXPECT_EQ(saved(), prolog("<root>\n  <x></x>\n  <a>2</a>\n</root>"));
    // Only entry 1 is stale: the root's span in entry 0 still serves as a parent.
    EXPECT_EQ(st().staleEntry, 1);
    char value[256];
    EXPECT_EQ(ZQB_getAttribute("a", value), 0);
    EXPECT_EQ(lastError(), kStaleMessage);
    // Selecting the root again through entry 0 clears the mark, and the name a now leads to the
    // group that was left.
    ASSERT_EQ(ZQB_getFrstGroup("root", 0), 1);
    EXPECT_EQ(st().staleEntry, -1);
    ASSERT_EQ(ZQB_getAttribute("a", value), 1);
    EXPECT_STREQ(value, "2");
}

TEST_F(DeleteTest, RootAtTheTextsStartCannotBeReselected) {
    // Loaded without a declaration, so the root's '<' is at offset 0 with nothing in front of it.
    ASSERT_TRUE(load("<root><a></a></root>", "root"));
    const Snapshot before = Snapshot::take();
    EXPECT_EQ(ZQB_delGroup("root"), 0);
    EXPECT_EQ(lastError(), "Higher group missing root");
    EXPECT_TRUE(Snapshot::take() == before);
}

TEST_F(DeleteTest, ScanReachingTheTextsStartCutsFromThere) {
    // Only a comment stands before the root: no '>' in front of it.
    ASSERT_TRUE(load("<!--c-->\n<root><a></a></root>\n", "root"));
    // The comment takes 8 bytes and the line feed after it stays, so the root moves from offset 9
    // to offset 1.
    ASSERT_EQ(ZQB_delComment("root"), 1);
    EXPECT_EQ(saved(), "\n<root><a></a></root>\n");
    // With just the root selected, entries 0 and 1 are in use; the shift of offsets must not write
    // into the zero entries behind them.
    for (int e = 2; e < zqb::kLevelCount; ++e) EXPECT_TRUE(entry(e) == zqb::LevelEntry()) << e;
    EXPECT_EQ(entry(1).openStart, 1);
    EXPECT_TRUE(pathNamesItsTags());

    zqb::resetFlatState();
    ASSERT_TRUE(load("<!--c-->\n<root><a></a></root>\n", "root"));
    ASSERT_EQ(ZQB_delGroup("root"), 1);
    EXPECT_EQ(saved(), "\n");
    for (int e = 2; e < zqb::kLevelCount; ++e) EXPECT_TRUE(entry(e) == zqb::LevelEntry()) << e;
}

TEST_F(DeleteTest, AttributeGoesWithTheByteBeforeItsName) {
    struct Case {
        const char *tag;
        const char *name;
        const char *left;
    };
    // Covers quoted and bare values, blanks around '=', a value equal to the name, and a name that
    // ends in another one (myid and id). The byte removed in front may be a blank or a tab.
    const Case cases[] = {
        {"<item id=\"7\" a=\"1\">", "a", "<item id=\"7\">"},
        {"<item id=\"7\" a=\"1\">", "id", "<item a=\"1\">"},
        {"<item id = \"7\" a=\"1\">", "id", "<item a=\"1\">"},
        {"<item id=7 a=\"1\">", "id", "<item a=\"1\">"},
        {"<item a=\"1\" id=7>", "id", "<item a=\"1\">"},
        {"<item id=id>", "id", "<item>"},
        {"<item\tmyid=\"2\" id=\"\">", "myid", "<item id=\"\">"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.name);
        zqb::resetFlatState();
        ASSERT_TRUE(load(prolog(std::string("<root>") + c.tag + "</item></root>"), "root"));
        ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
        // The cut lies behind the element's name, so this offset must not move while the end tag's
        // offsets do.
        const int32_t nameEnd = entry(2).nameEnd;
        ASSERT_EQ(ZQB_delAttribute(c.name), 1);
        EXPECT_EQ(element(2), std::string(c.left) + "</item>");
        EXPECT_EQ(entry(2).nameEnd, nameEnd);
        EXPECT_TRUE(pathNamesItsTags());
    }
    // What is left reads back.
    char value[256];
    // Continues from the last case, whose tag is left with id="": an empty value is found and
    // returned as an empty string.
    ASSERT_EQ(ZQB_getAttribute("id", value), 1);
    EXPECT_STREQ(value, "");
}

TEST_F(DeleteTest, AttributeRefusalsChangeNothing) {
    struct Case {
        const char *element;
        const char *name;
        const char *message;
    };
    // A child group is reported as such and an absent name as not found. The other cases contain
    // the name without its being an attribute of the item: without a value, inside a longer name
    // such as xflag or item2, or on a nested element.
    const Case cases[] = {
        {"<item><owner>Joe</owner></item>", "owner", "The attribute \"owner\" is a group, use ZQB_delGroup"},
        {"<item v=\"1\"></item>", "x", "Can't find attribute x"},
        {"<item flag xflag=1></item>", "flag", "Can't find start of attribute flag"},
        {"<item><owner><x owner=\"1\"></x>Joe</owner></item>", "owner", "Can't find start of attribute owner"},
        {"<item x item2=\"1\">12</item>", "item", "Can't find start of attribute item"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        zqb::resetFlatState();
        ASSERT_TRUE(load(prolog(std::string("<root>") + c.element + "</root>"), "root"));
        ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
        const std::string text = st().docText.str();
        EXPECT_EQ(ZQB_delAttribute(c.name), 0);
        EXPECT_EQ(lastError(), c.message);
        EXPECT_EQ(st().docText.str(), text);
        EXPECT_TRUE(pathNamesItsTags());
    }
}

TEST_F(DeleteTest, CommentLinesAboveTheElementAreRemoved) {
    // Two comments with an empty line between them stand above a, and all of it goes back to the
    // root's tag; the comment above b belongs to b and stays.
    ASSERT_TRUE(load(prolog("<root>\n  <!--one-->\n\n  <!--two-->\n  <a>1</a>\n  <!--b's-->\n  <b></b>\n</root>"), "root"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_delComment("a"), 1);
    EXPECT_EQ(saved(), prolog("<root>\n  <a>1</a>\n  <!--b's-->\n  <b></b>\n</root>"));
    EXPECT_EQ(element(2), "<a>1</a>");
    EXPECT_EQ(st().depth, 2);
    // Nothing left above it: nothing removed.
    const std::string text = st().docText.str();
    // Finding nothing to remove counts as success, so the call can be repeated.
    ASSERT_EQ(ZQB_delComment("a"), 1);
    EXPECT_EQ(st().docText.str(), text);
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(DeleteTest, CommentWrittenByNewCommentIsRemovedAgain) {
    ASSERT_TRUE(load(prolog("<root>\n  <a>1</a>\n</root>"), "root"));
    const std::string before = saved();
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    // Both comments go above the selected group, which stays current, so one deletion has to take
    // them together and restore the text byte for byte.
    ASSERT_EQ(ZQB_newComment("first"), 1);
    ASSERT_EQ(ZQB_newComment("second"), 1);
    ASSERT_EQ(ZQB_delComment("a"), 1);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(pathNamesItsTags());
}

// Nothing to remove: the element on the previous tag's line, or an ancestor's
// start tag (one without its '>') in the lines above the element.
TEST_F(DeleteTest, NoCommentLinesKeepsEverything) {
    const char *const files[] = {"<root><a>1</a>\n</root>", "<root\n  <a>1</a>\n</root>",
                                 "<root>\n<p\n\n  <a>1</a></p>\n</root>"};
    for (const char *file : files) {
        SCOPED_TRACE(file);
        zqb::resetFlatState();
        ASSERT_TRUE(load(prolog(file), "root"));
        // In the third text a lies inside p, so p is selected first and a is searched one level
        // deeper.
        const bool nested = std::string(file).find("<p") != std::string::npos;
        if (nested) ASSERT_EQ(ZQB_getFrstGroup("p", 1), 1);
        ASSERT_EQ(ZQB_getFrstGroup("a", nested ? 2 : 1), 1);
        const Snapshot before = Snapshot::take();
        // Returns 1 although nothing is removed. Cutting the lines above a would take the
        // unfinished start tag of root or p with them.
        EXPECT_EQ(ZQB_delComment("a"), 1);
        EXPECT_TRUE(Snapshot::take() == before);
        EXPECT_TRUE(pathNamesItsTags());
    }
}

TEST_F(DeleteTest, RefusedWithoutADocument) {
    for (auto del : {&ZQB_delGroup, &ZQB_delElement, &ZQB_delAttribute, &ZQB_delComment}) {
        EXPECT_EQ(del("a"), 0);
        EXPECT_EQ(lastError(), kNoDocumentMessage);
    }
    // The root has no end tag, so the load fails and the calls must still report that there is no
    // document.
    EXPECT_FALSE(load("\n<R><a></a>\n", "R"));
    EXPECT_EQ(ZQB_delAttribute("a"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
}
