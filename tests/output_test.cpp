/*
 * Loads documents through the fixture and checks what the output calls make of them: the text
 * ZQB_getStream hands back, and the bytes, target, line ends and error messages of ZQB_writeFile.
 * These calls take no document handle, so they work on one shared state holding the text, the name
 * of the file read and a line-end flag. What a call does therefore depends on the calls before it:
 * a read or load comes first, edits follow, and saves are then compared with the bytes on disk.
 */
#include <filesystem>
#include <functional>
#include <string>

#include "flat/flat_state.h"
#include "document/output.h"
#include "frame/document.h"
#include "support/fixture.h"

using namespace zqbtest;

namespace {

// Both output calls must leave exactly this text as the last error, so a new wording in the
// library has to be repeated here.
const char *const kNoDocumentMessage = "Execute, successfully, ZQB_readFile first. PLEASE!";

class OutputTest : public LibraryTest {};

TEST_F(OutputTest, StreamStartsBehindThePrologue) {
    struct StreamCase {
        const char *file;
        const char *text;
    };
    // The stream starts behind the first "-->", even when that ends a comment inside the root: in
    // the third case the start tag of r is left out. "?>" counts just where there is no "-->". In
    // the last case the byte AD without bit 7 would be 2D, a '-', and "\xAD->" would then read as
    // "-->"; the expected start behind "?>" shows that it must not.
    const StreamCase cases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- header -->\n  <r a=\"1\">x</r>\n", "  <r a=\"1\">x</r>\n"},
        {"<?xml version=\"1.0\"?>\n<r>\n</r>\n", "<r>\n</r>\n"},
        {"<?xml?>\n<r>\n  <!--c-->\n  <x>1</x>\n</r>\n", "  <x>1</x>\n</r>\n"},
        // Only one LF is skipped.
        {"<?xml?>\n\n<r></r>\n", "\n<r></r>\n"},
        // Neither "-->" nor "?>": the whole text.
        {"\n<r></r>\n", "\n<r></r>\n"},
        // A start in the first four bytes still has its count in front.
        {"-->\n<r></r>\n", "<r></r>\n"},
        {"?><r></r>\n", "<r></r>\n"},
        // A byte that came in with bit 7 set is never part of a marker.
        {"<?xml?>\n<r>\xC2\xAD-></r>\n", "<r>\xC2\xAD-></r>\n"},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(load(c.file, "r"));
        const char *text = ZQB_getStream();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(counted(text), c.text);
        // The count leaves out the terminating NUL, so the byte it points at must be that NUL.
        EXPECT_EQ(text[countOf(text)], '\0');
    }
}

TEST_F(OutputTest, NoDocumentFailsBoth) {
    EXPECT_EQ(ZQB_getStream(), nullptr);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    ASSERT_TRUE(load("<r></r>\n", "r"));
    // Dropping a loaded document must bring back the same failure as never having had one.
    ZQB_reset();
    EXPECT_EQ(ZQB_writeFile(path("out.xml").c_str()), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    // The check for a document has to come before the target is opened, or a refused save would
    // leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(path("out.xml")));
    EXPECT_EQ(ZQB_getStream(), nullptr);
}

TEST_F(OutputTest, WritesTheWholeTextPlainToTheChosenTarget) {
    const std::string file = "<?xml version=\"1.0\"?>\n<!-- header -->\n<r a=\"x y\">\n  <b/>\n  <c>t</c>\n</r>\n";
    // Differs from the file in one place: the short form <b/> comes out as <b></b>. That
    // difference also shows below whether the original was really written again.
    const std::string text = "<?xml version=\"1.0\"?>\n<!-- header -->\n<r a=\"x y\">\n  <b></b>\n  <c>t</c>\n</r>\n";
    const std::string original = writeTemp("a.xml", file);
    ASSERT_EQ(ZQB_readFile(original.c_str(), "r"), 1);

    EXPECT_EQ(ZQB_writeFile(path("copy.xml").c_str()), 1);
    EXPECT_EQ(fileText(readBytes(path("copy.xml"))), text);
    // A named target does not become the default one.
    EXPECT_EQ(ZQB_writeFile(""), 1);
    // An empty name saves over the file that was read. The original held <b/>, so finding <b></b>
    // in it proves that the second save went there and not to copy.xml.
    EXPECT_EQ(fileText(readBytes(original)), text);
    // A null name is accepted too, and after three saves the recorded name is still that of the
    // file read.
    EXPECT_EQ(ZQB_writeFile(nullptr), 1);
    EXPECT_EQ(st().fileName, original);
    // Saving changes nothing of the document.
    EXPECT_EQ(stream(), "<r a=\"x y\">\n  <b></b>\n  <c>t</c>\n</r>\n");
}

TEST_F(OutputTest, DefaultTargetWithoutAFileReadIsEmptyXml) {
    const std::filesystem::path before = std::filesystem::current_path();
    // Empty.xml is a relative name, so the current directory is moved to the test's own for the
    // save.
    std::filesystem::current_path(path(""));
    // Load straight into the state so no file name is recorded.
    ASSERT_TRUE(load("<r></r>\n", "r"));
    // With no recorded name, the empty argument below has no file to fall back on and the fixed
    // default is used.
    zqb::flatDocument().fileName.clear();
    const zqb_flag written = ZQB_writeFile("");
    // The directory is put back before the result is checked, which is why the result is kept in a
    // variable.
    std::filesystem::current_path(before);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(fileText(readBytes(path("Empty.xml"))), "<r></r>\n");
}

TEST_F(OutputTest, WriteFailures) {
    ASSERT_TRUE(load("<r></r>\n", "r"));
    const std::string unopenable = path("no/such/dir/x.xml");
    EXPECT_EQ(ZQB_writeFile(unopenable.c_str()), 0);
    EXPECT_EQ(lastError(), "Cannot open file " + unopenable + "(for write)");

    // On Linux this device can be opened but refuses every write for lack of space, so it reaches
    // the write error and not the open error. Systems without it skip the step.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(ZQB_writeFile("/dev/full"), 0);
        EXPECT_EQ(lastError(), "Cannot write file /dev/full");
    }

    // The limit covers the bytes of the whole path, directory included. The name is filled with
    // 'f' up to 256 bytes in total, one too many, and cutting off one 'f' gives the longest
    // accepted path of 255. The test directory's own path must be well below that length.
    const std::string tooLong = path(std::string(256 - path("").size(), 'f'));
    ASSERT_EQ(tooLong.size(), 256u);
    EXPECT_EQ(ZQB_writeFile(tooLong.c_str()), 0);
    EXPECT_EQ(lastError(), "File name too long: more than 255 bytes");
    EXPECT_FALSE(std::filesystem::exists(tooLong));
    const std::string longest = tooLong.substr(0, 255);
    EXPECT_EQ(ZQB_writeFile(longest.c_str()), 1);
    EXPECT_EQ(fileText(readBytes(longest)), "<r></r>\n");
}

TEST_F(OutputTest, LargeTextIsWrittenWhole) {
    std::string file = "<r>\n";
    // Makes about 569,000 bytes of text. Each of these lines also holds a "-->", behind the first
    // of which the stream would start, whereas the file must get everything from the first byte.
    for (int i = 0; i < 20000; ++i) file += "  <g n=\"" + std::to_string(i) + "\">v<!--c--></g>\n";
    file += "</r>\n";
    ASSERT_TRUE(load(file, "r"));
    ASSERT_EQ(ZQB_writeFile(path("big.xml").c_str()), 1);
    EXPECT_EQ(fileText(readBytes(path("big.xml"))), file);
}

TEST_F(OutputTest, FileLineEndsForCrLfPlatforms) {
    zqb::TextBlock out;
    // Each LF becomes CR LF without a look at the byte before it. In the last call the three bytes
    // CR LF CR turn into CR CR LF CR, so text that already has CR LF gains a second CR; the input
    // is meant to have LF line ends.
    zqb::appendFileLineEnds("a\nb\n\nc", 6, out);
    EXPECT_EQ(out.view(), "a\r\nb\r\n\r\nc");
    out.clear();
    zqb::appendFileLineEnds("abc", 3, out);
    EXPECT_EQ(out.view(), "abc");
    // Appended behind what the block holds, a lone CR kept.
    zqb::appendFileLineEnds("\r\n\r", 3, out);
    EXPECT_EQ(out.view(), "abc\r\r\n\r");
}

// A saved file gets CR LF line ends when the file it was loaded from began
// with a CR LF line end (and always on Windows), LF ones otherwise.
std::string savedBytes(const std::string &text, bool crLf) {
#ifdef _WIN32
    crLf = true;
#endif
    if (!crLf) return text;
    std::string out;
    // Bytes other than LF are copied as they are, so a lone CR stays alone.
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST_F(OutputTest, SavedFileKeepsTheLineEndsOfItsFirstLine) {
    struct LineEndCase {
        const char *name;
        std::string file;
        std::string text;  // as loaded, with LF line ends
        bool crLf;
    };
    // The first CR or LF in the file decides: only a CR directly followed by LF sets the flag.
    // Loading turns each CR LF into LF whatever the flag says, so a file with mixed line ends is
    // saved with one kind. "<r>\r\r\n" starts with a CR that has no LF behind it, so the flag
    // stays off; its CR LF shrinks to LF and the text keeps "\r\n" there.
    const LineEndCase cases[] = {
        {"CR LF throughout", "<?xml?>\r\n<r>\r\n  <a x=\"1\">t</a>\r\n</r>\r\n",
         "<?xml?>\n<r>\n  <a x=\"1\">t</a>\n</r>\n", true},
        {"LF throughout", "<r>\n  <a>t</a>\n</r>\n", "<r>\n  <a>t</a>\n</r>\n", false},
        {"first line CR LF, a later one LF", "<r>\r\n  <a>t</a>\n</r>\r\n", "<r>\n  <a>t</a>\n</r>\n", true},
        {"first line LF, a later one CR LF", "<r>\n  <a>t</a>\r\n</r>\n", "<r>\n  <a>t</a>\n</r>\n", false},
        {"lone CR inside a CR LF file stays", "<r>\r\n  <a>x\ry</a>\r\n</r>\r\n", "<r>\n  <a>x\ry</a>\n</r>\n", true},
        {"first line end a lone CR", "<r>\r<a>t</a>\r\n</r>\r\n", "<r>\r<a>t</a>\n</r>\n", false},
        {"CR CR LF first", "<r>\r\r\n</r>\r\n", "<r>\r\n</r>\n", false},
        {"CR LF as the very last bytes", "<r></r>\r\n", "<r></r>\n", true},
        {"no line end at all", "<r></r>", "<r></r>", false},
    };
    for (const LineEndCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.file, "r"));
        EXPECT_EQ(st().crLfLineEnds, c.crLf);
        ASSERT_EQ(ZQB_writeFile(path("out.xml").c_str()), 1);
        // Compares the raw bytes, since the line ends are what is tested.
        EXPECT_EQ(readBytes(path("out.xml")), savedBytes(c.text, c.crLf));
    }
}

TEST_F(OutputTest, EditedCrLfFileChangesOnlyTheEditedBytes) {
    const std::string file = "<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<cfg>\r\n  <s port=\"80\"></s>\r\n</cfg>\r\n";
    const std::string p = writeTemp("crlf.xml", file);
    ASSERT_EQ(ZQB_readFile(p.c_str(), "cfg"), 1);
    ASSERT_EQ(ZQB_getFrstGroup("s", 1), 1);
    ASSERT_EQ(ZQB_putAttribute("port", "8080"), 1);
    ASSERT_EQ(ZQB_newGroup("t"), 1);
    ASSERT_EQ(ZQB_writeFile(""), 1);
    // The old attribute value grows from 80 to 8080. The new group gets a line of its own inside s
    // and pushes the end tag of s onto another; these added line ends are CR LF as well, like
    // those of the file.
    EXPECT_EQ(readBytes(p),
              "<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<cfg>\r\n  <s port=\"8080\">\r\n    <t></t>\r\n  </s>\r\n</cfg>\r\n");
}

TEST_F(OutputTest, DocumentsAfterACrLfFileAreSavedWithLf) {
    const std::string crLfFile = writeTemp("crlf.xml", "<r>\r\n</r>\r\n");
    const std::string lfFile = writeTemp("lf.xml", "<r>\n</r>\n");
    const struct {
        const char *name;
        // Returns whether the start went as its case expects, so the missing file counts as right
        // when the read returns 0.
        std::function<bool()> start;
        std::string text;
    } starts[] = {
        {"LF file", [&] { return ZQB_readFile(lfFile.c_str(), "r") == 1; }, "<r>\n</r>\n"},
        {"missing file", [&] { return ZQB_readFile(path("none.xml").c_str(), "r") == 0; }, ""},
        {"new document", [] { return ZQB_reset() && ZQB_newFile("r"); }, ""},
        {"new stream", [] { return ZQB_reset() && ZQB_newStream("<r>\n</r>", 0); }, ""},
    };
    for (const auto &start : starts) {
        SCOPED_TRACE(start.name);
        // Every round reads the CR LF file again, because the start before it has cleared the flag
        // that must be seen to go.
        ASSERT_EQ(ZQB_readFile(crLfFile.c_str(), "r"), 1);
        ASSERT_TRUE(st().crLfLineEnds);
        ASSERT_TRUE(start.start());
        EXPECT_FALSE(st().crLfLineEnds);
        // A start that leaves no document has nothing to save; the cleared flag is all there is to
        // check.
        if (!zqb::hasDocument(zqb::flatDocument())) continue;
        ASSERT_EQ(ZQB_writeFile(path("out.xml").c_str()), 1);
        const std::string saved = readBytes(path("out.xml"));
        // An empty text means that the exact bytes are not laid down here, just that they hold no
        // CR LF outside Windows.
        if (!start.text.empty()) EXPECT_EQ(saved, savedBytes(start.text, false));
#ifndef _WIN32
        EXPECT_EQ(saved.find("\r\n"), std::string::npos) << saved;
#endif
    }
}

TEST_F(OutputTest, NonAsciiTextRoundTripsByteForByte) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- R\xC3\xA9glages \xE2\x82\xAC -->\n"
        "<cfg>\n"
        "  <ville nom=\"Z\xC3\xBCrich\" prix=\"5 \xE2\x82\xAC\">Gen\xC3\xA8ve</ville>\n"
        "  <caf\xC3\xA9/>\n"
        "  <!-- d\xC3\xA9j\xC3\xA0 vu -->\n"
        "</cfg>\n";
    // Apart from the empty element, written out with its non-ASCII name in both tags, every byte
    // matches the input.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- R\xC3\xA9glages \xE2\x82\xAC -->\n"
        "<cfg>\n"
        "  <ville nom=\"Z\xC3\xBCrich\" prix=\"5 \xE2\x82\xAC\">Gen\xC3\xA8ve</ville>\n"
        "  <caf\xC3\xA9></caf\xC3\xA9>\n"
        "  <!-- d\xC3\xA9j\xC3\xA0 vu -->\n"
        "</cfg>\n";
    const std::string p = writeTemp("utf8.xml", file);
    ASSERT_EQ(ZQB_readFile(p.c_str(), "cfg"), 1);
    ASSERT_EQ(ZQB_writeFile(path("out.xml").c_str()), 1);
    EXPECT_EQ(fileText(readBytes(path("out.xml"))), text);
    // Adding 4 steps over the three bytes of "-->" and the LF behind them. The text has a second
    // comment further down, so this also pins the start to the first one.
    EXPECT_EQ(stream(), text.substr(text.find("-->") + 4));

    // The saved file loads to the same text again.
    ASSERT_EQ(ZQB_readFile(path("out.xml").c_str(), "cfg"), 1);
    // Reading out.xml made it the default target, so the empty name writes it in place.
    ASSERT_EQ(ZQB_writeFile(""), 1);
    EXPECT_EQ(fileText(readBytes(path("out.xml"))), text);
}

}  // namespace
