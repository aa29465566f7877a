#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "api/api_call.h"
#include "navigation/select.h"
#include "oracle/attribute_oracle.h"
#include "support/fixture.h"
#include "zqb.h"

using namespace zqbtest;

namespace {

const char *const kNoDocumentMessage = "Execute, successfully, ZQB_readFile first. PLEASE!";

std::string rooted(const std::string &body) { return "<?xml version=\"1.0\"?>\n<r>" + body + "</r>\n"; }

class ReadValueTest : public LibraryTest {
protected:
    // Reads name from the current element; the value, or "<failed>".
    std::string read(const char *name) {
        std::memset(buffer_, 'Q', sizeof buffer_);
        if (ZQB_getAttribute(name, buffer_) != 1) return "<failed>";
        return buffer_;
    }
    static int32_t rawLength() { return st().valueEnd - st().valueStart; }

    char buffer_[256];
};

}  // namespace

TEST_F(ReadValueTest, ValuesOfTheCurrentElement) {
    struct Case {
        const char *body;
        const char *group;  // selected at level 1; "" leaves the root current
        const char *name;
        const char *value;  // "<failed>" when the call fails
        int32_t raw;        // valueEnd - valueStart, -1 when not checked
    };
    const Case cases[] = {
        {"<item myid=\"1\" id=\"2\"></item>", "item", "id", "2", 1},
        {"<item id = \"7\"></item>", "item", "id", "7", 1},
        {"<item\tid=\"3\"></item>", "item", "id", "3", 1},
        {"<item id=7 x=8></item>", "item", "id", "7", 1},
        {"<item id=7></item>", "item", "id", "7", 1},
        {"<item v='7 8'></item>", "item", "v", "'7", 2},
        {"<item id=\"\"></item>", "item", "id", "", 0},
        {"<item v=\"a b>c\" w=\"1\"></item>", "item", "v", "a b>c", 5},
        {"<item a=\"x>y\" b=\"2\"></item>", "item", "b", "2", 1},
        {"<item flag other=1></item>", "item", "flag", "1", 1},
        {"<item x=></item>", "item", "x", "<failed>", -1},
        {"<item a=\"x\"id=\"4\"></item>", "item", "id", "<failed>", -1},
        {"<item><owner>Joe &amp; Co</owner></item>", "item", "owner", "Joe & Co", 12},
        {"<item><owner lang=en>Joe</owner></item>", "item", "owner", "Joe", 3},
        {"<item><owner><first>J</first>oe</owner></item>", "item", "owner", "oe", 2},
        {"<item><owner>J<x>1</x></owner></item>", "item", "owner", "", 0},
        {"<item><owner>Joe</item>", "item", "owner", "<failed>", -1},
        {"<v>12</v>", "v", "v", "12", 2},
        {"<item v=1><v>2</v></item>", "item", "v", "1", 1},
        {"<item><x a=1>A</x><x>B</x></item>", "item", "x", "B", 1},
        {"<item><sub><deep>d</deep></sub></item>", "item", "deep", "d", 1},
        {"<item a=\"1\"></item>", "item", "zz", "<failed>", -1},
        {"<item a=\"1\"></item>", "item", "", "<failed>", -1},
        {"<a>x</a><b>y</b>", "", "b", "y", 1},
        {"<item v=\"&amp;lt;\"></item>", "item", "v", "&lt;", 8},
        {"<item v=\"&lt x &#65; &LT;\"></item>", "item", "v", "&lt x &#65; &LT;", 16},
        {"<item v=\"&lt;&gt;&amp;&quot;&apos;\"></item>", "item", "v", "<>&\"'", 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.body) + " / " + c.name);
        ASSERT_TRUE(load(rooted(c.body), "r"));
        if (*c.group) ASSERT_EQ(ZQB_getFrstGroup(c.group, 1), 1);
        EXPECT_EQ(read(c.name), c.value);
        if (c.raw >= 0) EXPECT_EQ(rawLength(), c.raw);
        if (std::strcmp(c.value, "<failed>") == 0) EXPECT_EQ(lastError(), std::string("Can't find attribute ") + c.name);
    }
}

TEST_F(ReadValueTest, SpanOfAnEmptyQuotedValue) {
    ASSERT_TRUE(load(rooted("<item id=\"\"></item>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    ASSERT_EQ(read("id"), "");
    const int32_t closingQuote = int32_t(st().docText.str().find("\">"));
    EXPECT_EQ(st().valueStart, closingQuote);
    EXPECT_EQ(st().valueEnd, closingQuote);
}

TEST_F(ReadValueTest, SpanOfChildTextIsRawAndMasked) {
    ASSERT_TRUE(load(rooted("<item><owner>Joe &amp; Co</owner></item>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    ASSERT_EQ(read("owner"), "Joe & Co");
    EXPECT_EQ(st().valueStart, int32_t(st().docText.str().find("<owner>")) + 7);
    EXPECT_EQ(st().valueEnd, int32_t(st().docText.str().find("</owner>")));
    EXPECT_EQ(static_cast<unsigned char>(st().docText[size_t(st().valueStart)]), 'J' | 0x80);
}

TEST_F(ReadValueTest, LongValueIsCutBeforeDecoding) {
    const std::string value = std::string(253, 'x') + "&amp;" + std::string(42, 'y');
    ASSERT_EQ(value.size(), 300u);
    ASSERT_TRUE(load(rooted("<item v=\"" + value + "\"></item>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    EXPECT_EQ(read("v"), value.substr(0, 255));
    EXPECT_EQ(rawLength(), 300);
}

TEST_F(ReadValueTest, FailureLeavesBufferAndSpan) {
    ASSERT_TRUE(load(rooted("<item a=\"12\"><b>3</b></item>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    ASSERT_EQ(read("a"), "12");
    const int32_t start = st().valueStart;
    const int32_t end = st().valueEnd;
    char buffer[256];
    std::memset(buffer, 'Q', sizeof buffer);
    EXPECT_EQ(ZQB_getAttribute("nothing", buffer), 0);
    EXPECT_EQ(lastError(), "Can't find attribute nothing");
    for (char c : buffer) ASSERT_EQ(c, 'Q');
    EXPECT_EQ(st().valueStart, start);
    EXPECT_EQ(st().valueEnd, end);
}

TEST_F(ReadValueTest, ReadsFromTheDeepestSelection) {
    ASSERT_TRUE(load(rooted("<a v=\"A\"><b v=\"B\"></b></a>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("a", 1), 1);
    ASSERT_EQ(ZQB_getFrstGroup("b", 2), 1);
    EXPECT_EQ(read("v"), "B");
    ZQB_deProfundis();
    EXPECT_EQ(read("v"), "A");
}

TEST_F(ReadValueTest, RootAttributesWithOnlyTheRootSelected) {
    ASSERT_TRUE(load("<cfg version=\"2\">\n  <a>1</a>\n</cfg>\n", "cfg"));
    EXPECT_EQ(read("version"), "2");
    EXPECT_EQ(read("a"), "1");
}

TEST_F(ReadValueTest, RefusedCallsAndTheirOrder) {
    char buffer[256];
    const std::string longName(257, 'n');
    EXPECT_EQ(ZQB_getAttribute("a", buffer), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    EXPECT_EQ(ZQB_getAttribute(longName.c_str(), nullptr), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);

    ASSERT_TRUE(load(rooted("<item a=\"1\"></item>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
    EXPECT_EQ(ZQB_getAttribute(longName.c_str(), nullptr), 0);
    EXPECT_EQ(lastError(), "Name too long: more than 256 bytes");
    EXPECT_EQ(ZQB_getAttribute("a", nullptr), 0);
    EXPECT_EQ(lastError(), "Null buffer for attribute a");
    EXPECT_EQ(ZQB_getAttribute(std::string(256, 'n').c_str(), buffer), 0);
    EXPECT_EQ(lastError(), ("Can't find attribute " + std::string(256, 'n')).substr(0, 255));
    EXPECT_EQ(ZQB_getAttribute(nullptr, buffer), 0);
    EXPECT_EQ(lastError(), "Can't find attribute ");
    EXPECT_EQ(st().valueStart, 0);

    ZQB_reset();
    EXPECT_EQ(ZQB_getAttribute("a", buffer), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
}

TEST_F(ReadValueTest, NoCurrentElementAfterARootNotFound) {
    char buffer[256];
    ASSERT_FALSE(load(rooted("<a>1</a>"), "zz"));
    EXPECT_EQ(ZQB_getAttribute("a", buffer), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);

    // Only the start tag found: entries 0 and 1 partly filled, nothing read outside them.
    ASSERT_FALSE(load("<?xml?>\n<r a=\"1\"><a>1</a>\n", "r"));
    EXPECT_EQ(ZQB_getAttribute("a", buffer), 0);
    EXPECT_EQ(lastError(), "Can't find attribute a");
}

TEST_F(ReadValueTest, StaleCurrentElementIsNotRead) {
    char buffer[256] = "untouched";
    for (const char *deleted : {"item", "r"}) {
        ASSERT_TRUE(load(rooted("<item a=\"1\"></item>"), "r"));
        if (std::string(deleted) == "item") ASSERT_EQ(ZQB_getFrstGroup("item", 1), 1);
        ASSERT_EQ(ZQB_delGroup(deleted), 1);
        EXPECT_EQ(ZQB_getAttribute("a", buffer), 0);
        EXPECT_EQ(lastError(), "The current group was deleted: select a group first");
        EXPECT_STREQ(buffer, "untouched");
    }
}

TEST_F(ReadValueTest, BytesFromTheFileComeBackAsTheyCame) {
    ASSERT_TRUE(load(rooted("<city name=\"Z\xC3\xBCrich\"><price>\xE2\x82\xAC 5 &amp; more</price></city>"), "r"));
    ASSERT_EQ(ZQB_getFrstGroup("city", 1), 1);
    EXPECT_EQ(read("name"), "Z\xC3\xBCrich");
    EXPECT_EQ(read("price"), "\xE2\x82\xAC 5 & more");
}

// An attribute value by the flat rules goes straight into the caller's
// buffer; it reads as the general reading (readValue) reads it: values of
// every length around the short copy's bound and the 255-byte cut, entities
// cut by it, bytes from the file with bit 7 set, quoted and unquoted, the
// text's gap anywhere.
TEST_F(ReadValueTest, AttributeValueReadsAsTheGeneralReading) {
    static const char *const kPieces[] = {"a", "&amp;", "&lt;", "&am", "&", " ", ">", "\xC3\xBC", "&quot;", "z"};
    std::mt19937 random(255);
    for (int round = 0; round < 600; ++round) {
        const std::size_t target = round % 3 == 0 ? 250 + random() % 12 : round % 3 == 1 ? 28 + random() % 8 : random() % 6;
        const bool quoted = round % 4 != 3;
        std::string value;
        while (value.size() < target) {
            const char *piece = kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
            // An unquoted value ends at a blank or '>': none in it.
            if (!quoted && (std::strchr(piece, ' ') || std::strchr(piece, '>'))) continue;
            value += piece;
        }
        const std::string tag = quoted ? "<e v=\"" + value + "\" w=\"1\">" : "<e v=" + value + " w=1>";
        ASSERT_TRUE(load(rooted(tag + "t</e>"), "r"));
        zqb::Document &d = zqb::flatDocument();
        const std::size_t gap = random() % (d.docText.size() + 1);
        d.docText.replace(gap, gap, "<");
        d.docText.replace(gap, gap + 1, "");
        ASSERT_EQ(ZQB_getFrstGroup("e", 1), 1);
        zqb::ValueSpan span;
        ASSERT_TRUE(zqb::findValue(d, "v", span));
        ASSERT_TRUE(span.inStartTag);
        std::string want;
        zqb::readValue(d, span, 255, want);
        SCOPED_TRACE(tag + " gap " + std::to_string(gap));
        EXPECT_EQ(read("v"), want);
        EXPECT_EQ(st().valueStart, span.span.start);
        EXPECT_EQ(st().valueEnd, span.span.end);
        if (quoted) EXPECT_EQ(rawLength(), int32_t(value.size()));
    }
}

namespace {

// A value as a host reads it, step by step from its raw bytes (bit 7
// cleared but on bytes that came in with it): by the flat rules the five
// entities decoded; by XML's every CR LF and lone CR one LF, in an attribute
// every tab and line end a blank, then the references decoded.
std::string plainReading(const std::string &raw, bool xml, bool attribute) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (xml && c == '\r') {
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            c = '\n';
        }
        if (xml && attribute && (c == '\n' || c == '\t')) c = ' ';
        out += c;
    }
    out.resize(xml ? zqb::decodeReferences(&out[0], out.size()) : zqb::decodeEntities(&out[0], out.size()));
    return out;
}

}  // namespace

// Values are copied and looked at for what their reading must change in one
// pass: against the step-by-step reading, values of every length around the
// short copy's bound (64 bytes) and the flat cut (255), made of plain bytes,
// entities, character references, line ends, tabs, bytes from the file with
// bit 7 set, in attributes and child elements, at the text's end, the gap
// anywhere, both rules.
TEST_F(ReadValueTest, ValuesReadAsTheStepByStepReading) {
    static const char *const kPieces[] = {"a", "&amp;", "&lt;", "&#65;", "&#xE9;", " ", "\t", "\n", "\r\n", "\r",
                                          "\xC3\xBC", "&quot;", "z", "&am"};
    std::mt19937 random(64);
    for (int round = 0; round < 1200; ++round) {
        const bool xml = round % 2 == 0;
        const bool attribute = round % 4 < 2;
        const std::size_t target = round % 3 == 0 ? 58 + random() % 14 : round % 3 == 1 ? 250 + random() % 12
                                                                                          : random() % 6;
        std::string value;
        while (value.size() < target) {
            const std::string piece = kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
            // The flat load turns CR LF into LF; an unfinished entity is
            // no XML; a byte from the file with bit 7 set goes into XML
            // text whole.
            if ((!xml && piece.find('\r') != std::string::npos) || (xml && piece == "&am")) continue;
            value += piece;
        }
        const std::string element = attribute ? "<e v=\"" + value + "\" w=\"1\">t</e>" : "<e><v>" + value + "</v></e>";
        const std::string text = "<r>" + element + (round % 5 == 0 ? "" : "\n") + "</r>";
        SCOPED_TRACE(std::string(xml ? "xml " : "flat ") + element);
        const std::string want = plainReading(value, xml, attribute);
        if (xml) {
            std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)> doc(zqb_doc_new(0), zqb_doc_free);
            ASSERT_EQ(zqb_doc_load_text(doc.get(), text.data(), text.size(), "r"), ZQB_OK) << zqb_doc_error(doc.get());
            zqb::Document &d = doc->document;
            const std::size_t gap = random() % (d.docText.size() + 1);
            d.docText.replace(gap, gap, "<");
            d.docText.replace(gap, gap + 1, "");
            ASSERT_EQ(zqb_select_first(doc.get(), "e", 1), ZQB_OK);
            const char *got = nullptr;
            std::size_t length = 0;
            ASSERT_EQ(zqb_get(doc.get(), "v", &got, &length), ZQB_OK);
            EXPECT_EQ(std::string(got, length), want) << "gap " << gap;
            EXPECT_EQ(d.valueEnd - d.valueStart, int32_t(value.size()));
        } else {
            ASSERT_TRUE(load(rooted(element), "r"));
            zqb::Document &d = zqb::flatDocument();
            const std::size_t gap = random() % (d.docText.size() + 1);
            d.docText.replace(gap, gap, "<");
            d.docText.replace(gap, gap + 1, "");
            ASSERT_EQ(ZQB_getFrstGroup("e", 1), 1);
            // The flat calls cut the raw bytes to 255 before decoding.
            EXPECT_EQ(read("v"), plainReading(value.substr(0, 255), false, attribute)) << "gap " << gap;
            EXPECT_EQ(rawLength(), int32_t(value.size()));
        }
    }
}

TEST(DecodeEntities, OnePassInPlace) {
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"&amp;lt;", "&lt;"},
        {"&&lt;", "&<"},
        {"a&amp", "a&amp"},
        {"&#65;&nbsp;&Amp;", "&#65;&nbsp;&Amp;"},
    };
    for (const Case &c : cases) {
        char text[64];
        std::strcpy(text, c.in);
        const std::size_t length = zqb::decodeEntities(text, std::strlen(text));
        EXPECT_EQ(std::string(text, length), c.out) << c.in;
    }
}

// The one-pass attribute scan against the step-by-step lookup: start tags
// made of the bytes that matter (blanks, masked bytes, quotes, '=', '>',
// name bytes) in runs, with the tag's bounds anywhere (the text's ends
// too), the text's gap anywhere, both quoting rules.
TEST(AttributeScan, AgreesWithTheStepByStepLookup) {
    static const char kBytes[] = {'a', 'b', '=', ' ', '\t', '\n', '"', '\'', '>', '<', '/', '\xA0', '\xE1', '\0', 'x'};
    static const char *const kNames[] = {"a", "ab", "b", "", "a=", "=", ">", "a>b", "ba", "\xE1"};
    std::mt19937 random(20);
    for (int round = 0; round < 4000; ++round) {
        const std::size_t length = random() % (round % 10 == 0 ? 300 : 40);
        std::string text;
        while (text.size() < length) {
            // Runs of one byte now and then: long blanks, quotes, markers.
            const char c = kBytes[random() % sizeof kBytes];
            text.append(random() % 6 == 0 ? 1 + random() % 20 : 1, c);
        }
        text.resize(length);
        zqb::Document d;
        d.docText.assign(zqb::TextBlock(text));
        const std::size_t gap = random() % (length + 1);
        d.docText.replace(gap, gap, "a=\"");
        d.docText.replace(gap, gap + 3, "");
        ASSERT_EQ(d.docText.str(), text);
        for (int entry = 0; entry < 12; ++entry) {
            zqb::LevelEntry e;
            e.nameEnd = int32_t(random() % (length + 1));
            e.openStart = e.nameEnd > 0 ? e.nameEnd - 1 : 0;
            e.closeStart = entry % 3 == 0 ? int32_t(length) : int32_t(random() % (length + 1));
            for (const bool xml : {false, true}) {
                d.mode.xmlRules = xml;
                for (const char *name : kNames) {
                    const oracle::AttributeSpan want = oracle::attributeValue(text, name, e.nameEnd, e.closeStart, xml);
                    zqb::Span got{-7, -7};
                    const bool found = zqb::attributeValue(d, name, e, got);
                    ASSERT_EQ(found, want.found) << "name " << name << " in " << text << " from " << e.nameEnd
                                                 << " to " << e.closeStart << " gap " << gap;
                    if (found) {
                        ASSERT_EQ(got.start, want.start) << name << " in " << text;
                        ASSERT_EQ(got.end, want.end) << name << " in " << text;
                    }
                }
            }
        }
    }
}

// The short copy by words against the step-by-step reading: values of every
// length up to three words and a byte, with an '&', a tab or line end, or a
// byte from the file with bit 7 set at each place (or none), the text's gap
// at every place from the value's start to a word behind its end, both
// rules, in attributes and child elements.
TEST_F(ReadValueTest, ShortValuesReadAsTheStepByStepReadingWhereverTheGapIs) {
    const std::string marks[] = {"", "&", "&amp;", "\t", "\n", "\xC3\xBC"};
    for (const bool xml : {false, true})
        for (const bool attribute : {false, true})
            for (std::size_t length = 0; length <= 25; ++length)
                for (const std::string &mark : marks)
                    for (std::size_t at = 0; at + mark.size() <= length; at += mark.empty() ? length + 1 : 3) {
                        std::string value(length, 'a');
                        for (std::size_t i = 0; i < length; ++i) value[i] = char('a' + i % 26);
                        value.replace(at, mark.size(), mark);
                        if (!xml && value.find('\r') != std::string::npos) continue;
                        const std::string element =
                            attribute ? "<e v=\"" + value + "\">t</e>" : "<e><v>" + value + "</v></e>";
                        const std::string text = "<r>" + element + "</r>";
                        const std::string want = plainReading(value, xml, attribute);
                        const std::size_t valueAt = text.find(value, 4);
                        for (std::size_t gap = valueAt; gap <= valueAt + length + 9 && gap <= text.size(); ++gap) {
                            SCOPED_TRACE(std::string(xml ? "xml " : "flat ") + element + " gap " + std::to_string(gap));
                            if (xml) {
                                std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)> doc(zqb_doc_new(0), zqb_doc_free);
                                ASSERT_EQ(zqb_doc_load_text(doc.get(), text.data(), text.size(), "r"), ZQB_OK);
                                zqb::Document &d = doc->document;
                                d.docText.replace(gap, gap, "<");
                                d.docText.replace(gap, gap + 1, "");
                                ASSERT_EQ(zqb_select_first(doc.get(), "e", 1), ZQB_OK);
                                const char *got = nullptr;
                                std::size_t size = 0;
                                ASSERT_EQ(zqb_get(doc.get(), "v", &got, &size), ZQB_OK);
                                ASSERT_EQ(std::string(got, size), want);
                            } else {
                                ASSERT_TRUE(load(text, "r"));
                                zqb::Document &d = zqb::flatDocument();
                                d.docText.replace(gap, gap, "<");
                                d.docText.replace(gap, gap + 1, "");
                                ASSERT_EQ(ZQB_getFrstGroup("e", 1), 1);
                                ASSERT_EQ(read("v"), want);
                                ASSERT_EQ(rawLength(), int32_t(value.size()));
                            }
                        }
                    }
}
