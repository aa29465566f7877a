#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "flat/flat_state.h"
#include "document/host_text.h"
#include "document/mask.h"
#include "frame/document.h"
#include "oracle/host_text_oracle.h"
#include "oracle/mask_oracle.h"
#include "oracle/xml_markup_oracle.h"
#include "support/allocation_failure.h"
#include "support/fixture.h"

using namespace zqbtest;

namespace {

class MaskTest : public LibraryTest {
protected:
    // Puts text in place as a freshly read document (high-byte record
    // included) and masks it.
    static void maskAsLoaded(const std::string &text) {
        zqb::clearState(zqb::flatDocument());
        zqb::Document &s = zqb::flatDocument();
        s.docText.assign(zqb::TextBlock(text));
        std::vector<int32_t> high;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x80) high.push_back(static_cast<int32_t>(i));
        s.highBytes.install(std::move(high), static_cast<int32_t>(text.size()));
        zqb::maskText(zqb::flatDocument());
    }
    // The text with bit 7 cleared.
    static std::string plain() {
        std::string t = st().docText.str();
        for (char &c : t) c = static_cast<char>(c & 0x7F);
        return t;
    }
    // '#' for a byte with bit 7 set, the byte itself otherwise.
    static std::string marks() {
        std::string t = st().docText.str();
        for (char &c : t)
            if (c & 0x80) c = '#';
        return t;
    }
};

struct MaskCase {
    const char *input;
    const char *text;   // after the rewrite of empty tags
    const char *marks;  // '#' where masked
};

TEST_F(MaskTest, MasksCommentsQuotesAndElementText) {
    const MaskCase cases[] = {
        // Two comments back to back, both masked whole.
        {"<r><!--a--><!--b--></r>", "<r><!--a--><!--b--></r>", "<r>################</r>"},
        // A comment without "-->" is not a comment.
        {"<r>\n<!-- open\n<b>x</b>\n</r>\n", "<r>\n<!-- open\n<b>x</b>\n</r>\n", "<r>\n<!-- open\n<b>#</b>#</r>\n"},
        // "-->" as the last three bytes does not close.
        {"<r></r><!--x-->", "<r></r><!--x-->", "<r></r><!--x-->"},
        {"<r></r><!--x-->\n", "<r></r><!--x-->\n", "<r></r>########\n"},
        // Quotes: empty value, value with a blank, single quotes stay plain.
        {"<r a=\"\" b=\"x y\" c='v'></r>", "<r a=\"\" b=\"x y\" c='v'></r>", "<r a=\"\" b=\"###\" c='v'></r>"},
        // Quotes inside a comment take no part in the pairing.
        {"<r><!--\"--><a b=\"1\"></a></r>", "<r><!--\"--><a b=\"1\"></a></r>", "<r>########<a b=\"#\"></a></r>"},
        // A lone quote in element text pairs with the next one, markup and all.
        {"<r>say \"hi</r><s a=\"1\"></s>\n", "<r>say \"hi</r><s a=\"1\"></s>\n", "<r>say \"###########\"1\"></s>\n"},
        // Indented child: text and the line break before the parent's end tag.
        {"<r>\n  <c>t</c>\n</r>\n", "<r>\n  <c>t</c>\n</r>\n", "<r>\n  <c>#</c>#</r>\n"},
        // Mixed content: text before a child stays plain.
        {"<a>t<b/>u</a>\n", "<a>t<b></b>u</a>\n", "<a>t<b></b>#</a>\n"},
        // An end tag in the last four bytes is not looked at.
        {"<a>t<b/>u</a>", "<a>t<b></b>u</a>", "<a>t<b></b>u</a>"},
        // Empty tags with attributes and with a blank before the slash.
        {"<r><a b=\"1\"/><br /></r>", "<r><a b=\"1\"></a><br ></br></r>", "<r><a b=\"#\"></a><br ></br></r>"},
        // An empty-tag end in a comment or in a value is not rewritten.
        {"<r><!--<a/>--><b c=\"/>\"></b></r>", "<r><!--<a/>--><b c=\"/>\"></b></r>",
         "<r>###########<b c=\"##\"></b></r>"},
        // "/>" in element text: the name runs from the nearest '<'.
        {"<a>x/></a>", "<a>x></a>x></a>", "<a>x></a>x></a>"},
        // A "/>" that ends the text has no byte behind it and stays.
        {"<r><a/>", "<r><a/>", "<r><a/>"},
        // Empty names, names of slashes only and names that end in '/' stay
        // as they are; a later tag's name may hold such a "/>".
        {"<a//>x", "<a//>x", "<a//>x"},
        {"<a//>b/>x", "<a//>b></a//>b>x", "<a//>b></a//>b>x"},
        {"<r></>xy</r>\n", "<r></>xy</r>\n", "<r></>##</r>\n"},
        {"<r>< />x</r>\n", "<r>< />x</r>\n", "<r>< />#</r>\n"},
        {"/>x", "/>x", "/>x"},
        {"<//>x", "<//>x", "<//>x"},
        // A CDATA section is masked whole, its markers included: no empty tag
        // inside is rewritten and no quote inside pairs with one outside.
        {"<r><![CDATA[a<br/>b]]></r>", "<r><![CDATA[a<br/>b]]></r>", "<r>###################</r>"},
        {"<html><![CDATA[<p>\"lone</p>]]></html>\n  <b v=\"1\"/>\n",
         "<html><![CDATA[<p>\"lone</p>]]></html>\n  <b v=\"1\"></b>\n",
         "<html>########################</html>\n  <b v=\"#\"></b>\n"},
        // Unlike a comment's, a "]]>" that ends the text closes the section.
        {"<![CDATA[x]]>", "<![CDATA[x]]>", "#############"},
        {"<r><![CDATA[]]></r>", "<r><![CDATA[]]></r>", "<r>############</r>"},
        // Without "]]>" nothing is a section.
        {"<r><![CDATA[x<a/>y</r>\n", "<r><![CDATA[x<a></a>y</r>\n", "<r><![CDATA[x<a></a>#</r>\n"},
        // The first of the two openings wins.
        {"<r><!--<![CDATA[-->x</r>\n", "<r><!--<![CDATA[-->x</r>\n", "<r>#################</r>\n"},
        {"<r><![CDATA[<!--]]><a/>--></r>\n", "<r><![CDATA[<!--]]><a></a>--></r>\n",
         "<r>################<a></a>--></r>\n"},
        // A comment without its close does not stop a later section.
        {"<!--x<![CDATA[<a/>]]><b/>\n", "<!--x<![CDATA[<a/>]]><b></b>\n", "<!--x################<b></b>\n"},
        // Runs of end tags after one '>'.
        {"<a>x</a></b></c>", "<a>x</a></b></c>", "<a>#</a></b></c>"},
    };
    for (const MaskCase &c : cases) {
        SCOPED_TRACE(c.input);
        maskAsLoaded(c.input);
        EXPECT_EQ(plain(), c.text);
        EXPECT_EQ(marks(), c.marks);
    }
}

TEST_F(MaskTest, EmptyTagNameLengthBound) {
    const std::string longest(255, 'n');
    maskAsLoaded("<r><" + longest + "/>x</r>");
    EXPECT_EQ(plain(), "<r><" + longest + "></" + longest + ">x</r>");

    const std::string tooLong(256, 'n');
    maskAsLoaded("<r><" + tooLong + "/>x</r>");
    EXPECT_EQ(plain(), "<r><" + tooLong + "/>x</r>");
}

// The rewrite done where the text stands (its block has the room): a name
// of 255 bytes followed by attributes or blanks before the "/>" gives the
// same text as the rewrite into a new block.
TEST_F(MaskTest, InPlaceRewriteOfTheLongestNameWithWhatFollowsIt) {
    const std::string longest(255, 'n');
    for (const std::string tail : {" a=\"1\"/>", " />", "\t/>", "\n a=\"1\"\t/>"}) {
        const std::string text = "<r>\n<" + longest + tail + "x\n<b/></r>\n";
        const std::string start = tail.substr(0, tail.size() - 2);
        const std::string expected =
            "<r>\n<" + longest + start + "></" + longest + ">x\n<b></b></r>\n";
        for (const bool room : {false, true}) {
            SCOPED_TRACE(tail + (room ? " with room" : " without"));
            zqb::clearState(zqb::flatDocument());
            zqb::DocText &doc = zqb::flatDocument().docText;
            doc.assign(zqb::TextBlock(text, room ? 2 * text.size() : 0));
            const char *before = doc.flat();
            zqb::maskText(zqb::flatDocument());
            EXPECT_EQ(plain(), expected);
            EXPECT_EQ(doc.flat() == before, room) << "rewritten in its own block";
        }
    }
}

TEST_F(MaskTest, NamesEndingInSlashLeaveTheFileAsItCame) {
    // Expanded, such a tag's end tag would end in "/>" again: each load and
    // save would make the file many times longer.
    const std::string file = "<cfg>\n<a" + std::string(250, '/') + ">\n</cfg>\n";
    ASSERT_EQ(file.size(), 267u);
    ASSERT_TRUE(load(file, "cfg"));
    EXPECT_EQ(plain(), file);
    ASSERT_EQ(ZQB_writeFile(""), 1);
    EXPECT_EQ(fileText(readBytes(path("doc.xml"))), file);

    // A megabyte of them loads into the same megabyte; the ordinary tags
    // between them are still rewritten.
    std::string many = "<cfg>\n";
    std::string expanded = many;
    for (int i = 0; i < 8000; ++i) {
        const std::string slashes(2 + i % 255, '/');
        many += "<a" + slashes + ">" + (i % 100 ? "" : "<b/>") + "\n";
        expanded += "<a" + slashes + ">" + (i % 100 ? "" : "<b></b>") + "\n";
    }
    many += "</cfg>\n";
    expanded += "</cfg>\n";
    ASSERT_TRUE(load(many, "cfg"));
    EXPECT_EQ(st().docText.size(), expanded.size());
    EXPECT_TRUE(plain() == expanded);
}

TEST_F(MaskTest, RewriteShiftsLevelTableBehindIt) {
    // As after a new root has been given its content: entries 0 and 1 set.
    zqb::clearState(zqb::flatDocument());
    zqb::Document &s = zqb::flatDocument();
    s.docText.assign(zqb::TextBlock("<r><a/>x</r>\n"));
    s.levelTable[0] = {0, 0, 1, 12, 12};
    s.levelTable[1] = {0, 2, 0, 8, 12};
    s.levelTable[2] = {3, 5, 0, 5, 6};  // fields at k + 1 and at j move
    s.levelsInUse = 3;
    zqb::maskText(zqb::flatDocument());
    EXPECT_EQ(plain(), "<r><a></a>x</r>\n");
    EXPECT_EQ(st().levelTable[0], (zqb::LevelEntry{0, 0, 1, 15, 15}));
    EXPECT_EQ(st().levelTable[1], (zqb::LevelEntry{0, 2, 0, 11, 15}));
    EXPECT_EQ(st().levelTable[2], (zqb::LevelEntry{3, 8, 0, 8, 9}));
}

TEST_F(MaskTest, IncomingHighBytesStayAndTravelWithCopiedNames) {
    const std::string e = "\xC3\xA9";  // é
    maskAsLoaded("<r a=\"" + e + "\"><n" + e + "/>x<!--" + e + "--></r>");
    const std::string expected = "<r a=\"" + e + "\"><n" + e + "></n" + e + ">x<!--" + e + "--></r>";
    // Masking only sets bit 7; the incoming bytes are unchanged.
    std::string raw = st().docText.str();
    std::vector<int32_t> high;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (static_cast<unsigned char>(expected[i]) >= 0x80) high.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(st().highBytes.offsets(), high);
    std::string out(raw.size(), '\0');
    zqb::copyUnmasked(zqb::flatDocument(), 0, static_cast<int32_t>(raw.size()), &out[0]);
    EXPECT_EQ(out, expected);
}

// piece, count times over.
std::string repeated(const std::string &piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Texts built from the pieces that matter to the passes.
std::string generatedText(std::mt19937 &rng) {
    static const char *const pieces[] = {"<",   ">",   "/",    "/>",   "</",  "<!--", "-->", "\"",      " ",
                                         "a",   "b",   "\n",   "\xC3\xA9", "!",  "-",    "=",   "<a>",     "</a>",
                                         "<b ", "/>x", "\t",   "<//",  "//>", "'",    "< ",  "/>/>/>/>", "\x80",
                                         "<![CDATA[", "]]>", "<![CDATA[<a/>\"", "]]", "<![", "//////"};
    const std::size_t count = sizeof(pieces) / sizeof(pieces[0]);
    std::string text;
    const unsigned length = rng() % 60;
    for (unsigned i = 0; i < length; ++i) {
        if (rng() % 40 == 0) {
            text.append(250 + rng() % 10, 'n');  // names about the length bound
            continue;
        }
        text += pieces[rng() % count];
    }
    return text;
}

// Texts at the edges of the rewrite: names about 255 bytes, runs of slashes,
// names that start with '>' or a blank, long runs of "/>".
std::vector<std::string> edgeTexts() {
    const std::string slashes(253, '/');
    std::vector<std::string> texts = {
        "<" + slashes + "/> a/>x",
        "<" + std::string(254, 'n') + "/>/>/> x/>\n",
        "<" + std::string(255, 'n') + " a/>/>x",
        "<r><>/>x</r>\n",
        "<r><>a/>x</r>\n",
        "<a//>/>//>/>x",
        "< a/>/><b/>x",
        "<a" + std::string(254, '/') + ">/>x",
        "<a" + std::string(255, '/') + "b/>x",
        "<" + std::string(250, 'n') + "/>/>/>/>/>/>/>/>x",
    };
    // Long runs of the patterns that once made the passes rescan.
    for (const char *piece : {"/>", "<!--", "</", "-->", "\"", "<![CDATA[", "]]>", "<!--<![CDATA[", "<a//>"}) {
        std::string run = "<config>\n";
        for (int i = 0; i < 300; ++i) run += piece;
        texts.push_back(run + "\n</config>\n");
    }
    return texts;
}

TEST_F(MaskTest, MatchesStepByStepPassesOnGeneratedTexts) {
    std::mt19937 rng(20240611);
    const std::vector<std::string> edges = edgeTexts();
    for (int round = 0; round < 4000; ++round) {
        const std::string text = round < static_cast<int>(edges.size()) ? edges[static_cast<std::size_t>(round)]
                                                                         : generatedText(rng);
        SCOPED_TRACE(text);
        oracle::MaskModel model;
        model.text = text;
        for (char c : text) model.high.push_back(static_cast<unsigned char>(c) >= 0x80);
        // Every other round with a populated table, as after a new root got
        // its content.
        if (round % 2) {
            const uint32_t bound = static_cast<uint32_t>(text.size()) + 1;
            for (int e = 0; e < 4; ++e)
                model.table[e] = {static_cast<int32_t>(rng() % bound), static_cast<int32_t>(rng() % bound), e,
                                  static_cast<int32_t>(rng() % bound), static_cast<int32_t>(rng() % bound)};
        }

        zqb::clearState(zqb::flatDocument());
        zqb::Document &s = zqb::flatDocument();
        // Every other pair of rounds the text has room behind it, as a loaded
        // file has: the tags are then rewritten where the text stands.
        s.docText.assign(zqb::TextBlock(text, round % 4 >= 2 ? text.size() + 256 * text.size() / 2 + 16 : 0));
        std::vector<int32_t> incoming;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (model.high[i]) incoming.push_back(static_cast<int32_t>(i));
        s.highBytes.install(std::move(incoming), static_cast<int32_t>(text.size()));
        for (int e = 0; e < zqb::kLevelCount; ++e) s.levelTable[e] = model.table[e];
        s.levelsInUse = zqb::kLevelCount;

        ASSERT_TRUE(oracle::maskText(model, 1 << 20));
        zqb::maskText(zqb::flatDocument());

        ASSERT_EQ(st().docText.str(), model.text);
        // Every rewrite replaces a "/>" of the text it started from by at
        // most 259 bytes: the text grows at most linearly.
        std::size_t tagEnds = 0;
        for (std::size_t p = text.find("/>"); p != std::string::npos; p = text.find("/>", p + 2)) ++tagEnds;
        ASSERT_LE(st().docText.size(), text.size() + 257 * tagEnds);
        std::vector<int32_t> high;
        for (std::size_t i = 0; i < model.high.size(); ++i)
            if (model.high[i]) high.push_back(static_cast<int32_t>(i));
        ASSERT_EQ(st().highBytes.offsets(), high);
        for (int e = 0; e < zqb::kLevelCount; ++e) ASSERT_EQ(st().levelTable[e], model.table[e]) << "entry " << e;
    }
}

// The rewrite walks its text in chunks of 4096 bytes and words of 64, moves
// the runs between tags in pieces of 4, 8, 16 and 64 bytes and reads names 8
// bytes at a time: tags at every offset about those bounds, runs and names of
// every length about them, a '<' chunks before its "/>", a "/>" across a
// chunk's end, tags and names about the distances its log holds in short,
// names with non-ASCII bytes, in place and copied.
std::vector<std::string> boundTexts() {
    std::vector<std::string> texts;
    for (std::size_t lead = 4030; lead < 4100; ++lead) {
        texts.push_back(std::string(lead, 'x') + "<a/>y<b c=\"1\"/>z/>\n");
        texts.push_back("<r><s " + std::string(lead, 'x') + "/>" + std::string(lead % 7, 'y') + "<t/>");
    }
    texts.push_back("<r><" + std::string(9000, 'n') + "/>x");
    texts.push_back("<r><n" + std::string(9000, ' ') + "/>x<m\xC3\xA9/>");
    texts.push_back("<r><n" + std::string(9000, ' ') + "/>x/>y");
    // A "/>" about 4096 bytes behind the one before, a name about 4096
    // bytes in front of its "/>": the walk in place logs nearer ones in
    // four bytes.
    for (std::size_t k = 4088; k <= 4100; ++k)
        texts.push_back("<r><a/>" + std::string(k, 'x') + "<b/><c" + std::string(k, ' ') + "/>y<d/>");
    // A '<' about 255 bytes behind the '>' of the rewrite before it, a name
    // about 16384 bytes in front of its "/>": the walk in place keeps nearer
    // ones in the bytes of the tags themselves.
    for (std::size_t k = 250; k <= 260; ++k)
        texts.push_back("<r><a/>" + std::string(k, 'x') + "<b/>" + std::string(k % 3, 'y') + "<c d/>");
    for (std::size_t k = 16378; k <= 16388; ++k)
        texts.push_back("<r><a/>x<c" + std::string(k, ' ') + "/>" + std::string(k - 16128, 'y') + "<d/>");
    // Names about 64 bytes long or about 128 bytes in front of their "/>",
    // names about 8192 bytes in front of theirs: the lengths and distances
    // the bytes of a tag hold in short.
    for (std::size_t k = 60; k <= 68; ++k)
        texts.push_back("<r><" + std::string(k, 'n') + "/><" + std::string(k % 5 + 1, 'm') + std::string(k + 62, ' ') +
                        "/>x<" + std::string(k, 'o') + std::string(k, '\t') + "/>");
    for (std::size_t k = 8186; k <= 8196; ++k)
        texts.push_back("<r><a/>x<c" + std::string(k, ' ') + "/><d/><" + std::string(k - 8120, 'e') + "/>");
    // Rewrites in place, some kept apart from the text, then a name that
    // would come from an end tag inserted in front of it: the walk gives up
    // and leaves the text as it found it.
    texts.push_back("<r>" + repeated("<a/>", 300) + "<b/>c/><d/>");
    texts.push_back("<r><a/>" + std::string(300, 'x') + "<b" + std::string(16390, ' ') + "/>c/><d/>");
    texts.push_back("<r><a/>" + std::string(300, 'x') + "<b/>" + std::string(5000, 'x') + "<e/>f/>");
    for (std::size_t run = 0; run <= 70; ++run) {
        std::string text = "<r>";
        for (std::size_t name = 1; name <= 20; ++name)
            text += "<" + std::string(name, 'a' + name % 26) + (name % 2 ? "" : " v=\"1\"") + "/>" +
                    std::string(run, name % 3 ? 'x' : '\xE1');
        for (std::size_t name = 253; name <= 257; ++name) text += "<" + std::string(name, 'n') + "/>" + std::string(run, 't');
        text += "<\xC3\xA9t\xC3\xA9/>\n</r>\n";
        texts.push_back(text);
    }
    return texts;
}

TEST_F(MaskTest, RewritesAboutTheWalksBoundsMatchTheStepByStepPasses) {
    const std::vector<std::string> texts = boundTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string &text = texts[i];
        SCOPED_TRACE(i);
        oracle::MaskModel model;
        model.text = text;
        for (char c : text) model.high.push_back(static_cast<unsigned char>(c) >= 0x80);
        ASSERT_TRUE(oracle::maskText(model, 1 << 26));
        // No room, a byte less than the rewrite needs (it starts in place and
        // gives up), just the room it needs, and more.
        const std::size_t grown = model.text.size();
        for (const std::size_t capacity : {std::size_t(0), grown - 1, grown, 2 * grown}) {
            const bool room = capacity >= grown;
            SCOPED_TRACE(capacity);
            zqb::clearState(zqb::flatDocument());
            zqb::Document &s = zqb::flatDocument();
            s.docText.assign(zqb::TextBlock(text, capacity));
            std::vector<int32_t> incoming;
            for (std::size_t k = 0; k < text.size(); ++k)
                if (static_cast<unsigned char>(text[k]) >= 0x80) incoming.push_back(static_cast<int32_t>(k));
            s.highBytes.install(std::move(incoming), static_cast<int32_t>(text.size()));
            zqb::maskText(zqb::flatDocument());
            ASSERT_EQ(st().docText.str(), model.text) << (room ? "in place" : "copied");
            std::vector<int32_t> high;
            for (std::size_t k = 0; k < model.high.size(); ++k)
                if (model.high[k]) high.push_back(static_cast<int32_t>(k));
            ASSERT_EQ(st().highBytes.offsets(), high) << (room ? "in place" : "copied");
        }
    }
}

// Texts for a document that keeps its empty tags: tags whose "/>" or "//>"
// stands at every offset about a 64-byte word and at the very end of the
// text, names of every length about the 4-, 8-, 16- and 64-byte pieces the
// rewrite and the write-back move and read, a "/>" in a value and next to
// masked bytes.
std::vector<std::string> keptTagTexts() {
    std::vector<std::string> texts;
    for (std::size_t lead = 0; lead <= 130; ++lead) {
        texts.push_back("<r>" + std::string(lead, 'x') + "<a/>" + std::string(lead % 9, 'y') + "<b//>z<c d=\"/>\"/>");
        texts.push_back(std::string(lead, lead % 2 ? ' ' : '\n') + "<e" + std::string(lead % 70, '\xE1') + "/>");
        texts.push_back("<r><" + std::string(lead % 70 + 1, 'n') + " " + std::string(lead, '\t') + "//>");
    }
    for (std::size_t name = 1; name <= 70; ++name) {
        std::string text = "<r>";
        for (std::size_t run = 0; run <= 17; ++run)
            text += "<" + std::string(name, 'a' + run) + (run % 2 ? "/>" : " v='x'/>") + std::string(run, 'w');
        texts.push_back(text + "<!--<q/>--><s/>");
    }
    return texts;
}

// A document that keeps its empty tags rewrites them as the step-by-step
// rewrite does, a "/>" at the text's end included, records each one's '<'
// and '>', and writes every one back as it was: by the flat passes and by
// XML's rules, in place and copied.
TEST_F(MaskTest, KeptEmptyTagsMatchTheStepByStepRewriteAndComeBackAsWritten) {
    std::vector<std::string> texts = edgeTexts();
    for (const std::vector<std::string> &more : {boundTexts(), keptTagTexts()})
        texts.insert(texts.end(), more.begin(), more.end());
    std::mt19937 rng(20261226);
    for (int round = 0; round < 3000; ++round) texts.push_back(generatedText(rng));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string &text = texts[i];
        SCOPED_TRACE(text.size() < 300 ? text : text.substr(0, 300));
        for (const bool xmlRules : {false, true}) {
            oracle::MaskModel model;
            model.text = text;
            for (char c : text) model.high.push_back(static_cast<unsigned char>(c) >= 0x80);
            std::vector<int32_t> kept;
            if (xmlRules) {
                oracle::maskXmlMarkup(model.text);
                ASSERT_TRUE(oracle::expandEmptyTags(model, 1 << 26, 0, &kept));
            } else {
                oracle::maskComments(model);
                oracle::maskQuotedText(model);
                ASSERT_TRUE(oracle::expandEmptyTags(model, 1 << 26, 0, &kept));
                oracle::maskElementText(model);
            }
            std::vector<int32_t> high;
            for (std::size_t k = 0; k < model.high.size(); ++k)
                if (model.high[k]) high.push_back(static_cast<int32_t>(k));
            for (const bool room : {false, true}) {
                SCOPED_TRACE(std::string(xmlRules ? "by XML's rules" : "by the flat passes") +
                             (room ? ", in place" : ", copied"));
                zqb::Document d;
                d.mode.xmlRules = xmlRules;
                d.docText.assign(zqb::TextBlock(text, room ? 2 * text.size() : 0));
                std::vector<int32_t> incoming;
                for (std::size_t k = 0; k < text.size(); ++k)
                    if (static_cast<unsigned char>(text[k]) >= 0x80) incoming.push_back(static_cast<int32_t>(k));
                d.highBytes.install(std::move(incoming), static_cast<int32_t>(text.size()));
                zqb::maskText(d);
                ASSERT_EQ(d.docText.str(), model.text);
                ASSERT_EQ(d.highBytes.offsets(), high);
                ASSERT_EQ(d.emptyTags.offsets(), kept);
                std::string host;
                zqb::writeHostText(d, [&](const char *bytes, std::size_t size) { host.append(bytes, size); });
                ASSERT_EQ(host, text);
            }
        }
    }
}

// Texts for the write-back of kept empty tags: runs of every length about
// the 8-, 16-, 32-, 64- and 128-byte pieces it moves between two tags (plain
// bytes, blanks, CR LF line ends, quoted values, comments, incoming bit-7
// bytes), names of 1 to 256 bytes, a tag at the very end; and tags whose '>'
// or end tag stands at every offset about the end of the 256 KB chunk the
// write-back takes at a time.
std::vector<std::string> writeBackTexts() {
    static const std::size_t names[] = {1,  2,  3,  7,  8,   9,   15,  16,  17,  31, 32,
                                        33, 63, 64, 65, 127, 128, 129, 254, 255, 256};
    static const char *const fillers[] = {"x", " ", "\r\n", "\"q\"", "<!--c-->", "\xC3\xA9", "\n\t"};
    std::vector<std::string> texts;
    for (std::size_t run = 0; run <= 140; ++run) {
        std::string text = "<r>";
        std::size_t k = 0;
        for (const std::size_t name : names)
            for (const char *attribute : {"", " v=\"1\"", "\r\n"}) {
                std::string filler;
                while (filler.size() < run) filler += fillers[k % 7];
                filler.resize(run);
                text += "<" + std::string(name, static_cast<char>('a' + k % 26)) + attribute + "/>" + filler;
                ++k;
            }
        texts.push_back(text + "<z/>");
    }
    constexpr std::size_t kChunk = 256 * 1024;
    for (const std::size_t name : {1, 7, 255})
        for (int delta = -static_cast<int>(name) - 8; delta <= 8; ++delta) {
            if (delta < -10 && delta > -static_cast<int>(name) + 2) continue;
            // The tag's '>' (its "/>" at first) at kChunk + delta.
            const std::size_t lead = static_cast<std::size_t>(static_cast<int>(kChunk) + delta) - 1 - name;
            std::string text = "<r>" + std::string(lead - 3, 'x') + "<" + std::string(name, 'n') + "/>";
            for (std::size_t i = 0; i < 40; ++i) text += "<" + std::string(1 + i % 9, 'm') + "/>" + std::string(i, ' ');
            texts.push_back(text + "</r>");
        }
    return texts;
}

// The write-back of kept empty tags equals its plain form, on the texts as
// loaded and after splices about the tags: bytes cut from and put into the
// end tags, names and the runs between them, so that some tags still stand
// and others do not, on either side of the text's gap.
TEST_F(MaskTest, KeptEmptyTagsWriteBackAsThePlainFormDoes) {
    std::vector<std::string> texts = writeBackTexts();
    for (const std::string &more : keptTagTexts()) texts.push_back(more);
    static const char *const pieces[] = {"></", ">", "<", "/>", " ", "x", "a", "m", "\xE1", "</a>", "\n", "n"};
    std::mt19937 rng(20261227);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string &text = texts[i];
        SCOPED_TRACE(text.size() < 300 ? text : text.substr(0, 300));
        for (const bool xmlRules : {false, true}) {
            SCOPED_TRACE(xmlRules ? "by XML's rules" : "by the flat passes");
            zqb::Document d;
            d.mode.xmlRules = xmlRules;
            d.docText.assign(zqb::TextBlock(text, 2 * text.size()));
            d.highBytes.install(zqb::highByteOffsets(text), static_cast<int32_t>(text.size()));
            zqb::maskText(d);
            const auto host = [&d] {
                std::string out;
                zqb::writeHostText(d, [&](const char *bytes, std::size_t size) { out.append(bytes, size); });
                return out;
            };
            ASSERT_FALSE(d.emptyTags.empty());
            ASSERT_EQ(host(), text);
            // The long texts, there for the chunk's end, take fewer edits.
            const int edits = text.size() > 100000 ? 2 : 12;
            for (int edit = 0; edit < edits; ++edit) {
                const std::vector<int32_t> kept = d.emptyTags.offsets();
                const int32_t length = static_cast<int32_t>(d.docText.size());
                int32_t cut = static_cast<int32_t>(rng() % (length + 1));
                if (!kept.empty() && rng() % 4) cut = kept[rng() % kept.size()] + static_cast<int32_t>(rng() % 12) - 5;
                cut = std::max(0, std::min(cut, length));
                const int32_t cutEnd = std::min(length, cut + static_cast<int32_t>(rng() % 5));
                std::string bytes;
                for (unsigned n = rng() % 4; n > 0; --n) bytes += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
                const std::vector<int32_t> high = zqb::highByteOffsets(bytes);
                zqb::spliceText(d, cut, cutEnd, bytes, &high);
                ASSERT_EQ(host(), oracle::hostText(d.docText.str(), d.highBytes.offsets(), d.emptyTags.offsets()))
                    << "after edit " << edit;
            }
        }
    }
}

// An edit can leave a kept tag's '>' inside the end tag of the tag in front
// of it, which is written back: the second has no end tag left to take out
// and stays as it stands.
TEST_F(MaskTest, AKeptTagInsideTheEndTagWrittenBackInFrontOfItStays) {
    const std::string text = "<a></a></a>";
    zqb::Document d;
    d.docText.assign(zqb::TextBlock(text));
    d.highBytes.install({}, static_cast<int32_t>(text.size()));
    d.emptyTags.install({0, 2, 4, 6}, static_cast<int32_t>(text.size()));
    d.editedFrom = 0;
    d.editedTo = static_cast<int32_t>(text.size());
    std::string host;
    zqb::writeHostText(d, [&](const char *bytes, std::size_t size) { host.append(bytes, size); });
    EXPECT_EQ(host, "<a/></a>");
    EXPECT_EQ(oracle::hostText(text, {}, {0, 2, 4, 6}), "<a/></a>");
}

// The rewrite in place keeps what it found in the text's own bytes until it
// writes the new text: an allocation that fails before then (the list of
// long distances, the records it builds) leaves the text as the masking in
// front of the rewrite left it, with every '<', '/' and '>' back, for flat
// documents and those that keep their empty tags.
TEST_F(MaskTest, AFailedAllocationInTheRewriteInPlaceLeavesTheTextAsItWas) {
    const std::string text = "<r>\xC3\xA9<a/>" + std::string(300, 'x') + "<b c=\"1\"/><d" + std::string(9000, ' ') +
                             "/>\xE1<e/><f/>" + std::string(256, 'y') + "<g/>z";
    oracle::MaskModel model;
    model.text = text;
    model.high.assign(text.size(), false);
    oracle::maskComments(model);
    oracle::maskQuotedText(model);
    for (const bool keepTags : {false, true}) {
        SCOPED_TRACE(keepTags ? "tags kept" : "flat");
        const auto load = [&](zqb::Document &d) {
            d.mode.expandEmptyTags = !keepTags;
            d.docText.assign(zqb::TextBlock(text, 2 * text.size()));
            std::vector<int32_t> high;
            for (std::size_t i = 0; i < text.size(); ++i)
                if (static_cast<unsigned char>(text[i]) >= 0x80) high.push_back(static_cast<int32_t>(i));
            d.highBytes.install(std::move(high), static_cast<int32_t>(text.size()));
        };
        zqb::Document counted;
        load(counted);
        zqbtest::armAllocations(0);
        zqb::maskText(counted);
        const long allocations = zqbtest::disarmAllocations();
        ASSERT_GE(allocations, 3);
        ASSERT_GT(counted.docText.size(), text.size());
        for (long failAt = 1; failAt <= allocations; ++failAt) {
            zqb::Document d;
            load(d);
            zqbtest::armAllocations(failAt);
            bool threw = false;
            try {
                zqb::maskText(d);
            } catch (const std::bad_alloc &) {
                threw = true;
            }
            zqbtest::disarmAllocations();
            ASSERT_TRUE(threw) << "allocation " << failAt;
            ASSERT_EQ(d.docText.str(), model.text) << "allocation " << failAt;
        }
    }
}

// The walk by XML's rules leaves the text as the walk byte by byte does.
bool walkMatchesOracle(const std::string &text) {
    std::string want = text;
    oracle::maskXmlMarkup(want);
    std::string got = text;
    zqb::maskXmlMarkup(&got[0], got.size());
    return got == want;
}

// The markup walk by XML's rules, which takes the stops from bits the vector
// kernel sets a chunk at a time, equals the walk one byte at a time: on the
// generated texts, on texts of the markup pieces of XML's rules, and with
// the constructs across the chunks' and the words' bounds.
TEST_F(MaskTest, XmlRulesWalkEqualsTheWalkByteByByte) {
    static const char *const pieces[] = {
        "<",  ">",    "\"",  "'",     " ",  "a",     "<a ",  "</a>", "<a>",   "=\"x\"", "='y'", "<!--", "-->", "<?",
        "?>", "<!",   "[",   "]",     "<![CDATA[", "]]>", "<!DOCTYPE r [", "<!ENTITY e 'v'>", "<:", "<_", "<1",
        "\xBC", "\xC3\xA9", "/>", "<b x='\"' y=\"'\">", "&amp;", "\n"};
    const std::size_t count = sizeof(pieces) / sizeof(pieces[0]);
    std::mt19937 rng(20251227);
    for (int round = 0; round < 6000; ++round) {
        std::string text;
        if (round % 3 == 0) {
            text = generatedText(rng);
        } else {
            const unsigned length = rng() % 80;
            for (unsigned i = 0; i < length; ++i) text += pieces[rng() % count];
        }
        // Fillers put the pieces on both sides of a word's and a chunk's end.
        if (round % 5 == 0) text.insert(rng() % (text.size() + 1), std::string(rng() % 4200, 'x'));
        if (round % 5 == 1) text.insert(rng() % (text.size() + 1), std::string(rng() % 70, ' '));
        SCOPED_TRACE(text.size() < 400 ? text : text.substr(0, 400));
        std::string want = text;
        oracle::maskXmlMarkup(want);
        std::string got = text;
        zqb::maskXmlMarkup(&got[0], got.size());
        ASSERT_EQ(got, want);
    }
}

// The walk takes a tag's values a word of 64 bytes at a time, by the parity
// of one kind of quote, and a value at a time where a word holds both kinds:
// tags with values of every length about a word, of each kind and of both,
// with '>', '<' and the other quote inside, at every offset about a word's
// and a chunk's end, and cut off at every byte at the end of the text.
TEST_F(MaskTest, XmlRulesWalkOverValuesAboutTheWordsBounds) {
    const std::string values[] = {"\"\"", "''", "\"a\"", "'a'", "\"a>b\"", "'a>b'", "\"'\"", "'\"'", "\"<a>\"",
                                  "'x\"y'z'", "\"" + std::string(63, 'v') + "\"", "'" + std::string(64, '>') + "'",
                                  "\"" + std::string(130, '\'') + "\""};
    std::vector<std::string> tags;
    for (const std::string &a : values)
        for (const std::string &b : {std::string(values[0]), std::string(values[3]), std::string(values[9]),
                                     std::string(values[10])})
            tags.push_back("<t a=" + a + " b=" + b + ">x>y</t>");
    tags.push_back("<t a=\"1\"b='2'c=\"3\" d='4'/>");
    tags.push_back("<t " + std::string(70, ' ') + "a='1'>");
    for (const std::string &tag : tags) {
        for (std::size_t lead : {std::size_t(0), std::size_t(1)}) {
            for (std::size_t offset = 0; offset < 70; ++offset) {
                for (const std::size_t bound : {std::size_t(64), std::size_t(4096)}) {
                    if (bound == 4096 && lead) continue;
                    const std::string text = std::string(bound - 64 + offset, lead ? '>' : 'x') + tag + "<u c='5'>\"</u>";
                    ASSERT_TRUE(walkMatchesOracle(text)) << tag << " at " << bound - 64 + offset;
                }
            }
            // Cut off at every byte: unclosed values and tags at the end.
            const std::string text = std::string(60, 'x') + tag + tag;
            for (std::size_t cut = 60; cut <= text.size(); ++cut)
                ASSERT_TRUE(walkMatchesOracle(text.substr(lead, cut - lead))) << tag << " cut at " << cut;
        }
    }
}

// The constructs the walk hands to its searches, and the '<' it takes by
// the byte behind it, at every offset about a word's and a chunk's end, and
// cut off at every byte (so each stands unclosed at the end of the text too).
TEST_F(MaskTest, XmlRulesWalkOverConstructsAboutTheBounds) {
    const std::string constructs[] = {"<!-- a -->", "<!---->", "<!-->", "<![CDATA[ <a> ]]>", "<![CDATA[]]>",
                                      "<?pi x?>", "<?" "?>", "<!DOCTYPE r [ <!ENTITY e 'v>'> <!-- ] --> <?p ]?> ]>",
                                      "<!DOCTYPE r>", "<!x>", "<1>", "< a>", "<a\xC3\xA9 b='<'>", "<_a:b>", "<:c/>",
                                      "</a >", "<A>", "<[>", "<{>", "<@>", "<`>", "<\x7F>",
                                      // Closes found by their '>': false ones and quotes in front of it,
                                      // and ones longer than a chunk's words.
                                      "<!-- a>b -> c->--->", "<![CDATA[ ]> ]]]> ]]>", "<?p a>b? ?>?>",
                                      "<!-- \"'< -->", "<!--" + repeated("->", 350) + "-->",
                                      "<![CDATA[" + repeated("]>", 350) + "]]>", "<?p" + repeated(" >", 350) + "?>"};
    for (const std::string &construct : constructs) {
        for (std::size_t offset = 0; offset < 70; ++offset) {
            for (const std::size_t bound : {std::size_t(64), std::size_t(4096)}) {
                const std::string text = std::string(bound - 64 + offset, 'x') + construct + "<u a='1'>t>\"</u>";
                ASSERT_TRUE(walkMatchesOracle(text)) << construct << " at " << bound - 64 + offset;
            }
        }
        const std::string text = std::string(60, 'x') + construct + "t" + construct;
        for (std::size_t cut = 60; cut <= text.size(); ++cut)
            ASSERT_TRUE(walkMatchesOracle(text.substr(0, cut))) << construct << " cut at " << cut;
    }
}

}  // namespace
