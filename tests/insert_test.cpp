#include <string>

#include "flat/flat_state.h"
#include "edit_fixture.h"

using namespace zqbtest;

namespace {

class InsertTest : public EditTest {};

}  // namespace

TEST_F(InsertTest, GroupsOnAFreshDocumentStandOnTheirOwnLines) {
    ASSERT_TRUE(madeNow("R"));
    ASSERT_EQ(ZQB_newGroup("a"), 1);
    EXPECT_EQ(stream(), "<R>\n  <a></a>\n</R>");
    // The byte behind a's end tag is the line feed: no further line for the root's end tag.
    ASSERT_EQ(ZQB_newGroup("b"), 1);
    EXPECT_EQ(stream(), "<R>\n  <a></a>\n  <b></b>\n</R>");
    ASSERT_EQ(ZQB_newGroup("b"), 1);
    EXPECT_EQ(stream(), "<R>\n  <a></a>\n  <b></b>\n  <b></b>\n</R>");
    // The selection stays on the root, its end offsets moved.
    EXPECT_EQ(st().depth, 1);
    EXPECT_EQ(zqb::currentLevel(zqb::flatDocument()), 1);
    EXPECT_EQ(element(1), "<R>\n  <a></a>\n  <b></b>\n  <b></b>\n</R>");
    EXPECT_EQ(entry(0).closeEnd, int32_t(st().docText.size()));
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(InsertTest, FirstChildMovesTheParentsEndTagToItsOwnLine) {
    ASSERT_TRUE(madeNow("R"));
    ASSERT_EQ(ZQB_newGroup("a"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_newGroup("x"), 1);
    EXPECT_EQ(stream(), "<R>\n  <a>\n    <x></x>\n  </a>\n</R>");
    EXPECT_EQ(element(2), "<a>\n    <x></x>\n  </a>");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(InsertTest, GroupGoesBehindTheLastRealTag) {
    // Element text and comment lines at the end of the element are masked and
    // passed over, so they stay below the new group.
    ASSERT_TRUE(loadWithProlog("<R>\n  <a>hello</a>\n  <b></b>\n  <!--c>d-->\n</R>", "R"));
    ASSERT_EQ(ZQB_newGroup("x"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_newGroup("y"), 1);
    EXPECT_EQ(saved(), std::string(kDeclaration) +
                           "<R>\n  <a>\n    <y></y>hello</a>\n  <b></b>\n  <x></x>\n  <!--c>d-->\n</R>\n");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(InsertTest, AttributeGoesBeforeTheStartTagsEnd) {
    ASSERT_TRUE(loadWithProlog("<R><item><sub></sub></item><item x=\"a>b\"></item></R>", "R"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    const int32_t nameEnd = entry(2).nameEnd;
    ASSERT_EQ(ZQB_newAttribute("id"), 1);
    // The masked '>' inside x's value does not count as the tag end.
    ASSERT_EQ(ZQB_getNextGroup("item", 1), 1);
    ASSERT_EQ(ZQB_newAttribute("id"), 1);
    EXPECT_EQ(stream(), "<R><item id=\"\"><sub></sub></item><item x=\"a>b\" id=\"\"></item></R>\n");
    // A start tag without attributes keeps its nameEnd just past the name.
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    EXPECT_EQ(entry(2).nameEnd, nameEnd);
    char value[256] = "unchanged";
    ASSERT_EQ(ZQB_getAttribute("id", value), 1);
    EXPECT_STREQ(value, "");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(InsertTest, AttributeWithAValueOfThatNameIsNotInsertedAgain) {
    ASSERT_TRUE(loadWithProlog("<R><item id=\"7\"><owner>Joe</owner></item></R>", "R"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    const Snapshot before = Snapshot::take();
    for (const char *name : {"id", "owner", "item"}) {
        EXPECT_EQ(ZQB_newAttribute(name), 1) << name;
        EXPECT_EQ(st().docText.str(), before.text) << name;
    }
    // Only the value span moved: the lookup found a value.
    EXPECT_NE(st().valueStart, before.valueStart);

    ASSERT_EQ(ZQB_newAttribute("new"), 1);
    EXPECT_EQ(lastError(), "Can't find attribute new");
    EXPECT_EQ(element(2), "<item id=\"7\" new=\"\"><owner>Joe</owner></item>");
}

TEST_F(InsertTest, NameCheckRefusesAndChangesNothing) {
    ASSERT_TRUE(loadWithProlog("<R><item></item></R>", "R"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    struct Case {
        std::string name;
        std::string message;  // %s in front stands for the kind
    };
    const Case cases[] = {
        {"a\nb", "%s a\nb chars not all printable"},
        {"a\x01", "%s a\x01 chars not all printable"},
        {"caf\xc3\xa9", "%s caf\xc3\xa9 chars not all printable"},
        {"a>b", "%s a>b contains < or >"},
        {"<a", "%s <a contains < or >"},
        {"a\n<", "%s a\n< chars not all printable"},
        {"a<\n", "%s a<\n contains < or >"},
        {std::string(257, 'n'), "Name too long: more than 256 bytes"},
        {std::string(257, 'n') + "\n", "%s " + std::string(257, 'n') + "\n chars not all printable"},
    };
    const Snapshot before = Snapshot::take();
    for (const Case &c : cases) {
        for (const char *kind : {"Grp", "Att"}) {
            const bool group = kind[0] == 'G';
            EXPECT_EQ(group ? ZQB_newGroup(c.name.c_str()) : ZQB_newAttribute(c.name.c_str()), 0) << c.name;
            std::string expected = c.message;
            if (expected.compare(0, 2, "%s") == 0) expected.replace(0, 2, kind);
            EXPECT_EQ(lastError(), expected.substr(0, 255)) << c.name;
            EXPECT_TRUE(Snapshot::take() == before) << c.name;
        }
    }
}

TEST_F(InsertTest, NamesTheCheckLetThroughAreWrittenAsTheyAre) {
    ASSERT_TRUE(madeNow("R"));
    const std::string longest(256, 'n');
    for (const std::string &name : {std::string("a\tb"), std::string("x&y=\"/"), std::string("del\x7f"), longest})
        EXPECT_EQ(ZQB_newGroup(name.c_str()), 1) << name;
    EXPECT_EQ(ZQB_newGroup(nullptr), 1);
    EXPECT_EQ(stream(), "<R>\n  <a\tb></a\tb>\n  <x&y=\"/></x&y=\"/>\n  <del\x7f></del\x7f>\n  <" + longest +
                            "></" + longest + ">\n  <></>\n</R>");
}

TEST_F(InsertTest, RefusedWithoutASoundCurrentElement) {
    EXPECT_EQ(ZQB_newGroup("a"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    EXPECT_EQ(ZQB_newAttribute("a"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    // A root that is not found leaves the text loaded but nothing selected;
    // one without its end tag leaves an entry that spans no element.
    for (const std::string &text : {std::string("<x></x>\n"), std::string("\n<R><a></a>\n")}) {
        EXPECT_FALSE(load(text, "R"));
        const Snapshot before = Snapshot::take();
        EXPECT_EQ(ZQB_newGroup("a"), 0);
        EXPECT_EQ(lastError(), kNoDocumentMessage);
        EXPECT_EQ(ZQB_newAttribute("a"), 0);
        EXPECT_EQ(lastError(), kNoDocumentMessage);
        EXPECT_TRUE(Snapshot::take() == before);
    }
}
