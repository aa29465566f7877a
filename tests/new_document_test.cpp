/*
 * Exercises starting a document from nothing, either with ZQB_newFile and a root name or with
 * ZQB_newStream and text. Results are checked at two levels: the text that comes back through the
 * API, and the flat state beneath it, meaning docText with its high-bit mask and the level entries
 * holding byte offsets. A successful start leaves a document loaded, and a further start is
 * refused until a reset, so tests that start several documents reset between them. Refused starts
 * are checked by their exact message and by what they leave behind.
 */
#include <string>

#include "flat/flat_state.h"
#include "edit_fixture.h"

using namespace zqbtest;

namespace {

class NewDocumentTest : public EditTest {
protected:
    // Offsets count bytes from the start of docText, so expected entries can be written out as
    // plain arithmetic on the root name's length.
    static zqb::LevelEntry levelEntry(int32_t open, int32_t nameEnd, int32_t ordinal, int32_t close, int32_t closeEnd) {
        zqb::LevelEntry e;
        e.openStart = open;
        e.nameEnd = nameEnd;
        e.childOrdinal = ordinal;
        e.closeStart = close;
        e.closeEnd = closeEnd;
        return e;
    }

    // Uses EXPECT because ASSERT needs a void function. The preset text makes a failed read that
    // leaves the buffer alone show up in the caller's comparison too.
    static std::string readValue(const char *name) {
        char value[256] = "<not read>";
        EXPECT_EQ(ZQB_getAttribute(name, value), 1) << name << ": " << lastError();
        return value;
    }

    // Length 0 means the whole text up to its NUL. A positive length limits how much of the text
    // counts as content.
    bool fromStream(const std::string &text, int32_t length = 0) {
        return ZQB_newStream(text.c_str(), length) == 1;
    }
};

}  // namespace

TEST_F(NewDocumentTest, NewFileLayoutByteForByte) {
    // Covers a short name, the empty name and 256 bytes, the longest name accepted; RootNameChecks
    // has 257 refused.
    for (const std::string &root : {std::string("R"), std::string(""), std::string(256, 'r')}) {
        SCOPED_TRACE(root.size());
        zqb::resetFlatState();
        ASSERT_TRUE(madeNow(root.c_str()));
        const int32_t L = int32_t(root.size());
        const std::string file = saved();
        EXPECT_EQ(file.substr(0, 22), kDeclaration);
        EXPECT_EQ(file[100], '\n');
        EXPECT_EQ(file.substr(101), "<" + root + "></" + root + ">");
        // The header line with its line feed takes 101 bytes, and the root's two tags take 2 * L +
        // 5. For "R" that is 101 + 7 = 108.
        EXPECT_EQ(int32_t(st().docText.size()), 106 + 2 * L);
        EXPECT_EQ(stream(), "<" + root + "></" + root + ">");
        EXPECT_EQ(countOf(ZQB_getStream()), uint32_t(2 * L + 5));
        // The header line is masked, its line feed and the rest plain.
        for (int i = 0; i < 22; ++i) EXPECT_EQ(st().docText[size_t(i)] & 0x80, 0) << i;
        // The first 22 bytes, the declaration, stay plain; the mask is the high bit, set on bytes
        // 22 to 99 of the header line.
        for (int i = 22; i < 100; ++i) EXPECT_NE(st().docText[size_t(i)] & 0x80, 0) << i;
        for (size_t i = 100; i < st().docText.size(); ++i) EXPECT_EQ(st().docText[i] & 0x80, 0) << i;
        // Entry 0 stands for the document around the root: its start and name end coincide at 101,
        // it counts one child, and it closes at the end of the text.
        EXPECT_TRUE(entry(0) == levelEntry(101, 101, 1, 106 + 2 * L, 106 + 2 * L));
        // Entry 1 is the root. For "R", nameEnd is 103, the '>' behind the name; closeStart is
        // 104, where the end tag begins; closeEnd is 108, one past the last byte.
        EXPECT_TRUE(entry(1) == levelEntry(101, 102 + L, 0, 103 + L, 106 + 2 * L));
        EXPECT_EQ(st().depth, 1);
        EXPECT_EQ(lastError(), "");
    }
}

TEST_F(NewDocumentTest, RootNameChecks) {
    struct Case {
        std::string name;
        std::string message;
    };
    // One byte over the limit. With a blank added, the printable check answers before the length
    // check, and its message is cut to 255 bytes: "ROOT " and 250 of the r's.
    const std::string longName(257, 'r');
    const Case cases[] = {
        {"a b", "ROOT a b chars not all printable"},
        {"a\tb", "ROOT a\tb chars not all printable"},
        {"caf\xe9", "ROOT caf\xe9 chars not all printable"},
        {"a<b", "ROOT a<b contains < or >"},
        {"a>", "ROOT a> contains < or >"},
        {"a b<", "ROOT a b< chars not all printable"},
        {longName, "ROOT name too long: more than 256 bytes"},
        {longName + " ", ("ROOT " + longName + " chars not all printable").substr(0, 255)},
    };
    // No reset is needed between cases, since a refused name leaves no document loaded, as the
    // null stream shows.
    for (const Case &c : cases) {
        EXPECT_EQ(ZQB_newFile(c.name.c_str()), 0) << c.name;
        EXPECT_EQ(lastError(), c.message);
        EXPECT_EQ(ZQB_getStream(), nullptr);
    }
    // 0x7f passes the printable check, while blank, tab and 0xe9 do not.
    EXPECT_TRUE(madeNow("a\x7f"));
    ZQB_reset();
    // A null name is accepted and gives the same root as an empty one.
    EXPECT_TRUE(madeNow(nullptr));
    EXPECT_EQ(stream(), "<></>");
}

TEST_F(NewDocumentTest, RefusedStartLeavesTheLoadedDocument) {
    const std::string text = std::string(kDeclaration) + "<cfg>\n  <a v=\"1\"></a>\n</cfg>\n";
    ASSERT_TRUE(load(text, "cfg"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    // Even a successful write does not make room for a new document: the starts below are still
    // refused until ZQB_reset.
    ASSERT_EQ(ZQB_writeFile(""), 1);
    const Snapshot before = Snapshot::take();
    const std::string fileName = st().fileName;
    EXPECT_EQ(ZQB_newFile("R"), 0);
    EXPECT_EQ(lastError(), "Execute, successfully, ZQB_writeFile first. PLEASE!");
    EXPECT_EQ(ZQB_newStream("<cfg>x</cfg>", 0), 0);
    EXPECT_EQ(lastError(), "Execute, successfully, ZQB_writeFile first. PLEASE!");
    // The stream's own checks come first.
    EXPECT_EQ(ZQB_newStream("<a>", 0), 0);
    EXPECT_EQ(lastError(), "Stream length is too small [3]");
    // One comparison covers all three refused calls, so none of them may change the captured
    // state. The position inside "a" survives as well, since "v" can still be read.
    EXPECT_TRUE(Snapshot::take() == before);
    EXPECT_EQ(st().fileName, fileName);
    EXPECT_EQ(readValue("v"), "1");
    ASSERT_EQ(ZQB_writeFile(""), 1);
    EXPECT_EQ(fileText(readBytes(fileName)), text);

    ZQB_reset();
    EXPECT_TRUE(madeNow("R"));
    // The file name outlives both the reset and the new document.
    EXPECT_EQ(st().fileName, fileName);
}

TEST_F(NewDocumentTest, StreamContentGoesBetweenTheNewRootsTags) {
    ASSERT_TRUE(fromStream("<cfg>x</cfg>"));
    EXPECT_EQ(stream(), "<cfg>x</cfg>");
    EXPECT_EQ(saved().substr(0, 22), kDeclaration);
    // The root starts at 101 and "<cfg>" takes five bytes, so its text begins at 106.
    EXPECT_NE(st().docText[106] & 0x80, 0);  // x, element text, masked
    EXPECT_EQ(readValue("cfg"), "x");
    EXPECT_EQ(st().depth, 1);
    EXPECT_TRUE(pathNamesItsTags());

    struct Case {
        std::string text;
        std::string root;
    };
    const Case cases[] = {
        {"<cfg>x</cfg><other>y</other>", "<cfg>x</cfg>"},              // nothing behind the end tag
        {"<cfg>abc", "<cfg>abc</cfg>"},                                 // no end tag: up to the length
        {"<cfg>\n  <a/>\n  <b k=\"/>\"/>\n</cfg>", "<cfg>\n  <a></a>\n  <b k=\"/>\"></b>\n</cfg>"},
        {"<cfg abc", "<cfg> abc</cfg>"},                                // no '>' behind the name
    };
    // The third case expands self-closing elements, and the "/>" inside the quoted value of k must
    // not end the tag. In the last case the name stops at the blank and the remaining " abc"
    // becomes content.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ZQB_reset();
        ASSERT_TRUE(fromStream(c.text)) << lastError();
        EXPECT_EQ(stream(), c.root);
        // The root must end exactly where docText ends, and the document entry with it, whether
        // the end tag came from the stream or was supplied.
        EXPECT_EQ(entry(1).closeEnd, int32_t(st().docText.size()));
        EXPECT_EQ(entry(0).closeEnd, entry(1).closeEnd);
        EXPECT_TRUE(pathNamesItsTags());
    }
}

TEST_F(NewDocumentTest, StreamRootAttributesAreCarriedOver) {
    ASSERT_TRUE(fromStream("<cfg a=\"1\" b=\"x>y\"><k>v</k></cfg>"));
    EXPECT_EQ(stream(), "<cfg a=\"1\" b=\"x>y\"><k>v</k></cfg>");
    // 101 plus '<' and the three letters of cfg gives 105, the blank before the first attribute.
    // The name end does not move to the '>' when attributes follow.
    EXPECT_EQ(entry(1).nameEnd, 105);
    EXPECT_EQ(readValue("a"), "1");
    EXPECT_EQ(readValue("b"), "x>y");
    EXPECT_EQ(readValue("k"), "v");
    EXPECT_TRUE(pathNamesItsTags());

    ZQB_reset();
    ASSERT_TRUE(fromStream("<cfg a=\"1\"/>"));
    EXPECT_EQ(stream(), "<cfg a=\"1\"></cfg>");
    EXPECT_EQ(readValue("a"), "1");
    EXPECT_TRUE(pathNamesItsTags());

    ZQB_reset();
    // The trailing blanks bring the text to nine bytes. Without them its six bytes would fail the
    // length check, which refuses 7 and accepts 8.
    ASSERT_TRUE(fromStream("<cfg/>   "));
    EXPECT_EQ(stream(), "<cfg></cfg>");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(NewDocumentTest, StreamLengthAndStartChecks) {
    struct Case {
        const char *text;
        int32_t length;
        std::string message;
    };
    const Case cases[] = {
        {"<a></a>", 0, "Stream length is too small [7]"},
        {"<cfg>x</cfg>", 3, "Stream length is too small [3]"},
        {"<cfg>x</cfg>", -5, "Stream length is too small [-5]"},
        {"<a></a>", 1000, "Stream length is too small [7]"},  // never past the NUL
        {nullptr, 0, "Stream length is too small [0]"},
        {" <cfg>x</cfg>", 0, "Stream does not begin with a <"},
        {"<cfg\tx>y</cfg\tx>", 0, "ROOT cfg\tx chars not all printable"},
        {"<a<b>x</a<b>", 0, "ROOT a<b contains < or >"},
    };
    // The bracketed number is the length after it has been settled: 0 becomes the text's own
    // length, 1000 is cut to the 7 bytes present, and -5 is reported unchanged. A tab does not end
    // the root name as a blank does, so it reaches the printable check.
    for (const Case &c : cases) {
        EXPECT_EQ(ZQB_newStream(c.text, c.length), 0) << (c.text ? c.text : "null");
        EXPECT_EQ(lastError(), c.message);
        EXPECT_EQ(ZQB_getStream(), nullptr);
    }
    const std::string longRoot = "<" + std::string(257, 'n') + ">x</" + std::string(257, 'n') + ">";
    EXPECT_EQ(ZQB_newStream(longRoot.c_str(), 0), 0);
    EXPECT_EQ(lastError(), "ROOT name too long: more than 256 bytes");

    // A length past the NUL is cut there: nothing behind it is read.
    const char withJunk[] = "<cfg>x</cfg>\0<junk>";
    ASSERT_EQ(ZQB_newStream(withJunk, int32_t(sizeof withJunk)), 1);
    // sizeof counts 20 bytes here, but the first NUL sits at offset 12, right behind the end tag.
    EXPECT_EQ(stream(), "<cfg>x</cfg>");
    // A shorter length cuts the content.
    ZQB_reset();
    ASSERT_EQ(ZQB_newStream("<cfg>abcdef</cfg>", 8), 1);
    // The start tag uses five of the eight bytes, leaving "abc". The real end tag starts at offset
    // 11, beyond the length, so one is supplied.
    EXPECT_EQ(stream(), "<cfg>abc</cfg>");
}

TEST_F(NewDocumentTest, StreamEndTagMayReachPastTheLength) {
    struct Case {
        const char *text;
        int32_t length;
        const char *root;
    };
    const Case cases[] = {
        {"<x1></x1>", 8, "<x1></x1>"},
        {"<cfg x=\"1\">y</cfg>", 13, "<cfg x=\"1\">y</cfg>"},
        {"<cfg>ab</cfg>", 8, "<cfg>ab</cfg>"},
        {"<cfg>ab</cfg>\n<cfg>", 8, "<cfg>ab</cfg>"},
        // Starting at the length is too late: the content runs to the length.
        {"<cfg>abc</cfg>", 8, "<cfg>abc</cfg>"},
        {"<cfg>abcd</cfg>", 8, "<cfg>abc</cfg>"},
        // The comparison stops at the NUL.
        {"<x1></x1", 0, "<x1></x1</x1>"},
    };
    // What counts is where the end tag starts. In "<cfg>ab</cfg>" it starts at 7, below the length
    // of 8, and is recognised although it runs on to 13. In "<cfg>abcd</cfg>" it starts at 9, so
    // the content is cut to "abc". The incomplete "</x1" of the last case stays as content and a
    // full end tag follows it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ZQB_reset();
        ASSERT_EQ(ZQB_newStream(c.text, c.length), 1) << lastError();
        EXPECT_EQ(stream(), c.root);
    }
}

TEST_F(NewDocumentTest, StreamKeepsNonAsciiBytes) {
    // These bytes already have the high bit set, the same bit the mask uses, so they must come
    // back unchanged from attribute, comment and element text alike. A hex escape swallows any hex
    // digits that follow it; the characters after these escapes are not hex digits.
    const std::string text = "<cfg city=\"K\xc3\xb6ln\">\n  <!--caf\xc3\xa9-->\n  <n>na\xc3\xafve</n>\n</cfg>";
    ASSERT_TRUE(fromStream(text));
    EXPECT_EQ(stream(), text);
    EXPECT_EQ(readValue("city"), "K\xc3\xb6ln");
    EXPECT_EQ(readValue("n"), "na\xc3\xafve");
    // An in-place write over such bytes writes plain bytes.
    ASSERT_EQ(ZQB_putAttribute("city", "Paris"), 1);
    // "Paris" is five bytes, just like the old value, whose ö takes two, so the value keeps its
    // length.
    EXPECT_EQ(readValue("city"), "Paris");
    EXPECT_EQ(stream(), "<cfg city=\"Paris\">\n  <!--caf\xc3\xa9-->\n  <n>na\xc3\xafve</n>\n</cfg>");
}

TEST_F(NewDocumentTest, StreamRoundTripKeepsTheDocument) {
    ASSERT_TRUE(madeNow("settings"));
    ASSERT_EQ(ZQB_newAttPutVal("version", "2"), 1);
    ASSERT_EQ(ZQB_pokeNewGrpPutVal("name", "a & b"), 1);
    ASSERT_EQ(ZQB_newGroup("server"), 1);
    // Creating the group does not enter it. This step does, so that port, the comment and host
    // land inside server.
    ASSERT_EQ(ZQB_getFrstGroup("server", 1), 1);
    ASSERT_EQ(ZQB_newAttPutVal("port", "8080"), 1);
    ASSERT_EQ(ZQB_newComment("the main server"), 1);
    ASSERT_EQ(ZQB_pokeNewGrpPutVal("host", "example.org"), 1);
    // The text covers the whole document from the root, although the current position is inside
    // server.
    const std::string text = stream();
    ZQB_reset();
    ASSERT_TRUE(fromStream(text));
    EXPECT_EQ(stream(), text);
    ASSERT_EQ(ZQB_getFrstGroup("server", 1), 1);
    EXPECT_EQ(readValue("port"), "8080");
    EXPECT_EQ(readValue("host"), "example.org");
    // Leaves server again, so that the root's own version and name are read next.
    ASSERT_EQ(ZQB_deProfundis(), 0);
    EXPECT_EQ(readValue("version"), "2");
    EXPECT_EQ(readValue("name"), "a & b");
}
