// Faults the fuzzing of the new interface found (fuzz/api_fuzz.cpp), each
// kept here as the smallest document that shows it. The documents keep every
// byte and follow the flat rules, as the fuzzing compares them with the flat
// behaviour; where XML's rules meet the fault too, both are tried.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "zqb.h"

using namespace zqbtest;

namespace {

class ApiFuzzFindingsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        renew(ZQB_DOC_FLAT_RULES);
    }
    void renew(unsigned flags) {
        zqb_doc_free(doc);
        doc = zqb_doc_new(flags);
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        zqb_doc_free(doc);
        LibraryTest::TearDown();
    }

    std::string text() {
        const char *t = nullptr;
        size_t n = 0;
        const zqb_status s = zqb_doc_text(doc, &t, &n);
        return s == ZQB_OK ? std::string(t, n) : "<status " + std::to_string(s) + ": " + zqb_doc_error(doc) + ">";
    }
    void load(const std::string &bytes) {
        ASSERT_EQ(zqb_doc_load_text(doc, bytes.data(), bytes.size(), nullptr), ZQB_OK) << zqb_doc_error(doc);
    }

    zqb_doc *doc = nullptr;
};

// The flat exports' document test (the first four bytes not all zero) is no
// test of the new interface's documents: a text loaded is the document
// whatever its first bytes, and stays one when an edit empties it.
TEST_F(ApiFuzzFindingsTest, ALoadedTextIsTheDocumentWhateverItsFirstBytes) {
    for (const unsigned flags : {0u, ZQB_DOC_FLAT_RULES}) {
        for (const std::string source : {std::string("\0\0\0\0<r a=\"1\"/>", 14), std::string("\0<r>t</r>\n", 10)}) {
            SCOPED_TRACE(std::to_string(source.size()) + " bytes, flags " + std::to_string(flags));
            renew(flags);
            load(source);
            EXPECT_EQ(text(), source);
            EXPECT_EQ(zqb_select_level(doc), 1);
            const std::string copy = path("copy.xml");
            ASSERT_EQ(zqb_doc_save(doc, copy.c_str()), ZQB_OK) << zqb_doc_error(doc);
            EXPECT_EQ(readBytes(copy), source);
        }
    }

    // The flat rules let the root go.
    renew(ZQB_DOC_FLAT_RULES);
    load(" <r/>");
    ASSERT_EQ(zqb_delete_group(doc, "r"), ZQB_OK) << zqb_doc_error(doc);
    EXPECT_EQ(text(), "");
    const std::string emptied = path("emptied.xml");
    ASSERT_EQ(zqb_doc_save(doc, emptied.c_str()), ZQB_OK) << zqb_doc_error(doc);
    EXPECT_EQ(readBytes(emptied), "");
    EXPECT_EQ(zqb_select_first(doc, "r", 0), ZQB_ERR_STATE);
}

// A "/>" in element text is rewritten with the name behind the nearest '<',
// here the one of the end tag that the rewrite of the "/>" in front of it
// made: that tag's two offsets lie on either side of the end of element a.
// Deleting a took only the first of them out, and the record then read each
// later tag with its neighbour's offset: the text came back with bytes in
// front of `<b/>` replaced.
TEST_F(ApiFuzzFindingsTest, AnEditThatCutsOutHalfOfAnEmptyTagsRecordTakesTheOtherHalf) {
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol.size() == 1 ? "LF" : "CR LF");
        const std::string source = "<r>" + eol + "  <a p=\"\">/>x/></a>" + eol + "  <c>text</c>" + eol + "  <b/>" + eol +
                                   "  <d x=\"1\" />" + eol + "</r>" + eol;
        load(source);
        ASSERT_EQ(text(), source);
        ASSERT_EQ(zqb_select_first(doc, "a", 1), ZQB_OK) << zqb_doc_error(doc);
        ASSERT_EQ(zqb_delete_group(doc, "a"), ZQB_OK) << zqb_doc_error(doc);
        // The second rewrite stays written out; every other tag is as it was.
        EXPECT_EQ(text(), "<r>x><//a>x></a>" + eol + "  <c>text</c>" + eol + "  <b/>" + eol + "  <d x=\"1\" />" + eol +
                              "</r>" + eol);
    }
}

}  // namespace
