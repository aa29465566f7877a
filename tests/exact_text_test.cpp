// Every byte kept: documents of the new interface give back the bytes they
// were given, empty tags as written and each line with its own line end,
// except where the caller changed them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "zqb.h"

namespace {

using Doc = std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)>;

// The deleter travels with the pointer, so a document is freed at the end of its scope even when a
// failed ASSERT leaves the test early. Flags of 0 ask for the exact behaviour; ZQB_DOC_FLAT is the
// one other value used here.
Doc newDoc(unsigned flags = 0) { return Doc(zqb_doc_new(flags), zqb_doc_free); }

// Copies by pointer and length, not up to a terminator, so a text with a NUL byte inside is
// compared whole. The copy also stays as it was when the document is edited afterwards. A failed
// call is recorded without stopping the test, and a null text comes back as an empty string.
std::string textOf(zqb_doc *doc) {
    const char *text = nullptr;
    size_t length = 0;
    EXPECT_EQ(zqb_doc_text(doc, &text, &length), ZQB_OK) << zqb_doc_error(doc);
    return text ? std::string(text, length) : std::string();
}

// Adds nothing to the base fixture; TEST_F takes the suite name from the class, so this gives the
// tests here their own.
class ExactTextTest : public zqbtest::LibraryTest {};

// Texts that must come back byte for byte, from memory and through a file.
const std::vector<std::string> kUnedited = {
    "<a/>",
    "<cfg><a/><br /><b x=\"1\"/><c\n d=\"2\" /><d\t/><e x='1'/><f\r\n/></cfg>",
    "<?xml version=\"1.0\"?>\r\n<cfg>\r\n  <a/>\r\n</cfg>\r\n",
    "<?xml version=\"1.0\"?>\n<cfg>\n  <a/>\n</cfg>\n",
    "<?xml version=\"1.0\"?>\r<cfg>\r  <a/>\r</cfg>\r",
    "<?xml version=\"1.0\"?>\r\n<cfg>\n  <a/>\r  <b/>\r\n</cfg>",
    "<cfg>\n  <a/>\n</cfg>\n\n   \n\t\n",
    "<cfg>\n  <a/>\n</cfg>\n\x03\x03",
    "\xEF\xBB\xBF<cfg>\n  <n>caf\xC3\xA9</n>\n</cfg>\n",
    "<cfg>\n<!-- <x/> -->\n<v a=\"/>\"/>\n<![CDATA[<y/>]]>\n</cfg>\n",
    std::string("<cfg>\n  <a/>\0\n</cfg>\n", 22),
    "<cfg>" + std::string(255, 'n') + "/><" + std::string(255, 'm') + " a=\"1\"/></cfg>",
    "<cfg><x/>b/><z/></cfg>",
};

TEST_F(ExactTextTest, UneditedTextsComeBackByteForByte) {
    for (const std::string &input : kUnedited) {
        const Doc doc = newDoc();
        // The size is passed along because one sample holds a NUL byte in its middle and would be
        // cut short as a C string.
        ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), nullptr), ZQB_OK)
            << zqb_doc_error(doc.get()) << " in " << input;
        EXPECT_EQ(textOf(doc.get()), input);
        // Asked after the text was read, so it shows that neither loading nor reading marks the
        // document as changed.
        EXPECT_EQ(zqb_doc_changed(doc.get()), 0);

        // The same bytes again by way of files. Input and output have different names, so the
        // comparison reads what the save wrote and not the file it was loaded from.
        const std::string file = writeTemp("in.xml", input);
        const Doc loaded = newDoc();
        ASSERT_EQ(zqb_doc_load_file(loaded.get(), file.c_str(), nullptr), ZQB_OK) << zqb_doc_error(loaded.get());
        ASSERT_EQ(zqb_doc_save(loaded.get(), path("out.xml").c_str()), ZQB_OK) << zqb_doc_error(loaded.get());
        EXPECT_EQ(readBytes(path("out.xml")), input);
    }
}

// Output goes out in chunks of 256 KB: empty tags across every chunk
// boundary (names of many lengths put one at each offset) come back too.
TEST_F(ExactTextTest, EmptyTagsAcrossOutputChunks) {
    std::string input = "<cfg>\n";
    // 3 MB are twelve full chunks, and the 5000 bytes on top make the text end inside a
    // thirteenth. Name lengths repeat every 13 tags and the attribute is left out of every third,
    // so the tags drift against the chunk bounds: i = 0 gives <a/>, i = 1 gives <bb v="1"/>.
    for (int i = 0; input.size() < 3 * 1024 * 1024 + 5000; ++i)
        input += "<" + std::string(1 + i % 13, 'a' + i % 26) + (i % 3 ? " v=\"1\"" : "") + "/>\n";
    input += "</cfg>\n";
    const Doc doc = newDoc();
    ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), "cfg"), ZQB_OK);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, megabytes each, on a
    // failure.
    EXPECT_TRUE(textOf(doc.get()) == input);
}

// Runs of every length between empty tags and names of every length about
// the bounds of the pieces the rewrite and the write-back move and read.
TEST_F(ExactTextTest, EmptyTagsWithRunsAndNamesOfEveryLength) {
    // For each run length one document holds names of 1 to 20 bytes, each bare, with an attribute
    // and with a tab before the slash. The filler behind a tag is blanks when the name length
    // divides by 3 and x otherwise, so blank-only runs have to survive as well as text.
    for (std::size_t run = 0; run <= 70; ++run) {
        std::string input = "<cfg>";
        for (std::size_t name = 1; name <= 20; ++name)
            for (const char *attribute : {"", " v=\"1\"", "\t"})
                input += "<" + std::string(name, 'a' + name % 26) + attribute + "/>" +
                         std::string(run, name % 3 ? 'x' : ' ');
        for (std::size_t name = 254; name <= 256; ++name) input += "<" + std::string(name, 'n') + "/>" + std::string(run, 't');
        // Bytes above 127 in a name and in a value. The lone E1 is not valid UTF-8, so this passes
        // only if bytes are carried through without being checked or converted.
        input += "<\xC3\xA9t\xC3\xA9 a='\xE1'/></cfg>";
        const Doc doc = newDoc();
        ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), "cfg"), ZQB_OK) << zqb_doc_error(doc.get());
        EXPECT_EQ(textOf(doc.get()), input) << run;
    }
}

// The flat rules, on request: empty tags expanded, text-mode line ends.
TEST_F(ExactTextTest, TheFlatFlagGivesTheFlatRules) {
    // The blank lines behind the root matter too: flat mode drops them and leaves a single line
    // end after </cfg>, where exact mode would keep them.
    const std::string input = "<cfg>\r\n  <a/>\r\n</cfg>\r\n\r\n  \r\n";
    const Doc doc = newDoc(ZQB_DOC_FLAT);
    ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), "cfg"), ZQB_OK);
    EXPECT_EQ(textOf(doc.get()), "<cfg>\n  <a></a>\n</cfg>\n");
}

// One edit and the text it must give: each sample is loaded with the LF
// line ends written here, then with each of them turned into CR LF and into
// a lone CR, and the expected text turned the same way.
struct Edit {
    // Printed by the checks in the test loop, since a failure inside a shared helper is reported
    // at the helper's own line.
    const char *what;
    const char *input;
    // A plain function pointer, so the lambdas cannot capture: an edit has only the document to
    // work on, freshly loaded for each run.
    void (*edit)(zqb_doc *);
    const char *expected;
};

// Hands the document back so that a selection can be nested in the call that needs it; arguments
// are evaluated first, so the selection is in place by then. Level 1 finds children of the root,
// level 2 their children. A name that is not found is recorded, but the outer call still runs.
zqb_doc *select(zqb_doc *doc, const char *name, int level = 1) {
    EXPECT_EQ(zqb_select_first(doc, name, level), ZQB_OK) << name << ": " << zqb_doc_error(doc);
    return doc;
}

void expectOk(zqb_doc *doc, zqb_status status) { EXPECT_EQ(status, ZQB_OK) << zqb_doc_error(doc); }

// One line for each form an edit might disturb: a bare empty tag, one with an attribute, an
// element with text, and one with a blank before the slash. That blank has to survive edits to the
// other lines.
const char *const kSample = "<cfg>\n  <a/>\n  <b x=\"1\"/>\n  <c>t</c>\n  <br />\n</cfg>\n";

// Edits without a select work from the root. An added attribute brings its own leading blank, so
// <br /> becomes <br  y="2"/> with two. A child opens an empty tag over several lines, while a
// text keeps it on one.
const Edit kEdits[] = {
    {"put into an empty tag's attribute", kSample,
     [](zqb_doc *d) { expectOk(d, zqb_put(select(d, "b"), "x", "22", 2)); },
     "<cfg>\n  <a/>\n  <b x=\"22\"/>\n  <c>t</c>\n  <br />\n</cfg>\n"},
    {"an attribute added to an empty tag", kSample,
     [](zqb_doc *d) { expectOk(d, zqb_set_attribute(select(d, "br"), "y", "2", 1)); },
     "<cfg>\n  <a/>\n  <b x=\"1\"/>\n  <c>t</c>\n  <br  y=\"2\"/>\n</cfg>\n"},
    {"a child inserted into an empty tag", kSample,
     [](zqb_doc *d) { expectOk(d, zqb_insert_group(select(d, "a"), "k")); },
     "<cfg>\n  <a>\n    <k/>\n  </a>\n  <b x=\"1\"/>\n  <c>t</c>\n  <br />\n</cfg>\n"},
    {"a text put into an empty child", "<cfg>\n  <a/>\n</cfg>\n",
     [](zqb_doc *d) { expectOk(d, zqb_put(d, "a", "v", 1)); }, "<cfg>\n  <a>v</a>\n</cfg>\n"},
    {"the empty tag deleted", kSample, [](zqb_doc *d) { expectOk(d, zqb_delete_group(select(d, "a"), "a")); },
     "<cfg>\n  <b x=\"1\"/>\n  <c>t</c>\n  <br />\n</cfg>\n"},
    {"the last empty tag deleted", kSample,
     [](zqb_doc *d) { expectOk(d, zqb_delete_group(select(d, "br"), "br")); },
     "<cfg>\n  <a/>\n  <b x=\"1\"/>\n  <c>t</c>\n</cfg>\n"},
    {"a sibling between empty tags deleted", kSample,
     [](zqb_doc *d) { expectOk(d, zqb_delete_group(select(d, "c"), "c")); },
     "<cfg>\n  <a/>\n  <b x=\"1\"/>\n  <br />\n</cfg>\n"},
    {"a group appended behind empty tags", kSample,
     [](zqb_doc *d) { expectOk(d, zqb_insert_group_value(d, "n", "1", 1, 0)); },
     "<cfg>\n  <a/>\n  <b x=\"1\"/>\n  <c>t</c>\n  <br />\n  <n>1</n>\n</cfg>\n"},
    {"a comment above an empty tag, then deleted", kSample,
     [](zqb_doc *d) {
         expectOk(d, zqb_insert_comment(select(d, "b"), "note", 4));
         // The text expected at the end equals the input, so only this look in between shows that
         // the comment was really written.
         EXPECT_NE(textOf(d).find("  <!--note"), std::string::npos);
         expectOk(d, zqb_delete_comment(d, "b"));
     },
     kSample},
    {"an empty root given a child", "<cfg/>\n",
     [](zqb_doc *d) { expectOk(d, zqb_insert_group(d, "k")); }, "<cfg>\n  <k/>\n</cfg>\n"},
    {"an attribute of an empty tag deleted", kSample,
     [](zqb_doc *d) { expectOk(d, zqb_delete_attribute(select(d, "b"), "x")); },
     "<cfg>\n  <a/>\n  <b/>\n  <c>t</c>\n  <br />\n</cfg>\n"},
    {"no final line end", "<cfg>\n  <a/>\n  <c>t</c></cfg>",
     [](zqb_doc *d) { expectOk(d, zqb_put(d, "c", "u", 1)); }, "<cfg>\n  <a/>\n  <c>u</c></cfg>"},
};

// Meant for texts with bare LF only: "<cfg>\n" becomes "<cfg>\r\n", but a CR LF already there
// would come out as CR CR LF.
std::string withLineEnd(const std::string &text, const std::string &lineEnd) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += lineEnd;
        else
            out += c;
    }
    return out;
}

TEST_F(ExactTextTest, EditsChangeOnlyWhatTheyTouch) {
    for (const Edit &e : kEdits) {
        for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
            const std::string input = withLineEnd(e.input, lineEnd);
            const Doc doc = newDoc();
            ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), "cfg"), ZQB_OK) << e.what;
            e.edit(doc.get());
            const std::string expected = withLineEnd(e.expected, lineEnd);
            EXPECT_EQ(textOf(doc.get()), expected) << e.what << " with line end " << int(lineEnd.back());
            // The flag tells that edits took place, not that the bytes differ: the row that adds
            // and deletes a comment ends with its input text and still has to report 1.
            EXPECT_EQ(zqb_doc_changed(doc.get()), 1) << e.what;
        }
    }
}

// In a file of mixed line ends, new lines take the line end of the line
// they go into, and a deleted line takes its own line end with it.
TEST_F(ExactTextTest, MixedLineEndsStayLineByLine) {
    const std::string input = "<cfg>\r\n  <a/>\n  <b/>\r  <c/>\r\n</cfg>";
    const Doc doc = newDoc();
    ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), nullptr), ZQB_OK);
    expectOk(doc.get(), zqb_insert_comment(select(doc.get(), "b"), "x", 1));
    // The comment line ends in CR like the line of b it was put above, not in LF like the line of
    // a before it.
    EXPECT_EQ(textOf(doc.get()), "<cfg>\r\n  <a/>\n  <!--x-->\r  <b/>\r  <c/>\r\n</cfg>");
    expectOk(doc.get(), zqb_delete_comment(doc.get(), "b"));
    EXPECT_EQ(textOf(doc.get()), input);
    expectOk(doc.get(), zqb_delete_group(select(doc.get(), "b"), "b"));
    // Only the CR that ended the line of b is gone; a keeps its LF and c its CR LF.
    EXPECT_EQ(textOf(doc.get()), "<cfg>\r\n  <a/>\n  <c/>\r\n</cfg>");
    expectOk(doc.get(), zqb_delete_group(select(doc.get(), "a"), "a"));
    EXPECT_EQ(textOf(doc.get()), "<cfg>\r\n  <c/>\r\n</cfg>");
    zqb_select_up(doc.get());
    expectOk(doc.get(), zqb_insert_group(doc.get(), "d"));
    // The closing tag's line has no line end to take over, and the new line gets CR LF like the
    // line of c above it.
    EXPECT_EQ(textOf(doc.get()), "<cfg>\r\n  <c/>\r\n  <d/>\r\n</cfg>");
}

TEST_F(ExactTextTest, ANewEmptyGroupIsAnEmptyTagUntilSomethingGoesInside) {
    const Doc doc = newDoc();
    const std::string input = "<cfg>\n</cfg>\n";
    ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), nullptr), ZQB_OK);
    // The final 1 leaves the new group selected, and the next two calls rely on it: they add the
    // attribute and the child to k without a select.
    expectOk(doc.get(), zqb_insert_group_value(doc.get(), "k", "", 0, 1));
    EXPECT_EQ(textOf(doc.get()), "<cfg>\n  <k/>\n</cfg>\n");
    expectOk(doc.get(), zqb_set_attribute(doc.get(), "a", "1", 1));
    EXPECT_EQ(textOf(doc.get()), "<cfg>\n  <k a=\"1\"/>\n</cfg>\n");
    expectOk(doc.get(), zqb_insert_group(doc.get(), "j"));
    EXPECT_EQ(textOf(doc.get()), "<cfg>\n  <k a=\"1\">\n    <j/>\n  </k>\n</cfg>\n");
    expectOk(doc.get(), zqb_put(select(doc.get(), "j", 2), "j", "t", 1));
    EXPECT_EQ(textOf(doc.get()), "<cfg>\n  <k a=\"1\">\n    <j>t</j>\n  </k>\n</cfg>\n");
    // A group given a text, even an empty one, and the flat behaviour write both tags.
    zqb_select_up(doc.get());
    // Two steps up are needed, from j to k and from k to cfg; after one, v would go inside k.
    zqb_select_up(doc.get());
    expectOk(doc.get(), zqb_insert_group_value(doc.get(), "v", "x", 1, 0));
    EXPECT_EQ(textOf(doc.get()), "<cfg>\n  <k a=\"1\">\n    <j>t</j>\n  </k>\n  <v>x</v>\n</cfg>\n");
    const Doc flat = newDoc(ZQB_DOC_FLAT);
    ASSERT_EQ(zqb_doc_load_text(flat.get(), input.data(), input.size(), nullptr), ZQB_OK);
    expectOk(flat.get(), zqb_insert_group(flat.get(), "k"));
    EXPECT_EQ(textOf(flat.get()), "<cfg>\n  <k></k>\n</cfg>\n");
}

// A selection, a value read and a put see the same elements whether empty
// tags are kept or expanded.
TEST_F(ExactTextTest, SearchesSeeTheSameElementsInBothModes) {
    const std::string input = "<cfg><x/><x a=\"1\"/><x><y/></x><y v=\"2\"/></cfg>";
    for (const unsigned flags : {0u, unsigned(ZQB_DOC_FLAT)}) {
        const Doc doc = newDoc(flags);
        ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), "cfg"), ZQB_OK);
        // Starts at 1 if the first search succeeds, and the loop adds one for each further match:
        // 1 + 2 = 3 here.
        int count = zqb_select_first(doc.get(), "x", 1) == ZQB_OK;
        while (zqb_select_next(doc.get(), "x", 1) == ZQB_OK) ++count;
        EXPECT_EQ(count, 3) << flags;
        // Searching on past the last match keeps failing and does not start over at the first.
        EXPECT_EQ(zqb_select_next(doc.get(), "x", 1), ZQB_ERR_NOT_FOUND);
        zqb_select_up(doc.get());
        const char *value = nullptr;
        size_t length = 0;
        // The y inside the third x is one level deeper and has no v, so reading "2" proves that
        // the direct child of cfg was selected.
        ASSERT_EQ(zqb_select_last(doc.get(), "y", 1), ZQB_OK);
        ASSERT_EQ(zqb_get(doc.get(), "v", &value, &length), ZQB_OK);
        EXPECT_EQ(std::string(value, length), "2");
    }
}

// Values of any length go in and come back through the new interface.
TEST_F(ExactTextTest, ValuesOfAnyLength) {
    // Two sizes on either side of the step from 255 to 256, and one far beyond it.
    for (const std::size_t size : {std::size_t(255), std::size_t(256), std::size_t(100000)}) {
        const std::string value(size, 'v');
        // Every character needs an entity when written, so the text grows well past the value: at
        // 100000 it takes 50000 * 5 + 50000 * 6 = 550000 bytes.
        const std::string quoted = std::string(size / 2, '&') + std::string(size - size / 2, '"');
        const Doc doc = newDoc();
        const std::string input = "<cfg>\n  <s a=\"1\"/>\n  <t>x</t>\n</cfg>\n";
        ASSERT_EQ(zqb_doc_load_text(doc.get(), input.data(), input.size(), "cfg"), ZQB_OK);
        expectOk(doc.get(), zqb_put(doc.get(), "t", value.data(), value.size()));
        expectOk(doc.get(), zqb_insert_group_value(doc.get(), "u", quoted.data(), quoted.size(), 0));
        expectOk(doc.get(), zqb_put(select(doc.get(), "s"), "a", quoted.data(), quoted.size()));
        const char *read = nullptr;
        size_t length = 0;
        // With s selected the name finds its attribute; after the step up, t and u are found as
        // children of the root.
        ASSERT_EQ(zqb_get(doc.get(), "a", &read, &length), ZQB_OK);
        EXPECT_EQ(std::string(read, length), quoted);
        zqb_select_up(doc.get());
        ASSERT_EQ(zqb_get(doc.get(), "t", &read, &length), ZQB_OK);
        EXPECT_EQ(std::string(read, length), value);
        ASSERT_EQ(zqb_get(doc.get(), "u", &read, &length), ZQB_OK);
        EXPECT_EQ(std::string(read, length), quoted);
        const std::string text = textOf(doc.get());
        EXPECT_NE(text.find("<t>" + value + "</t>"), std::string::npos);
        // The value starts with at least 127 ampersands in a row, so written raw they would show
        // up as a pair.
        EXPECT_EQ(text.find("&&"), std::string::npos) << "entities written";
        EXPECT_NE(text.find("&quot;&quot;"), std::string::npos);
        EXPECT_NE(text.find("<s a=\"&amp;"), std::string::npos);
        // The value ends in a quote, so its last entity stands right before the attribute's
        // closing quote. In u the entity is followed by an end tag, so only s can match.
        EXPECT_NE(text.find("&quot;\"/>"), std::string::npos) << "the empty tag kept";
    }
}

}  // namespace
