// Elements as XML nests them, in documents of the new interface: an element
// ends at its matching end tag, and a selection at a level finds the
// parent's children, not its deeper descendants. The flat rules on request.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/api_call.h"
#include "support/fixture.h"
#include "zqb.h"

namespace {

using Doc = std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)>;

Doc loaded(const std::string &text, unsigned flags = 0) {
    Doc doc(zqb_doc_new(flags), zqb_doc_free);
    EXPECT_EQ(zqb_doc_load_text(doc.get(), text.data(), text.size(), nullptr), ZQB_OK) << zqb_doc_error(doc.get());
    return doc;
}

// The "id" of every match of name at level, in order (first, next, ...).
std::string ids(zqb_doc *doc, const char *name, int level) {
    std::string out;
    for (zqb_status s = zqb_select_first(doc, name, level); s == ZQB_OK; s = zqb_select_next(doc, name, level)) {
        const char *value = nullptr;
        size_t length = 0;
        out += zqb_get(doc, "id", &value, &length) == ZQB_OK ? std::string(value, length) : std::string("-");
        out += ' ';
    }
    return out;
}

std::string textOf(zqb_doc *doc) {
    const char *text = nullptr;
    size_t length = 0;
    EXPECT_EQ(zqb_doc_text(doc, &text, &length), ZQB_OK);
    return std::string(text, length);
}

class XmlStructureTest : public zqbtest::LibraryTest {};

TEST_F(XmlStructureTest, SelectionsFindChildrenAndNestingIsCounted) {
    struct Case {
        const char *text;
        const char *name;
        const char *xml;   // ids found by XML's rules
        const char *flat;  // and by the flat rules
    };
    const Case cases[] = {
        {"<svg><g id=\"1\"><g id=\"2\"/><g id=\"3\"><g id=\"4\"></g></g></g><g id=\"5\"/></svg>\n", "g", "1 5 ",
         "1 2 3 4 5 "},
        {"<r><x><b id=\"grandchild\"/></x><b id=\"child\"/></r>\n", "b", "child ", "grandchild child "},
        {"<r>\n  <!-- <b id=\"c\"/> -->\n  <b id=\"1\">text <i/> more</b>\n  <?pi <b id=\"p\"/>?>\n  <b id=\"2\"/>\n</r>\n",
         "b", "1 2 ", "1 p 2 "},
        {"<r><a id=\"1\"><a id=\"2\"><a id=\"3\"/></a></a><a id=\"4\"/></r>\n", "a", "1 4 ", "1 2 3 4 "},
        {"<r><b id=\"1\"><c/></b><b id=\"2\"/><b id=\"3\"></b></r>\n", "b", "1 2 3 ", "1 2 3 "},
    };
    for (const Case &c : cases) {
        const Doc xml = loaded(c.text);
        EXPECT_EQ(ids(xml.get(), c.name, 1), c.xml) << c.text;
        const Doc flat = loaded(c.text, ZQB_DOC_FLAT);
        EXPECT_EQ(ids(flat.get(), c.name, 1), c.flat) << c.text;
    }
}

// The any-depth search on request: every start tag of the name inside the
// group, in document order.
TEST_F(XmlStructureTest, DescendantsOnRequest) {
    const Doc doc = loaded("<svg><g id=\"1\"><g id=\"2\"/><x><g id=\"3\"/></x></g><g id=\"4\"/></svg>\n");
    std::string found;
    for (zqb_status s = zqb_select_first_any(doc.get(), "g", 1); s == ZQB_OK; s = zqb_select_next_any(doc.get(), "g", 1)) {
        const char *value = nullptr;
        size_t length = 0;
        ASSERT_EQ(zqb_get(doc.get(), "id", &value, &length), ZQB_OK);
        found += std::string(value, length) + " ";
    }
    EXPECT_EQ(found, "1 2 3 4 ");
    EXPECT_EQ(ids(doc.get(), "g", 1), "1 4 ") << "the next search among children again";
}

// A deleted element goes with everything inside it, same-name elements
// included: the rest stays well-formed.
TEST_F(XmlStructureTest, ADeletedElementGoesWhole) {
    const Doc doc = loaded("<svg><g id=\"1\"><g id=\"2\"/><g><g/></g></g><g id=\"3\"/></svg>\n");
    ASSERT_EQ(zqb_select_first(doc.get(), "g", 1), ZQB_OK);
    ASSERT_EQ(zqb_delete_group(doc.get(), "g"), ZQB_OK);
    EXPECT_EQ(textOf(doc.get()), "<svg><g id=\"3\"/></svg>\n");
    // The root's own end tag is its matching one.
    const Doc nested = loaded("<r><r><x/></r><y id=\"after\"/></r>\n");
    EXPECT_EQ(ids(nested.get(), "y", 1), "after ");
}

// A deleted group takes its own line only when it stands alone on it, with
// the block of comment lines directly above it; in mixed content only its
// own bytes go.
TEST_F(XmlStructureTest, DeletionsKeepWhatIsAroundThem) {
    struct Case {
        const char *text;
        const char *name;
        const char *expected;
    };
    const Case cases[] = {
        {"<p>The <em>tool</em> reads</p>\n", "em", "<p>The  reads</p>\n"},
        {"<r>\n  <a/>\n  <b/>\n</r>\n", "b", "<r>\n  <a/>\n</r>\n"},
        {"<r>\n  <a/>\n  <!-- about b -->\n  <!-- and more -->\n  <b/>\n  <c/>\n</r>\n", "b",
         "<r>\n  <a/>\n  <c/>\n</r>\n"},
        {"<r>\n  <!-- DO NOT EDIT -->\n\n  <b/>\n</r>\n", "b", "<r>\n  <!-- DO NOT EDIT -->\n\n</r>\n"},
        {"<r>\n  <a/> <!-- of a -->\n  <b/>\n</r>\n", "b", "<r>\n  <a/> <!-- of a -->\n</r>\n"},
        {"<r>\r\n  <a/>\r\n  <b>x</b>   \r\n</r>", "b", "<r>\r\n  <a/>\r\n</r>"},
        {"<r><a/><b/><c/></r>", "b", "<r><a/><c/></r>"},
        {"<r>\n  <b/></r>", "b", "<r>\n  </r>"},
    };
    for (const Case &c : cases) {
        const Doc doc = loaded(c.text);
        ASSERT_EQ(zqb_select_first(doc.get(), c.name, 1), ZQB_OK) << c.text;
        ASSERT_EQ(zqb_delete_group(doc.get(), c.name), ZQB_OK) << c.text;
        EXPECT_EQ(textOf(doc.get()), c.expected) << c.text;
    }
    // A comment goes on a line of its own with the group's indentation, tabs
    // kept, or in front of a group that does not begin its line.
    const Doc commented = loaded("<r>\n\t<a/><b/>\n</r>\n");
    ASSERT_EQ(zqb_select_first(commented.get(), "a", 1), ZQB_OK);
    ASSERT_EQ(zqb_insert_comment(commented.get(), "of a", 4), ZQB_OK);
    zqb_select_up(commented.get());
    ASSERT_EQ(zqb_select_first(commented.get(), "b", 1), ZQB_OK);
    ASSERT_EQ(zqb_insert_comment(commented.get(), "of b", 4), ZQB_OK);
    EXPECT_EQ(textOf(commented.get()), "<r>\n\t<!--of a-->\n\t<a/><!--of b--><b/>\n</r>\n");
    // The comment lines alone go with delete_comment, the group stays.
    const Doc doc = loaded("<r>\n  <a/>\n  <!-- one -->\n  <!-- two -->\n  <b/>\n</r>\n");
    ASSERT_EQ(zqb_select_first(doc.get(), "b", 1), ZQB_OK);
    ASSERT_EQ(zqb_delete_comment(doc.get(), "b"), ZQB_OK);
    EXPECT_EQ(textOf(doc.get()), "<r>\n  <a/>\n  <b/>\n</r>\n");
}

// A new group takes the indentation of its siblings, or its parent's and
// the file's step, tabs included; in mixed content it goes behind the text.
TEST_F(XmlStructureTest, InsertionsTakeTheLayoutAroundThem) {
    struct Case {
        const char *text;
        const char *parent;  // selected at level 1 first, when given
        const char *expected;
    };
    const Case cases[] = {
        {"<r>\n\t<a/>\n</r>\n", nullptr, "<r>\n\t<a/>\n\t<n/>\n</r>\n"},
        {"<r>\n        <a/>\n</r>\n", nullptr, "<r>\n        <a/>\n        <n/>\n</r>\n"},
        {"<r>\n\t<a>\n\t</a>\n</r>\n", "a", "<r>\n\t<a>\n\t\t<n/>\n\t</a>\n</r>\n"},
        {"<r>\n    <a/>\n</r>\n", "a", "<r>\n    <a>\n        <n/>\n    </a>\n</r>\n"},
        {"<r>\n  <p>The <em>tool</em> reads</p>\n</r>\n", "p", "<r>\n  <p>The <em>tool</em> reads<n/></p>\n</r>\n"},
        {"<r>\n  <p>text</p>\n</r>\n", "p", "<r>\n  <p>text<n/></p>\n</r>\n"},
    };
    for (const Case &c : cases) {
        const Doc doc = loaded(c.text);
        if (c.parent) ASSERT_EQ(zqb_select_first(doc.get(), c.parent, 1), ZQB_OK) << c.text;
        ASSERT_EQ(zqb_insert_group(doc.get(), "n"), ZQB_OK) << c.text;
        EXPECT_EQ(textOf(doc.get()), c.expected) << c.text;
    }
    // A new attribute: the spacing of the tag's own on one line, a blank otherwise.
    const Case attributes[] = {
        {"<r><a x=\"1\"   y=\"2\"/></r>", "a", "<r><a x=\"1\"   y=\"2\"   n=\"v\"/></r>"},
        {"<r><a/></r>", "a", "<r><a n=\"v\"/></r>"},
        {"<r><a\n   x=\"1\"/></r>", "a", "<r><a\n   x=\"1\" n=\"v\"/></r>"},
    };
    for (const Case &c : attributes) {
        const Doc doc = loaded(c.text);
        ASSERT_EQ(zqb_select_first(doc.get(), c.parent, 1), ZQB_OK) << c.text;
        ASSERT_EQ(zqb_set_attribute(doc.get(), "n", "v", 1), ZQB_OK) << c.text;
        EXPECT_EQ(textOf(doc.get()), c.expected) << c.text;
    }
}

// What the fuzzer found: an end tag with blanks before its '>', and a
// group deleted from the middle of a line, after which the root still takes
// a new child.
TEST_F(XmlStructureTest, FuzzFindings) {
    const Doc spaced = loaded("<svg><g\r\n><g>\r\n/></g></g><g/><t id=\"t\">a</t\n></svg >");
    EXPECT_EQ(ids(spaced.get(), "t", 1), "t ");
    EXPECT_EQ(ids(spaced.get(), "g", 1), "- - ");
    const Doc inline_ = loaded("<svg><g/><t>a</t></svg>");
    ASSERT_EQ(zqb_select_first(inline_.get(), "t", 1), ZQB_OK);
    ASSERT_EQ(zqb_delete_group(inline_.get(), "t"), ZQB_OK);
    zqb_select_up(inline_.get());
    EXPECT_EQ(zqb_select_level(inline_.get()), 1);
    ASSERT_EQ(zqb_insert_group_value(inline_.get(), "n", "1 < 2", 5, 0), ZQB_OK) << zqb_doc_error(inline_.get());
    EXPECT_EQ(textOf(inline_.get()), "<svg><g/>\n<n>1 &lt; 2</n>\n</svg>");
}

// Selections by ordinal after edits: the last child, the next after an
// inserted one, a child's text read by name.
TEST_F(XmlStructureTest, OrdinalsAfterEdits) {
    const Doc doc = loaded("<r>\n  <b id=\"1\"><b id=\"inner\"/></b>\n  <b id=\"2\"/>\n</r>\n");
    ASSERT_EQ(zqb_select_last(doc.get(), "b", 1), ZQB_OK);
    const char *value = nullptr;
    size_t length = 0;
    ASSERT_EQ(zqb_get(doc.get(), "id", &value, &length), ZQB_OK);
    EXPECT_EQ(std::string(value, length), "2");
    zqb_select_up(doc.get());
    ASSERT_EQ(zqb_insert_group_value(doc.get(), "b", "v", 1, 1), ZQB_OK);
    EXPECT_EQ(zqb_select_next(doc.get(), "b", 1), ZQB_ERR_NOT_FOUND);
    EXPECT_EQ(ids(doc.get(), "b", 1), "1 2 - ");
    ASSERT_EQ(zqb_select_first(doc.get(), "b", 1), ZQB_OK);
    ASSERT_EQ(zqb_put(doc.get(), "id", "one", 3), ZQB_OK);
    EXPECT_EQ(ids(doc.get(), "b", 1), "one 2 - ");
    EXPECT_EQ(ids(doc.get(), "b", 2), "") << "level 2 is not selected after the walk";
    ASSERT_EQ(zqb_select_first(doc.get(), "b", 1), ZQB_OK);
    EXPECT_EQ(ids(doc.get(), "b", 2), "inner ");
}

// What XML hides and what it does not: comments, CDATA sections,
// processing instructions and the DOCTYPE hide their contents; quotes
// delimit only inside tags, single quotes too; text hides no markup.
TEST_F(XmlStructureTest, LexingAsXmlDefinesIt) {
    struct Case {
        const char *text;
        const char *name;
        const char *ids;
    };
    const Case cases[] = {
        {"<r><p>say \"hi</p><b id=\"1\"/><p>and\" bye</p><b id=\"2\"/></r>\n", "b", "1 2 "},
        {"<r><p>it's</p><b id='1'/><b id='2 \"x\"'/></r>\n", "b", "1 2 \"x\" "},
        {"<!DOCTYPE r [\n<!ENTITY e \"<b id='d'/>\">\n<!ELEMENT r ANY>\n]>\n<r><b id=\"1\"/></r>\n", "b", "1 "},
        {"<r><![CDATA[<b id=\"c\"/>]]><b id=\"1\"/><?b id=\"p\"?></r>\n", "b", "1 "},
        {"<r>a > b, x/> y<b id=\"1\">1 > 0</b></r>\n", "b", "1 "},
        {"<r><b id=\"a>b\" x='/>'/><b id='/>'/></r>\n", "b", "a>b /> "},
    };
    for (const Case &c : cases) {
        const Doc doc = loaded(c.text);
        EXPECT_EQ(ids(doc.get(), c.name, 1), c.ids) << c.text;
        EXPECT_EQ(textOf(doc.get()), c.text) << "every byte kept";
    }
    // A value in single quotes is read, written and deleted as one.
    const Doc doc = loaded("<r><b v='7 8' w=\"1\"/><t>1 &gt; 0, a/&gt;</t></r>");
    ASSERT_EQ(zqb_select_first(doc.get(), "b", 1), ZQB_OK);
    const char *value = nullptr;
    size_t length = 0;
    ASSERT_EQ(zqb_get(doc.get(), "v", &value, &length), ZQB_OK);
    EXPECT_EQ(std::string(value, length), "7 8");
    ASSERT_EQ(zqb_put(doc.get(), "v", "9", 1), ZQB_OK);
    EXPECT_EQ(textOf(doc.get()), "<r><b v='9' w=\"1\"/><t>1 &gt; 0, a/&gt;</t></r>");
    ASSERT_EQ(zqb_delete_attribute(doc.get(), "v"), ZQB_OK);
    EXPECT_EQ(textOf(doc.get()), "<r><b w=\"1\"/><t>1 &gt; 0, a/&gt;</t></r>");
    zqb_select_up(doc.get());
    ASSERT_EQ(zqb_get(doc.get(), "t", &value, &length), ZQB_OK);
    EXPECT_EQ(std::string(value, length), "1 > 0, a/>");
}

// A group inserted right behind the one inserted last into the same element
// takes the layout that insertion found (its line end and indentation)
// instead of reading it from the text again: every text equals the one made
// with that memory dropped before each call, whatever the layout around,
// with selections, values, comments and other edits between the insertions,
// by either rules.
TEST_F(XmlStructureTest, RepeatedInsertionsLayOutAsSingleOnes) {
    const char *const texts[] = {
        "<r>\n  <a/>\n</r>\n",
        "<r>\r\n\t<a></a>\r\n</r>\r\n",
        "<r><a>text</a></r>",
        "<?xml version='1.0'?>\n<r>\n    <a>\n      <b/>\n    </a>\n</r>\n",
        "<r>mixed <a/> text</r>",
        "<r/>",
        "<r>\r<a/>\r</r>",
        "<r>\n <!-- c -->\n <a x='1'>\n  <b>v</b>\n </a>\n</r>",
    };
    std::mt19937 rng(1226);
    int remembered = 0;
    for (const unsigned flags : {0u, unsigned(ZQB_DOC_FLAT_RULES), unsigned(ZQB_DOC_FLAT)})
    for (const char *text : texts) {
        // The flat rules find no root in some of them ("<r/>").
        Doc probe(zqb_doc_new(flags), zqb_doc_free);
        if (flags && zqb_doc_load_text(probe.get(), text, std::strlen(text), nullptr) != ZQB_OK) continue;
        for (int round = 0; round < 40; ++round) {
            Doc kept = loaded(text, flags), dropped = loaded(text, flags);
            for (int step = 0; step < 30; ++step) {
                const unsigned op = rng() % 10;
                const char *name = rng() % 3 ? "n" : "m";
                const std::string value = "v" + std::to_string(step) + (rng() % 4 ? "" : " < &");
                const char *selected = rng() % 2 ? "a" : "n";
                dropped->document.groupLayoutMemo.textChanges = ~uint64_t(0);
                if (kept->document.groupLayoutMemo.textChanges == kept->document.textChanges) ++remembered;
                for (zqb_doc *doc : {kept.get(), dropped.get()}) {
                    if (op < 5)
                        zqb_insert_group_value(doc, name, value.data(), value.size(), op == 4);
                    else if (op == 5)
                        zqb_insert_group(doc, name);
                    else if (op == 6)
                        zqb_select_first(doc, selected, 1);
                    else if (op == 7)
                        zqb_select_up(doc);
                    else if (op == 8)
                        zqb_insert_comment(doc, "note", 4);
                    else
                        zqb_set_attribute(doc, "k", value.data(), value.size());
                }
                ASSERT_EQ(textOf(kept.get()), textOf(dropped.get())) << "flags " << flags << " from " << text << ", step " << step;
            }
        }
    }
    // The memory was there to be used, over and over.
    EXPECT_GT(remembered, 3000);
}

}  // namespace
