// CDATA sections through the whole library: masked on loading, passed over by
// the searches, read as their content, replaced by a put, saved as they came.
#include <cstring>
#include <string>

#include "support/fixture.h"

using namespace zqbtest;

namespace {

class CdataTest : public LibraryTest {
protected:
    // Loads file, saves it to another path and returns the saved text.
    std::string roundTrip(const std::string &file, const std::string &root) {
        EXPECT_TRUE(load(file, root)) << lastError();
        EXPECT_EQ(ZQB_writeFile(path("out.xml").c_str()), 1) << lastError();
        return fileText(readBytes(path("out.xml")));
    }
    // The value read, or "<failed>".
    static std::string read(const char *name) {
        char buffer[256];
        std::memset(buffer, 'Q', sizeof buffer);
        if (ZQB_getAttribute(name, buffer) != 1) return "<failed>";
        return buffer;
    }
    static int32_t rawLength() { return st().valueEnd - st().valueStart; }
};

TEST_F(CdataTest, SectionsComeBackAsTheyCame) {
    struct Case {
        const char *name;
        std::string file;
        std::string saved;
    };
    const Case cases[] = {
        {"empty tag inside", "<r><![CDATA[a<br/>b]]></r>\n", "<r><![CDATA[a<br/>b]]></r>\n"},
        // The lone quote inside pairs with nothing outside; the empty tag
        // behind the section is expanded as always.
        {"lone quote inside", "<html><![CDATA[<p>\"lone</p>]]></html>\n  <b v=\"1\"/>\n",
         "<html><![CDATA[<p>\"lone</p>]]></html>\n  <b v=\"1\"></b>\n"},
        {"section inside a comment", "<r><!-- <![CDATA[ --><a/></r>\n", "<r><!-- <![CDATA[ --><a></a></r>\n"},
        {"comment inside a section", "<r><![CDATA[ <!-- ]]><a/><!-- x --></r>\n",
         "<r><![CDATA[ <!-- ]]><a></a><!-- x --></r>\n"},
        {"unterminated section", "<r><![CDATA[ <a/> \"x\"</r>\n", "<r><![CDATA[ <a></a> \"x\"</r>\n"},
        {"section of hundreds of bytes with line ends",
         "<r>\n  <s><![CDATA[" + std::string(300, '\n') + "<x a=\"/>\n" + std::string(300, ' ') + "]]></s>\n</r>\n",
         "<r>\n  <s><![CDATA[" + std::string(300, '\n') + "<x a=\"/>\n" + std::string(300, ' ') + "]]></s>\n</r>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = c.file.compare(0, 5, "<html") == 0 ? "html" : "r";
        EXPECT_EQ(roundTrip(c.file, root), c.saved);
    }
}

TEST_F(CdataTest, SearchesPassOverSections) {
    struct Case {
        std::string body;
        const char *group;
        const char *firstText;  // text of the first group of that name, or "<none>"
        bool second;            // a second group of that name is found
    };
    const Case cases[] = {
        {"<![CDATA[<g>in</g>]]><g>out</g>", "g", "out", false},
        {"<![CDATA[<h>in</h>]]>", "h", "<none>", false},
        {"<!-- <![CDATA[ --><g>1</g><g>2</g>", "g", "1", true},
        {"<![CDATA[ <!-- ]]><g>1</g><g>2</g>", "g", "1", true},
        {"<g>1</g><![CDATA[ <g>2</g>", "g", "1", true},
        {"<![CDATA[\"]]><g a=\"x\">1</g>", "g", "1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(load("<cfg>" + c.body + "</cfg>\n", "cfg"));
        if (std::strcmp(c.firstText, "<none>") == 0) {
            EXPECT_EQ(ZQB_getFrstGroup(c.group, 1), 0);
            continue;
        }
        ASSERT_EQ(ZQB_getFrstGroup(c.group, 1), 1) << lastError();
        EXPECT_EQ(read(c.group), c.firstText);
        EXPECT_EQ(ZQB_getNextGroup(c.group, 1), c.second ? 1 : 0);
    }
}

TEST_F(CdataTest, OneSectionReadsAsItsContent) {
    const std::string longContent = std::string(253, 'x') + "&amp;" + std::string(42, 'y');
    struct Case {
        std::string text;  // the text of <v>
        std::string value;
    };
    const Case cases[] = {
        // Markers gone, nothing decoded.
        {"<![CDATA[a<b>&amp;\"c']]>", "a<b>&amp;\"c'"},
        {"<![CDATA[]]>", ""},
        {"<![CDATA[x]]]]>", "x]]"},
        // Bytes up to 0x20 around the section.
        {"\n    <![CDATA[x y]]>\n  ", "x y"},
        {"\t\r<![CDATA[x]]> \x01", "x"},
        // Cut at 255 bytes, an entity cut in two staying as it is.
        {"<![CDATA[" + longContent + "]]>", longContent.substr(0, 255)},
        {"<![CDATA[" + std::string(255, 'z') + "]]>", std::string(255, 'z')},
        {"<![CDATA[" + std::string(256, 'z') + "]]>", std::string(255, 'z')},
        // Any other text reads as before: raw, entities decoded.
        {"t<![CDATA[x]]>", "t<![CDATA[x]]>"},
        {"<![CDATA[x]]>t", "<![CDATA[x]]>t"},
        {"<![CDATA[x]]><![CDATA[y]]>", "<![CDATA[x]]><![CDATA[y]]>"},
        {"<![CDATA[x]]>&amp;", "<![CDATA[x]]>&"},
        {"<![CDATA[x", "<![CDATA[x"},
        {"<!-- <![CDATA[x]]> -->", "<!-- <![CDATA[x]]> -->"},
        // The text behind the child's last markup is the value.
        {"<w/><![CDATA[x]]>", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(load("<cfg><item><v>" + c.text + "</v></item></cfg>\n", "cfg"));
        ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1) << lastError();
        EXPECT_EQ(read("v"), c.value);
        // The span is the whole raw text behind the last markup.
        const std::size_t behind = c.text.compare(0, 4, "<w/>") == 0 ? 4 : 0;
        EXPECT_EQ(rawLength(), int32_t(c.text.size() - behind));
        EXPECT_EQ(st().valueEnd, int32_t(st().docText.str().find("</v>")));
    }
}

// Settings schemas keep key lists in sections, so that their angle brackets
// need no entities, and mention markup in sections inside their prose.
TEST_F(CdataTest, SettingsSchemaShapedDocument) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<schemalist>\n"
        "  <schema id=\"demo.keys\" path=\"/demo/keys/\">\n"
        "    <key type=\"as\" name=\"home\">\n"
        "      <default><![CDATA[['<Super>Home','<Control><Alt>Up']]]></default>\n"
        "      <description>Write it as <![CDATA[\xE2\x80\x9C<Alt>\xE2\x80\x9D]]> or <![CDATA[<Super>]]>.</description>\n"
        "    </key>\n"
        "    <key type=\"s\" name=\"end\"><default>'x'</default></key>\n"
        "  </schema>\n"
        "</schemalist>\n";
    EXPECT_EQ(roundTrip(file, "schemalist"), file);
    ASSERT_TRUE(load(file, "schemalist"));
    ASSERT_EQ(ZQB_getFrstGroup("schema", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("key", 2), 1);
    EXPECT_EQ(read("name"), "home");
    EXPECT_EQ(read("default"), "['<Super>Home','<Control><Alt>Up']");
    EXPECT_EQ(read("description"), "Write it as <![CDATA[\xE2\x80\x9C<Alt>\xE2\x80\x9D]]> or <![CDATA[<Super>]]>.");
    // None of the bracketed names inside the sections is a group.
    EXPECT_EQ(ZQB_getFrstGroup("Super", 3), 0);
    ASSERT_EQ(ZQB_getNextGroup("key", 2), 1);
    EXPECT_EQ(read("name"), "end");
    EXPECT_EQ(read("default"), "'x'");
}

TEST_F(CdataTest, SectionAsAnAttributeValueIsRawText) {
    ASSERT_TRUE(load("<cfg><item v=\"<![CDATA[x]]>\"></item></cfg>\n", "cfg"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    EXPECT_EQ(read("v"), "<![CDATA[x]]>");
}

TEST_F(CdataTest, PutReplacesTheWholeSection) {
    const std::string file = "<cfg>\n  <v>\n    <![CDATA[a<b]]>\n  </v>\n</cfg>\n";
    ASSERT_TRUE(load(file, "cfg"));
    ASSERT_EQ(ZQB_getFrstGroup("v", 1), 1);
    ASSERT_EQ(read("v"), "a<b");
    EXPECT_EQ(rawLength(), int32_t(std::strlen("\n    <![CDATA[a<b]]>\n  ")));
    ASSERT_EQ(ZQB_putGroup("v", "x<y & \"z\""), 1) << lastError();
    EXPECT_EQ(read("v"), "x<y & \"z\"");
    ASSERT_EQ(ZQB_writeFile(""), 1);
    EXPECT_EQ(fileText(readBytes(path("doc.xml"))), "<cfg>\n  <v>x&lt;y &amp; &quot;z&quot;</v>\n</cfg>\n");
}

}  // namespace
