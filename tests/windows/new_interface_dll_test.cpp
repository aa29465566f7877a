// A C++ host of the new interface's own DLL, linked with its import library:
// the functions resolve, a document goes through a load, an edit and a
// save, and a file's LF line ends stay LF on Windows too.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "zqb.h"

namespace {

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(NewInterfaceDll, LoadEditSaveKeepsEveryByte) {
    const std::string path = "zqb-dll-test.xml";
    const std::string text = "<cfg>\n  <a/>\r\n  <b x=\"1\"/>\n</cfg>\n";
    std::ofstream(path, std::ios::binary) << text;
    zqb_doc *doc = zqb_doc_new(0);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(zqb_doc_load_file(doc, path.c_str(), nullptr), ZQB_OK) << zqb_doc_error(doc);
    ASSERT_EQ(zqb_select_first(doc, "b", 1), ZQB_OK);
    ASSERT_EQ(zqb_put(doc, "x", "2", 1), ZQB_OK);
    ASSERT_EQ(zqb_doc_save(doc, nullptr), ZQB_OK) << zqb_doc_error(doc);
    EXPECT_EQ(readAll(path), "<cfg>\n  <a/>\r\n  <b x=\"2\"/>\n</cfg>\n");
    EXPECT_EQ(zqb_doc_load_file(doc, "no-such-file.xml", nullptr), ZQB_ERR_FILE);
    EXPECT_NE(std::string(zqb_doc_error(doc)).find("Cannot open file no-such-file.xml: "), std::string::npos);
    zqb_doc_free(doc);
    std::remove(path.c_str());

    zqb_cipher *cipher = zqb_cipher_new(nullptr);
    const char *token = nullptr;
    size_t length = 0;
    ASSERT_EQ(zqb_encrypt(cipher, "s3cret", 6, 1, &token, &length), ZQB_OK);
    const std::string copy(token, length);
    const char *plain = nullptr;
    ASSERT_EQ(zqb_decrypt(cipher, copy.data(), copy.size(), &plain, &length), ZQB_OK);
    EXPECT_EQ(std::string(plain, length), "s3cret");
    zqb_cipher_free(cipher);
    EXPECT_STREQ(zqb_version(), "3.5.1.1");
}

}  // namespace
