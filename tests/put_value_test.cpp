/*
 * Checks how the flat calls write a value into the loaded text: the name is looked up in the
 * current element as an attribute or a child's text, and the value is encoded and spliced in
 * there. The editing tests load or make a document, make a call, then compare the element's text,
 * the path entries and the last message. They share the library's one flat state, so the
 * selection, value span and message left by one call are what the next one meets, and the order of
 * calls matters. Refused calls are compared with a snapshot or with the text, to show what they
 * leave behind.
 */
#include <cstring>
#include <string>

#include "flat/flat_state.h"
#include "edit_fixture.h"
#include "editing/edit.h"
#include "frame/xml_chars.h"

using namespace zqbtest;

namespace {

class PutValueTest : public EditTest {
protected:
    // Loads <R> holding body and selects its first group called name.
    void selectIn(const std::string &body, const char *name) {
        // ASSERT needs a void function and leaves only this helper when it fails; the calling test
        // runs on with whatever is selected.
        ASSERT_TRUE(loadWithProlog("<R>" + body + "</R>", "R"));
        // Level 1 is the root's level, so the group found becomes entry 2 of the path. That is why
        // the tests look at element(2) after this.
        ASSERT_EQ(ZQB_getFrstGroup(name, 1), 1) << lastError();
    }

    static std::string read(const char *name) {
        // 255 bytes of value and the terminating zero. The preset text is what a comparison shows
        // when the call fails and leaves the buffer alone.
        char value[256] = "<not read>";
        EXPECT_EQ(ZQB_getAttribute(name, value), 1) << name << ": " << lastError();
        return value;
    }

    // True when every byte of the last value span is masked.
    static bool valueMasked(int32_t length) {
        // Counts bytes as stored, so length is that of the encoded value, entities included, and
        // the span must still be that of the write under test.
        for (int32_t i = 0; i < length; ++i)
            if ((static_cast<unsigned char>(st().docText[size_t(st().valueStart + i)]) & 0x80) == 0) return false;
        return true;
    }
};

}  // namespace

TEST_F(PutValueTest, EncodeEntitiesWritesEveryCharacterOnce) {
    std::string out;
    EXPECT_TRUE(zqb::encodeEntities("a<b>&\"'", zqb::kMaxFlatValue, out));
    EXPECT_EQ(out, "a&lt;b&gt;&amp;&quot;&apos;");
    // An entity in the input is not recognised: its '&' is encoded like any other, so the value
    // reads back as the same five characters.
    EXPECT_TRUE(zqb::encodeEntities("&amp;<<", zqb::kMaxFlatValue, out));
    EXPECT_EQ(out, "&amp;amp;&lt;&lt;");
    EXPECT_TRUE(zqb::encodeEntities("", zqb::kMaxFlatValue, out));
    EXPECT_EQ(out, "");
    // The flat bound is 255 encoded bytes; the new interface's is the caller's.
    EXPECT_TRUE(zqb::encodeEntities(std::string(255, 'v'), zqb::kMaxFlatValue, out));
    EXPECT_EQ(out.size(), 255u);
    EXPECT_FALSE(zqb::encodeEntities(std::string(256, 'v'), zqb::kMaxFlatValue, out));
    // The bound applies to the encoded size: 42 quotes of six bytes each make 252 and fit, 43 make
    // 258 and do not.
    EXPECT_TRUE(zqb::encodeEntities(std::string(42, '"'), zqb::kMaxFlatValue, out));
    EXPECT_EQ(out.size(), 252u);
    EXPECT_FALSE(zqb::encodeEntities(std::string(43, '"'), zqb::kMaxFlatValue, out));
    EXPECT_TRUE(zqb::encodeEntities(std::string(100000, '"'), SIZE_MAX, out));
    EXPECT_EQ(out.size(), 600000u);
}

// The one-pass test of a value that is its own encoding, against its
// definition: both text spellings leave it as it is, it may be written, and
// it is XML text. Every byte value, at the start, inside and at the end of
// values of 1 to 300 bytes.
TEST_F(PutValueTest, PlainTextValueIsTheValueThatEncodesToItself) {
    // SIZE_MAX takes the length bound out of the comparison, so values of 256 and 300 bytes are
    // judged by their characters alone.
    const auto reference = [](const std::string &v) {
        std::string flat, text;
        return zqb::encodeEntities(v, SIZE_MAX, flat, zqb::ValueSpelling::flat) && flat == v &&
               zqb::encodeEntities(v, SIZE_MAX, text, zqb::ValueSpelling::text) && text == v && zqb::valueWritable(v) &&
               zqb::firstNonXmlChar(v) == std::string::npos;
    };
    EXPECT_TRUE(zqb::plainTextValue(""));
    // The lengths sit on both sides of 16 and of 255. At length 1 the three positions below are
    // all 0, which only repeats the check.
    for (const size_t length : {1, 2, 15, 16, 17, 255, 256, 300}) {
        for (int b = 0; b < 256; ++b) {
            for (const size_t at : {size_t(0), length / 2, length - 1}) {
                std::string v(length, 'a');
                v[at] = char(b);
                ASSERT_EQ(zqb::plainTextValue(v), reference(v)) << "byte " << b << " at " << at << " of " << length;
            }
        }
    }
}

TEST_F(PutValueTest, QuotedAttributeValueIsReplacedBetweenItsQuotes) {
    selectIn("<item id=\"\" x=\"1\"></item>", "item");
    ASSERT_EQ(ZQB_putAttribute("id", "7"), 1);
    EXPECT_EQ(element(2), "<item id=\"7\" x=\"1\"></item>");
    ASSERT_EQ(ZQB_putAttribute("id", "say \"hi\" & <go>"), 1);
    EXPECT_EQ(element(2), "<item id=\"say &quot;hi&quot; &amp; &lt;go&gt;\" x=\"1\"></item>");
    // The encoded value has 35 bytes: 15 characters typed, with two quotes growing by 5 each, the
    // ampersand by 4 and the two angle brackets by 3 each.
    EXPECT_TRUE(valueMasked(35));
    EXPECT_EQ(read("id"), "say \"hi\" & <go>");
    EXPECT_EQ(read("x"), "1");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(PutValueTest, ChildTextIsSplicedOrWrittenInPlace) {
    selectIn("<item><owner>Joe</owner><next></next></item>", "item");
    // Offsets taken before the first write; the end tags of the item and the root both lie behind
    // the text that changes, so both must move with it.
    const int32_t itemClose = entry(2).closeStart;
    const int32_t rootClose = entry(1).closeStart;
    const int32_t length = int32_t(st().docText.size());

    ASSERT_EQ(ZQB_putGroup("owner", "Ann & Bob"), 1);
    EXPECT_EQ(element(2), "<item><owner>Ann &amp; Bob</owner><next></next></item>");
    // "Joe" takes 3 bytes and "Ann &amp; Bob" takes 13, so everything behind it moves by 10.
    EXPECT_EQ(entry(2).closeStart, itemClose + 10);
    EXPECT_EQ(entry(1).closeStart, rootClose + 10);
    EXPECT_EQ(entry(0).closeEnd, int32_t(st().docText.size()) - 1);
    EXPECT_EQ(read("owner"), "Ann & Bob");

    // A value of the old length is written in place: nothing moves.
    ASSERT_EQ(ZQB_putGroup("owner", "Sam"), 1);
    EXPECT_EQ(int32_t(st().docText.size()), length);
    // This is the write of equal length, three bytes over three; the one before it shrank the text
    // from 13 bytes back to 3.
    ASSERT_EQ(ZQB_putGroup("owner", "Tim"), 1);
    EXPECT_EQ(int32_t(st().docText.size()), length);
    EXPECT_EQ(entry(2).closeStart, itemClose);
    EXPECT_TRUE(valueMasked(3));
    EXPECT_EQ(read("owner"), "Tim");

    // An empty value keeps both tags, and the write after it must find the empty span between
    // them.
    ASSERT_EQ(ZQB_putGroup("owner", ""), 1);
    EXPECT_EQ(element(2), "<item><owner></owner><next></next></item>");
    ASSERT_EQ(ZQB_putGroup("owner", "<<"), 1);
    EXPECT_EQ(element(2), "<item><owner>&lt;&lt;</owner><next></next></item>");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(PutValueTest, OnlyTheTextBehindTheLastMarkupIsReplaced) {
    selectIn("<item><owner><first>J</first>oe</owner></item>", "item");
    // The item has no such attribute, so the name falls through to the child element. Its value
    // begins behind </first>, which means "oe" goes and "J" stays.
    ASSERT_EQ(ZQB_putAttribute("owner", "X"), 1);
    EXPECT_EQ(element(2), "<item><owner><first>J</first>X</owner></item>");
}

TEST_F(PutValueTest, KindOnlyChangesTheMessages) {
    selectIn("<item v=\"1\"><w>2</w></item>", "item");
    // Each call is used on the other kind of value: v is an attribute and w a child element. Both
    // writes work, so the lookup does not depend on which call is made.
    ASSERT_EQ(ZQB_putGroup("v", "3"), 1);
    ASSERT_EQ(ZQB_putAttribute("w", "4"), 1);
    EXPECT_EQ(element(2), "<item v=\"3\"><w>4</w></item>");
    EXPECT_EQ(ZQB_putGroup("v", "a\nb"), 0);
    EXPECT_EQ(lastError(), "Grp v value a\nb chars not all printable");
    EXPECT_EQ(ZQB_putAttribute("v", "a\nb"), 0);
    EXPECT_EQ(lastError(), "Att v value a\nb chars not all printable");
}

TEST_F(PutValueTest, RefusedValuesChangeNothing) {
    selectIn("<item id=\"1\"></item>", "item");
    struct Case {
        std::string value;
        std::string message;
    };
    // 43 quotes are short as typed but 258 bytes once encoded, so they fail on size like the 256
    // letters. The other three fail on a character: a line feed, a control byte and bytes above
    // 127.
    const Case cases[] = {
        {std::string(256, 'v'), "Supplied train too big"},
        {std::string(43, '"'), "Supplied train too big"},
        {"a\nb", "Att id value a\nb chars not all printable"},
        {"x\x1f", "Att id value x\x1f chars not all printable"},
        {"caf\xc3\xa9", "Att id value caf\xc3\xa9 chars not all printable"},
    };
    // Lookups that succeed before the value is refused set the span to id's.
    EXPECT_EQ(read("id"), "1");
    const Snapshot before = Snapshot::take();
    for (const Case &c : cases) {
        EXPECT_EQ(ZQB_putAttribute("id", c.value.c_str()), 0);
        EXPECT_EQ(lastError(), c.message);
        EXPECT_TRUE(Snapshot::take() == before);
    }
    EXPECT_EQ(ZQB_putAttribute("none", "1"), 0);
    EXPECT_EQ(lastError(), "Can't find attribute none");
    EXPECT_TRUE(Snapshot::take() == before);

    // The largest values accepted, 255 letters and 42 quotes, and a tab, which passes although the
    // other control bytes tried above are refused.
    for (const std::string &value : {std::string(255, 'v'), std::string(42, '"'), std::string("a\tb")}) {
        EXPECT_EQ(ZQB_putAttribute("id", value.c_str()), 1);
        EXPECT_EQ(read("id"), value);
    }
    // A null value is written as an empty one and is no error.
    EXPECT_EQ(ZQB_putAttribute("id", nullptr), 1);
    EXPECT_EQ(element(2), "<item id=\"\"></item>");
}

TEST_F(PutValueTest, UnquotedValuesGetDoubleQuotes) {
    struct Case {
        const char *start;  // the start tag as loaded
        const char *value;
        const char *written;
    };
    const Case cases[] = {
        {"<item id=abc x=8>", "9", "<item id=\"9\" x=8>"},        // same length with its quotes
        {"<item id=7 x=8>", "123", "<item id=\"123\" x=8>"},      // longer
        {"<item id=abcdef x=8>", "1", "<item id=\"1\" x=8>"},     // shorter
        {"<item id='7' x=8>", "8", "<item id=\"8\" x=8>"},        // single quotes read as unquoted
        {"<item x=8 id=7>", "5", "<item x=8 id=\"5\">"},          // ended by the tag's '>'
        {"<item x=8 id = 7>", "a b", "<item x=8 id = \"a b\">"},  // blanks around '='
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        // Starts each case without the document, path or span of the one before.
        zqb::resetFlatState();
        selectIn(std::string(c.start) + "</item>", "item");
        const int32_t length = int32_t(st().docText.size());
        ASSERT_EQ(ZQB_putAttribute("id", c.value), 1);
        EXPECT_EQ(element(2), std::string(c.written) + "</item>");
        // The text must grow by just the difference of the two tags: for 7 to "123" the tag goes
        // from 15 to 19 bytes, so by 4. For abc to "9" the quotes make up the difference and it is
        // 0.
        EXPECT_EQ(int32_t(st().docText.size()) - length, int32_t(std::strlen(c.written)) - int32_t(std::strlen(c.start)));
        EXPECT_EQ(read("id"), c.value);
        EXPECT_EQ(read("x"), "8");
        // The next write lands on the quoted value.
        ASSERT_EQ(ZQB_putAttribute("id", "again"), 1);
        EXPECT_EQ(read("id"), "again");
        EXPECT_EQ(read("x"), "8");
        EXPECT_TRUE(pathNamesItsTags());
    }
}

TEST_F(PutValueTest, NewGroupPutValueNestsAndPokeAddsSiblings) {
    ASSERT_TRUE(madeNow("R"));
    ASSERT_EQ(ZQB_pokeNewGrpPutVal("a", "1"), 1);
    ASSERT_EQ(ZQB_pokeNewGrpPutVal("b", "2"), 1);
    EXPECT_EQ(stream(), "<R>\n  <a>1</a>\n  <b>2</b>\n</R>");
    // The poke call steps back to the parent after writing, so the root is current again and b
    // becomes a sibling of a.
    EXPECT_EQ(zqb::currentLevel(zqb::flatDocument()), 1);
    EXPECT_EQ(st().depth, 1);
    EXPECT_EQ(entry(1).childOrdinal, 0);
    // Both calls returned 1, yet a message is left behind. The return value tells success, not the
    // last message.
    EXPECT_EQ(lastError(), "Can't find any more groups b");

    ZQB_reset();
    ASSERT_TRUE(madeNow("R"));
    ASSERT_EQ(ZQB_newGrpPutVal("a", "1"), 1);
    ASSERT_EQ(ZQB_newGrpPutVal("b", "2"), 1);
    // The new group stays current, so b goes into a, and it is placed ahead of the text already
    // there.
    EXPECT_EQ(stream(), "<R>\n  <a>\n    <b>2</b>1</a>\n</R>");
    EXPECT_EQ(zqb::currentLevel(zqb::flatDocument()), 3);
    EXPECT_EQ(st().depth, 3);
    EXPECT_EQ(element(3), "<b>2</b>");
    EXPECT_EQ(entry(2).childOrdinal, 1);
    EXPECT_EQ(lastError(), "Can't find any more groups b");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(PutValueTest, NewGroupPutValueCountsTheOrdinalAcrossDescendants) {
    selectIn("<list><x><item>1</item></x><item>2</item></list>", "list");
    ASSERT_EQ(ZQB_newGrpPutVal("item", "3"), 1);
    // The item inside x counts as the first and the direct child as the second, so the new one is
    // the third.
    EXPECT_EQ(entry(2).childOrdinal, 3);
    EXPECT_EQ(element(3), "<item>3</item>");
    ASSERT_EQ(ZQB_deProfundis(), 1);
    // Stepping back to the list drops the count, so the next match is the first item again, the
    // one inside x.
    ASSERT_EQ(ZQB_getNextGroup("item", 2), 1);
    EXPECT_EQ(element(3), "<item>1</item>");
}

TEST_F(PutValueTest, CombinedGroupCallsDoNotUndoTheirGroup) {
    selectIn("<list><item>1</item></list>", "list");
    EXPECT_EQ(ZQB_pokeNewGrpPutVal("item", "a\nb"), 0);
    EXPECT_EQ(lastError(), "Grp item value a\nb chars not all printable");
    // Not stepped back: the new group is current with the ordinal of its match.
    EXPECT_EQ(element(3), "<item></item>");
    EXPECT_EQ(entry(2).childOrdinal, 2);
    // Made under the item left current by the refused call, which is why sub is found at level 4.
    EXPECT_EQ(ZQB_newGrpPutVal("sub", std::string(300, 'v').c_str()), 0);
    EXPECT_EQ(lastError(), "Supplied train too big");
    EXPECT_EQ(element(4), "<sub></sub>");
    EXPECT_EQ(stream(), "<R><list><item>1</item>\n    <item>\n      <sub></sub>\n    </item>\n  </list></R>\n");
    EXPECT_TRUE(pathNamesItsTags());
}

TEST_F(PutValueTest, GroupCallsCheckTheDepthFirst) {
    // With nothing loaded at all, these calls give the depth message, not the one about a missing
    // document.
    EXPECT_EQ(ZQB_newGrpPutVal("a", "1"), 0);
    EXPECT_EQ(lastError(), "Too deep! Limit 30");
    EXPECT_EQ(ZQB_pokeNewGrpPutVal("a", "1"), 0);
    EXPECT_EQ(lastError(), "Too deep! Limit 30");

    // Nesting fills the path to its last entry; long names make long lines.
    ASSERT_TRUE(madeNow("R"));
    const std::string name(256, 'g');
    // Each call goes one level down from the root at level 1, and the path ends at level 31.
    for (int level = 2; level < zqb::kLevelCount; ++level)
        ASSERT_EQ(ZQB_newGrpPutVal(name.c_str(), "v"), 1) << level << ": " << lastError();
    EXPECT_EQ(zqb::currentLevel(zqb::flatDocument()), 31);
    EXPECT_TRUE(pathNamesItsTags());
    const Snapshot full = Snapshot::take();
    EXPECT_EQ(ZQB_newGrpPutVal("a", "1"), 0);
    EXPECT_EQ(lastError(), "Too deep! Limit 30");
    EXPECT_EQ(ZQB_pokeNewGrpPutVal("a", "1"), 0);
    // The depth is refused before any group is written, unlike a refused value, which leaves its
    // new group in the text.
    EXPECT_TRUE(Snapshot::take() == full);
    const std::string saved = stream();
    // Two blanks for each level below the root: level 31 gives 60.
    EXPECT_NE(saved.find("\n" + std::string(60, ' ') + "<" + name + ">v</" + name + ">"), std::string::npos);
}

TEST_F(PutValueTest, NewAttPutValSetsOrCreatesOneAttribute) {
    selectIn("<item></item><item id=\"3\"></item><v>12</v>", "item");
    ASSERT_EQ(ZQB_newAttPutVal("id", "7"), 1);
    EXPECT_EQ(element(2), "<item id=\"7\"></item>");
    ASSERT_EQ(ZQB_getNextGroup("item", 1), 1);
    ASSERT_EQ(ZQB_newAttPutVal("id", "7"), 1);
    EXPECT_EQ(element(2), "<item id=\"7\"></item>");
    ASSERT_EQ(ZQB_getFrstGroup("v", 1), 1);
    // The element has no attribute v but is itself called v, so its text is replaced and no
    // attribute is created.
    ASSERT_EQ(ZQB_newAttPutVal("v", "13"), 1);
    EXPECT_EQ(element(2), "<v>13</v>");
    // A refused value leaves the new attribute with its empty value.
    EXPECT_EQ(ZQB_newAttPutVal("w", "a\nb"), 0);
    EXPECT_EQ(lastError(), "Att w value a\nb chars not all printable");
    EXPECT_EQ(element(2), "<v w=\"\">13</v>");
    EXPECT_EQ(ZQB_newAttPutVal("a<", "1"), 0);
    EXPECT_EQ(lastError(), "Att a< contains < or >");
}

TEST_F(PutValueTest, RefusedWithoutADocument) {
    EXPECT_EQ(ZQB_putGroup("a", "1"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    EXPECT_EQ(ZQB_putAttribute("a", "1"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    EXPECT_EQ(ZQB_newAttPutVal("a", "1"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    // The root's start tag is there but its end tag is missing, so the load fails and the writes
    // below are still refused.
    EXPECT_FALSE(load("\n<R><a></a>\n", "R"));
    EXPECT_EQ(ZQB_newGrpPutVal("a", "1"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
    EXPECT_EQ(ZQB_putAttribute("a", "1"), 0);
    EXPECT_EQ(lastError(), kNoDocumentMessage);
}
