/*
 * Checks where ZQB_newComment puts its line, how that line is filled, and that the recorded
 * element positions follow the moved text. Most tests load or make a document, choose a current
 * element, insert comments and compare the saved text with one built by the line helper. They then
 * look at the level entries, which must still point at their tags. The last test covers refusal
 * when there is no document.
 */
#include <string>

#include "edit_fixture.h"

using namespace zqbtest;

namespace {

class CommentTest : public EditTest {
protected:
    // The comment line for indentation indent and text, without its line feed.
    static std::string line(size_t indent, const std::string &text) {
        std::string body = std::string(indent, ' ') + "<!--" + text;
        // Indentation, text and fill make 71 bytes; the markers add 4 and 3, so the line has 78,
        // or 79 with its line feed. Indent 4 and "x" get 66 spaces. The condition also keeps the
        // unsigned subtraction from wrapping.
        if (indent + text.size() < 71) body.append(71 - indent - text.size(), ' ');
        return body + "-->";
    }
};

}  // namespace

TEST_F(CommentTest, LineGoesAboveTheRootOfANewDocument) {
    ASSERT_TRUE(madeNow("R"));
    const std::string header = saved().substr(22, 79);
    ASSERT_EQ(ZQB_newComment("note"), 1);
    EXPECT_EQ(line(0, "note").size(), 78u);
    EXPECT_EQ(saved(), kDeclaration + header + line(0, "note") + "\n<R></R>");
    EXPECT_EQ(stream(), line(0, "note") + "\n<R></R>");
    EXPECT_EQ(element(1), "<R></R>");
    // 22 bytes of declaration, 79 of header and 79 of new comment line come before the root.
    EXPECT_EQ(entry(0).openStart, 180);
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(CommentTest, LineTakesTheIndentationOfTheElementsLine) {
    const std::string body = "<R>\n  <a>\n    <item></item>\n  </a>\n</R>";
    ASSERT_TRUE(loadWithProlog(body, "R"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("item", 2), 1);
    ASSERT_EQ(ZQB_newComment("x"), 1);
    ASSERT_EQ(ZQB_newComment("y"), 1);
    ASSERT_EQ(ZQB_newComment(""), 1);
    // Null gives the same blank comment as an empty text.
    ASSERT_EQ(ZQB_newComment(nullptr), 1);
    EXPECT_EQ(line(4, "x").size(), 78u);
    EXPECT_EQ(saved(), kDeclaration + std::string("<R>\n  <a>\n") + line(4, "x") + "\n" + line(4, "y") + "\n" +
                           line(4, "") + "\n" + line(4, "") + "\n    <item></item>\n  </a>\n</R>\n");
    EXPECT_EQ(element(3), "<item></item>");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(CommentTest, LongTextsAreNeitherCutNorWrapped) {
    ASSERT_TRUE(loadWithProlog("<R>\n  <a></a>\n</R>", "R"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    const std::string fits(69, 'f');   // 71 - 2: no fill
    const std::string longer(300, 'l');
    ASSERT_EQ(ZQB_newComment(fits.c_str()), 1);
    ASSERT_EQ(ZQB_newComment(longer.c_str()), 1);
    EXPECT_EQ(saved(), kDeclaration + std::string("<R>\n  <!--") + fits + "-->\n  <!--" + longer +
                           "-->\n  <a></a>\n</R>\n");
    EXPECT_EQ(line(2, fits).size(), 78u);
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(CommentTest, LineGoesAboveTheWholeLineOfTheStartTag) {
    ASSERT_TRUE(loadWithProlog("<R>\n<a><b>x</b></a>\n</R>", "R"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    const int32_t aStart = entry(2).openStart;
    ASSERT_EQ(ZQB_newComment("c"), 1);
    // The indent is 3 because <b> starts 3 bytes into its line, behind <a>, not because of leading
    // spaces.
    EXPECT_EQ(saved(), kDeclaration + std::string("<R>\n") + line(3, "c") + "\n<a><b>x</b></a>\n</R>\n");
    // The parent starts on the same line, so its entry must move by the same 79 bytes.
    EXPECT_EQ(entry(2).openStart, aStart + 79);
    EXPECT_EQ(element(2), "<a><b>x</b></a>");
    EXPECT_EQ(element(3), "<b>x</b>");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(CommentTest, OnTheFirstLineEveryPopulatedEntryMoves) {
    ASSERT_TRUE(load("<R><a></a></R>", "R"));
    ASSERT_EQ(entry(0).openStart, 0);
    ASSERT_EQ(ZQB_newComment("top"), 1);
    EXPECT_EQ(saved(), line(0, "top") + "\n<R><a></a></R>");
    EXPECT_EQ(entry(0).openStart, 79);
    EXPECT_EQ(entry(0).nameEnd, 79);
    EXPECT_EQ(entry(1).openStart, 79);
    // Unused levels must keep their default value; shifting them too would make them look
    // populated.
    for (int e = 2; e < zqb::kLevelCount; ++e) EXPECT_TRUE(entry(e) == zqb::LevelEntry()) << e;
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(CommentTest, TextIsTakenAsItComes) {
    ASSERT_TRUE(madeNow("R"));
    const std::string text = "caf\xc3\xa9 <b> & --> \"q\"\nnext";
    ASSERT_EQ(ZQB_newComment(text.c_str()), 1);
    EXPECT_EQ(stream(), line(0, text) + "\n<R></R>");
    // The whole line but its line feed is masked, so the searches pass over it.
    const std::string &doc = st().docText;
    // The header's line feed is byte 100 (22 + 79 - 1), so the comment starts at 101.
    const size_t start = doc.find('\n', 100) + 1;
    for (size_t i = start; i < start + line(0, text).size(); ++i)
        EXPECT_NE(static_cast<unsigned char>(doc[i]) & 0x80, 0) << i;
    EXPECT_EQ(ZQB_getFrstGroup("b", 1), 0);
    ASSERT_EQ(ZQB_newGroup("g"), 1);
    EXPECT_EQ(stream(), line(0, text) + "\n<R>\n  <g></g>\n</R>");
}

TEST_F(CommentTest, RefusedWithoutASoundCurrentElement) {
    EXPECT_EQ(ZQB_newComment("x"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    EXPECT_FALSE(load("<x></x>\n", "R"));
    // Taken after the failed load, so that the comparison covers the refused call alone.
    const Snapshot before = Snapshot::take();
    EXPECT_EQ(ZQB_newComment("x"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    EXPECT_TRUE(Snapshot::take() == before);
}
