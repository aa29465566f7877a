// XML's rules for what goes in and comes out of a document of the new
// interface: references decoded, UTF-8 names and values checked by XML's
// Name and Char rules, comment texts checked, the root kept; the flat rules
// on request.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fixture.h"
#include "zqb.h"

namespace {

using Doc = std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)>;

// The load is checked with EXPECT_EQ because gtest's ASSERT macros need a function that returns
// void. After a failed load the test goes on with the document, and the failure shows the
// library's message and the text.
Doc loaded(const std::string &text, unsigned flags = 0) {
    Doc doc(zqb_doc_new(flags), zqb_doc_free);
    EXPECT_EQ(zqb_doc_load_text(doc.get(), text.data(), text.size(), nullptr), ZQB_OK) << zqb_doc_error(doc.get()) << " in " << text;
    return doc;
}

// A failed read comes back as text, so that the caller's comparison fails and shows the library's
// message beside the expected value.
std::string get(zqb_doc *doc, const char *name) {
    const char *value = nullptr;
    size_t length = 0;
    if (zqb_get(doc, name, &value, &length) != ZQB_OK) return std::string("<error: ") + zqb_doc_error(doc) + ">";
    return std::string(value, length);
}

std::string textOf(zqb_doc *doc) {
    const char *text = nullptr;
    size_t length = 0;
    EXPECT_EQ(zqb_doc_text(doc, &text, &length), ZQB_OK);
    return std::string(text, length);
}

class XmlValuesTest : public zqbtest::LibraryTest {};

TEST_F(XmlValuesTest, ReferencesAreDecodedWhenRead) {
    struct Case {
        const char *written;
        const char *read;
        const char *flat;  // what the flat rules read: the five named entities only
    };
    // The eighth row stays as written because none of its parts is a reference to an XML
    // character: 0 and the surrogate D800 are not allowed, 110000 lies beyond Unicode, a capital X
    // does not mark hex, two have no digits and the last lacks its ';'. "\xC3\xA9" "AA" is split
    // because the hex escape would otherwise take the two letters as digits.
    const Case cases[] = {
        {"&#233;", "\xC3\xA9", "&#233;"},
        {"&#xE9;&#x41;&#65;", "\xC3\xA9" "AA", "&#xE9;&#x41;&#65;"},
        {"&#x1F600;", "\xF0\x9F\x98\x80", "&#x1F600;"},
        {"&lt;&amp;&gt;&quot;&apos;", "<&>\"'", "<&>\"'"},
        {"&#38;lt;", "&lt;", "&#38;lt;"},  // what a reference gives is not read again
        {"&amp;#65;", "&#65;", "&#65;"},
        {"&nbsp;&copy;", "&nbsp;&copy;", "&nbsp;&copy;"},  // no other entity is known without a DTD
        {"&#0;&#xD800;&#x110000;&#X41;&#;&#x;&#65", "&#0;&#xD800;&#x110000;&#X41;&#;&#x;&#65",
         "&#0;&#xD800;&#x110000;&#X41;&#;&#x;&#65"},
        {"a&#9;b&#10;c&#13;", "a\tb\nc\r", "a&#9;b&#10;c&#13;"},
    };
    for (const Case &c : cases) {
        // The same text stands in an attribute and in a group, so a new case must hold no bare '<'
        // or double quote.
        const Doc doc = loaded(std::string("<r a=\"") + c.written + "\"><t>" + c.written + "</t></r>");
        EXPECT_EQ(get(doc.get(), "a"), c.read) << c.written;
        EXPECT_EQ(get(doc.get(), "t"), c.read) << c.written;
        const Doc flat = loaded(std::string("<r a=\"") + c.written + "\"/>\n", ZQB_DOC_FLAT);
        EXPECT_EQ(get(flat.get(), "a"), c.flat) << c.written;
    }
}

// A value goes in as UTF-8 and comes back as it went in, whatever it holds
// that XML allows; one that would make the file not well-formed is refused.
TEST_F(XmlValuesTest, ValuesInUtf8RoundTrip) {
    const std::string values[] = {"caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "tab\there",
                                  "two\nlines\r\nand a CR\r", "<&>\"'", std::string(300, '\xC3') + "x"};
    for (const std::string &value : values) {
        const Doc doc = loaded("<r a=\"1\"><t>x</t></r>");
        const zqb_status status = zqb_put(doc.get(), "a", value.data(), value.size());
        // The length marks the one bad value: 300 bytes 0xC3 and an x. 0xC3 opens a two-byte
        // sequence and must be followed by a byte from 0x80 to 0xBF, so the error already names
        // byte 0. Another value of 301 bytes would be taken for a bad one too.
        if (value.size() == 301) {
            EXPECT_EQ(status, ZQB_ERR_ARGUMENT);
            EXPECT_STREQ(zqb_doc_error(doc.get()), "Att a value: byte 0 (0xC3) is not part of an XML character in UTF-8");
            EXPECT_EQ(zqb_doc_changed(doc.get()), 0);
            continue;
        }
        ASSERT_EQ(status, ZQB_OK) << zqb_doc_error(doc.get());
        ASSERT_EQ(zqb_put(doc.get(), "t", value.data(), value.size()), ZQB_OK);
        EXPECT_EQ(get(doc.get(), "a"), value);
        EXPECT_EQ(get(doc.get(), "t"), value);
    }
    const Doc doc = loaded("<r a=\"1\"/>");
    // The stored form matters here: an XML parser turns a bare tab or line end in an attribute
    // into a space, while a reference to it survives.
    ASSERT_EQ(zqb_put(doc.get(), "a", "a\tb\nc\r", 6), ZQB_OK);
    EXPECT_EQ(textOf(doc.get()), "<r a=\"a&#9;b&#10;c&#13;\"/>") << "an attribute keeps its blanks as references";
    // In order: a control character, a zero byte (the length 3 keeps the string from ending
    // there), the surrogate U+D800, the noncharacter U+FFFE and an overlong form of '/'.
    for (const std::string bad : {std::string("\x01"), std::string("a\0b", 3), std::string("\xED\xA0\x80"),
                                  std::string("\xEF\xBF\xBE"), std::string("\xC0\xAF")}) {
        EXPECT_EQ(zqb_put(doc.get(), "a", bad.data(), bad.size()), ZQB_ERR_ARGUMENT);
    }
}

TEST_F(XmlValuesTest, NamesFollowXmlsNameRule) {
    // A digit, '-', '.' and the middle dot U+00B7 may stand in a name but not begin it, so a-b.c1
    // is good and 1a is bad. The bad names also hold a cut UTF-8 sequence and the no-break space
    // U+00A0.
    const char *good[] = {"caf\xC3\xA9", "_x", ":x", "a-b.c1", "\xE6\x97\xA5", "a\xC2\xB7" "b"};
    const char *bad[] = {"", "1a", "-a", ".a", "a b", "a<b", "a\tb", "\xC3", "a\xC2\xA0" "b", "a&b"};
    for (const char *name : good) {
        const Doc doc = loaded("<r/>");
        EXPECT_EQ(zqb_insert_group(doc.get(), name), ZQB_OK) << name << ": " << zqb_doc_error(doc.get());
        EXPECT_EQ(zqb_insert_attribute(doc.get(), name), ZQB_OK) << name;
        EXPECT_EQ(zqb_select_first(doc.get(), name, 1), ZQB_OK) << name;
    }
    for (const char *name : bad) {
        const Doc doc = loaded("<r/>");
        EXPECT_EQ(zqb_insert_group(doc.get(), name), ZQB_ERR_ARGUMENT) << name;
        EXPECT_EQ(zqb_set_attribute(doc.get(), name, "v", 1), ZQB_ERR_ARGUMENT) << name;
        // Neither refused call may leave a part of its work behind.
        EXPECT_EQ(textOf(doc.get()), "<r/>");
    }
    Doc doc(zqb_doc_new(0), zqb_doc_free);
    EXPECT_EQ(zqb_doc_create(doc.get(), "1root"), ZQB_ERR_ARGUMENT);
    EXPECT_EQ(zqb_doc_create(doc.get(), "caf\xC3\xA9"), ZQB_OK);
}

TEST_F(XmlValuesTest, CommentTextsAndTheRoot) {
    const Doc doc = loaded("<r>\n  <a/>\n</r>\n");
    ASSERT_EQ(zqb_select_first(doc.get(), "a", 1), ZQB_OK);
    // XML forbids "--" inside a comment, and a final '-' would run into the closing "-->". Single
    // dashes and "->" do no harm, as the accepted text below shows.
    for (const char *bad : {"a--b", "--", "ends in -", "-"})
        EXPECT_EQ(zqb_insert_comment(doc.get(), bad, ZQB_NUL_TERMINATED), ZQB_ERR_ARGUMENT) << bad;
    EXPECT_EQ(zqb_insert_comment(doc.get(), "a - b -> c", ZQB_NUL_TERMINATED), ZQB_OK);
    zqb_select_up(doc.get());
    EXPECT_EQ(zqb_delete_group(doc.get(), "r"), ZQB_ERR_ARGUMENT);
    EXPECT_STREQ(zqb_doc_error(doc.get()), "The root cannot be deleted");
    // The flat rules keep their own: the root may go.
    const Doc flat = loaded("<?xml version=\"1.0\"?>\n<r>\n  <a/>\n</r>\n", ZQB_DOC_FLAT);
    EXPECT_EQ(zqb_delete_group(flat.get(), "r"), ZQB_OK) << zqb_doc_error(flat.get());
    EXPECT_EQ(textOf(flat.get()), "<?xml version=\"1.0\"?>\n");
}

}  // namespace
