// The new interface as a C caller sees it: status codes and messages, the
// changed flag, documents side by side, cipher objects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "support/fixture.h"
#include "zqb.h"
#include "zqbdll.h"

namespace {

using Doc = std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)>;
using Cipher = std::unique_ptr<zqb_cipher, decltype(&zqb_cipher_free)>;

// The deleter travels with the pointer, so a document is freed even when a failing ASSERT leaves
// the test early. Declare it before the lambdas that capture it.
Doc newDoc(unsigned flags = 0) { return Doc(zqb_doc_new(flags), zqb_doc_free); }

std::string textOf(zqb_doc *doc) {
    const char *text = nullptr;
    size_t length = 0;
    if (zqb_doc_text(doc, &text, &length) != ZQB_OK) return "<none>";
    return std::string(text, length);
}

// Adds nothing of its own; path, writeTemp and readBytes come from the base fixture.
class ApiTest : public zqbtest::LibraryTest {};

// Several tests compare against this text byte for byte, indents and line ends included, and count
// on server and user being direct children of a root without attributes. A change here must be
// carried into the expected strings below.
const char *const kConfig = "<config>\n  <server port=\"8443\"/>\n  <user name=\"ann\"/>\n</config>\n";

// Runs a table of failing calls, then a few failures that need a selection or an earlier edit and
// so do not fit the table.
TEST_F(ApiTest, EachFailureHasItsStatusAndMessage) {
    const Doc doc = newDoc();
    const char *value = nullptr;
    size_t length = 0;
    struct Case {
        const char *what;
        // Held as a function so that the call runs inside the loop, on a freshly loaded document,
        // and not while the table is being built.
        std::function<zqb_status()> call;
        zqb_status expected;
        const char *message;  // the start of the message
    };
    // Must come before the first load: it shows the state of a document that has never held a
    // text.
    EXPECT_EQ(zqb_get(doc.get(), "port", &value, &length), ZQB_ERR_NO_DOCUMENT);
    EXPECT_STREQ(zqb_doc_error(doc.get()), "Execute, successfully, ZQB_readFile first. PLEASE!");
    ASSERT_EQ(zqb_doc_load_text(doc.get(), kConfig, ZQB_NUL_TERMINATED, "config"), ZQB_OK);
    // Long enough to cut both sides of the limit from it: 256 characters are accepted and merely
    // not found, 257 are refused as too long, as are the whole 300.
    const std::string longName(300, 'n');
    // The unreadable file must stay last, since the checks behind the loop look at what it leaves.
    // Two rows also pin the order of checks: the root has no attribute x, so "bad value" reports
    // the missing attribute before the control byte is judged, while "null result" reports the
    // pointer although port is missing from the root too.
    const Case cases[] = {
        {"group not found", [&] { return zqb_select_first(doc.get(), "nope", 1); }, ZQB_ERR_NOT_FOUND, "Can't find GROUP nope"},
        {"level out of range", [&] { return zqb_select_first(doc.get(), "server", 31); }, ZQB_ERR_ARGUMENT, "Too deep! Limit 30"},
        {"level not selected", [&] { return zqb_select_first(doc.get(), "server", 3); }, ZQB_ERR_NO_DOCUMENT, "Higher group missing"},
        {"name too long", [&] { return zqb_select_first(doc.get(), longName.c_str(), 1); }, ZQB_ERR_TOO_LONG, "Name too long"},
        {"null name", [&] { return zqb_select_first(doc.get(), nullptr, 1); }, ZQB_ERR_ARGUMENT, "Null name"},
        // The calls made once an item measure the name once: the same refusals, the same bound.
        {"next, null name", [&] { return zqb_select_next(doc.get(), nullptr, 1); }, ZQB_ERR_ARGUMENT, "Null name"},
        {"next, empty name", [&] { return zqb_select_next(doc.get(), "", 1); }, ZQB_ERR_ARGUMENT, "Empty name"},
        {"next, longest name", [&] { return zqb_select_next(doc.get(), longName.substr(0, 256).c_str(), 1); },
         ZQB_ERR_NOT_FOUND, "Can't find any groups nnn"},
        {"next, name too long", [&] { return zqb_select_next(doc.get(), longName.substr(0, 257).c_str(), 1); },
         ZQB_ERR_TOO_LONG, "Name too long"},
        {"get, null name", [&] { return zqb_get(doc.get(), nullptr, &value, &length); }, ZQB_ERR_ARGUMENT, "Null name"},
        {"get, empty name", [&] { return zqb_get(doc.get(), "", &value, &length); }, ZQB_ERR_ARGUMENT, "Empty name"},
        {"get, longest name", [&] { return zqb_get(doc.get(), longName.substr(0, 256).c_str(), &value, &length); },
         ZQB_ERR_NOT_FOUND, "Can't find attribute nnn"},
        {"get, name too long", [&] { return zqb_get(doc.get(), longName.substr(0, 257).c_str(), &value, &length); },
         ZQB_ERR_TOO_LONG, "Name too long"},
        {"value not found", [&] { return zqb_get(doc.get(), "port", &value, &length); }, ZQB_ERR_NOT_FOUND, "Can't find attribute port"},
        {"bad group name", [&] { return zqb_insert_group(doc.get(), "a<b"); }, ZQB_ERR_ARGUMENT, "Grp a<b is not an XML name"},
        {"bad value", [&] { return zqb_put(doc.get(), "x", "\x01", 1); }, ZQB_ERR_NOT_FOUND, "Can't find attribute x"},
        {"null result", [&] { return zqb_get(doc.get(), "port", nullptr, &length); }, ZQB_ERR_ARGUMENT, "Null result pointer"},
        {"no file name", [&] { return zqb_doc_save(doc.get(), nullptr); }, ZQB_ERR_ARGUMENT, "No file name"},
        {"unreadable file", [&] { return zqb_doc_load_file(doc.get(), path("missing.xml").c_str(), nullptr); }, ZQB_ERR_FILE,
         "Cannot open file "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(zqb_doc_status(doc.get()), c.expected) << c.what;
        // Searching backwards from position 0 can match at the start alone, so 0 means that the
        // message begins with the expected text.
        EXPECT_EQ(std::string(zqb_doc_error(doc.get())).rfind(c.message, 0), 0u)
            << c.what << ": " << zqb_doc_error(doc.get());
        // Gives the next row a clean text with the root selected. It is left out after the file
        // failure, because a successful load would clear the message and bring back a text.
        if (c.expected != ZQB_ERR_FILE)
            ASSERT_EQ(zqb_doc_load_text(doc.get(), kConfig, ZQB_NUL_TERMINATED, "config"), ZQB_OK);
    }
    // A failed file operation gives the system's reason; the load leaves no text.
    EXPECT_NE(std::string(zqb_doc_error(doc.get())).find(": No such file or directory"), std::string::npos);
    // Has to follow the message check above: this call fails as well and replaces the file error
    // with its own, which the next line then expects.
    EXPECT_EQ(textOf(doc.get()), "<none>");
    EXPECT_EQ(zqb_doc_status(doc.get()), ZQB_ERR_NO_DOCUMENT);

    ASSERT_EQ(zqb_doc_load_text(doc.get(), kConfig, ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    EXPECT_STREQ(zqb_doc_error(doc.get()), "");
    ASSERT_EQ(zqb_select_first(doc.get(), "user", 1), ZQB_OK);
    // Now name exists on the selected user group, so the value itself is judged and the control
    // byte is refused, unlike in the "bad value" row.
    EXPECT_EQ(zqb_put(doc.get(), "name", "a\x01", 2), ZQB_ERR_ARGUMENT);
    EXPECT_EQ(zqb_delete_group(doc.get(), "user"), ZQB_OK);
    // With the selected group deleted there is nothing to search in, which is reported as a wrong
    // state and not as an attribute that was not found.
    EXPECT_EQ(zqb_get(doc.get(), "name", &value, &length), ZQB_ERR_STATE);
    EXPECT_EQ(zqb_doc_save(doc.get(), path("no/such/dir/x.xml").c_str()), ZQB_ERR_FILE);
    EXPECT_NE(std::string(zqb_doc_error(doc.get())).find("No such file or directory"), std::string::npos);
}

// A success after a search that failed inside it leaves no message.
TEST_F(ApiTest, ASuccessLeavesNoMessage) {
    const Doc doc = newDoc();
    ASSERT_EQ(zqb_doc_load_text(doc.get(), kConfig, ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    EXPECT_EQ(zqb_select_last(doc.get(), "user", 1), ZQB_OK);
    EXPECT_STREQ(zqb_doc_error(doc.get()), "");
    EXPECT_EQ(zqb_doc_status(doc.get()), ZQB_OK);
    // Selecting at level 1 leads to level 2, the level at which children of user would be
    // selected; going up returns to 1.
    EXPECT_EQ(zqb_select_level(doc.get()), 2);
    EXPECT_EQ(zqb_select_up(doc.get()), 0);
    EXPECT_EQ(zqb_select_level(doc.get()), 1);
}

// Follows the flag through one document's life: load, read, equal value, new value, refused value,
// save and create. The steps build on each other, so their order matters.
TEST_F(ApiTest, ChangedSaysWhetherASaveWouldChangeAnything) {
    const std::string file = writeTemp("c.xml", kConfig);
    const Doc doc = newDoc();
    ASSERT_EQ(zqb_doc_load_file(doc.get(), file.c_str(), "config"), ZQB_OK);
    EXPECT_EQ(zqb_doc_changed(doc.get()), 0);
    ASSERT_EQ(zqb_select_first(doc.get(), "server", 1), ZQB_OK);
    const char *value = nullptr;
    size_t length = 0;
    ASSERT_EQ(zqb_get(doc.get(), "port", &value, &length), ZQB_OK);
    EXPECT_EQ(std::string(value, length), "8443");
    EXPECT_EQ(zqb_doc_changed(doc.get()), 0) << "reading changes nothing";
    // A value written as it stands changes no byte, ASCII or not.
    EXPECT_EQ(zqb_put(doc.get(), "port", "8443", 4), ZQB_OK);
    // Both ways of writing an attribute must notice that the value is equal.
    EXPECT_EQ(zqb_set_attribute(doc.get(), "port", "8443", 4), ZQB_OK);
    EXPECT_EQ(zqb_doc_changed(doc.get()), 0) << "the same value";
    EXPECT_EQ(zqb_put(doc.get(), "port", "\xc3\xa9", 2), ZQB_OK);
    // Clears the flag that the new value raised. Without this save the check after the next put
    // could not tell an equal value from the earlier change.
    ASSERT_EQ(zqb_doc_save(doc.get(), nullptr), ZQB_OK);
    EXPECT_EQ(zqb_put(doc.get(), "port", "\xc3\xa9", 2), ZQB_OK);
    EXPECT_EQ(zqb_doc_changed(doc.get()), 0) << "the same UTF-8 value";
    EXPECT_EQ(zqb_put(doc.get(), "port", "x", 1), ZQB_OK);
    EXPECT_EQ(zqb_doc_changed(doc.get()), 1);
    // A refused put must not clear a flag that an earlier edit raised; the refused insert further
    // down covers the opposite case, a flag that must stay 0.
    EXPECT_EQ(zqb_put(doc.get(), "port", "\x02", 1), ZQB_ERR_ARGUMENT);
    EXPECT_EQ(zqb_doc_changed(doc.get()), 1);
    ASSERT_EQ(zqb_doc_save(doc.get(), nullptr), ZQB_OK);
    EXPECT_EQ(zqb_doc_changed(doc.get()), 0);
    // Saving with a null name wrote back to the file that was loaded. Compared with kConfig, the
    // port value alone differs.
    EXPECT_EQ(readBytes(file), "<config>\n  <server port=\"x\"/>\n  <user name=\"ann\"/>\n</config>\n");
    // A refused edit changes nothing.
    EXPECT_EQ(zqb_insert_group(doc.get(), "bad<name"), ZQB_ERR_ARGUMENT);
    EXPECT_EQ(zqb_doc_changed(doc.get()), 0);
    ASSERT_EQ(zqb_doc_create(doc.get(), "new"), ZQB_OK);
    EXPECT_EQ(zqb_doc_changed(doc.get()), 1) << "a new text is not on any disk";
}

// Two documents and the flat one side by side: none sees the others' edits.
TEST_F(ApiTest, DocumentsAreIndependent) {
    // The calls on a, b and the flat document are interleaved on purpose: a's selection is made
    // before b is edited and used after it, so shared selection state would show up as a wrong
    // put.
    const Doc a = newDoc();
    const Doc b = newDoc();
    ASSERT_EQ(zqb_doc_load_text(a.get(), kConfig, ZQB_NUL_TERMINATED, nullptr), ZQB_OK);
    ASSERT_EQ(zqb_doc_create(b.get(), "other"), ZQB_OK);
    ASSERT_EQ(ZQB_newFile("flat"), 1);
    ASSERT_EQ(zqb_select_first(a.get(), "server", 1), ZQB_OK);
    ASSERT_EQ(zqb_insert_group_value(b.get(), "k", "v", 1, 1), ZQB_OK);
    EXPECT_EQ(zqb_select_level(b.get()), 2);
    ASSERT_EQ(zqb_put(a.get(), "port", "1", 1), ZQB_OK);
    EXPECT_EQ(textOf(a.get()), "<config>\n  <server port=\"1\"/>\n  <user name=\"ann\"/>\n</config>\n");
    const std::string other = textOf(b.get());
    // The text is checked in three pieces because the comment in the middle goes on after "on "
    // with something the test does not fix. The first 22 bytes are the declaration with its line
    // feed, the last 31 run from the comment's close to the end of the root, with no line feed
    // behind it.
    EXPECT_EQ(other.substr(0, 22), "<?xml version=\"1.0\"?>\n");
    EXPECT_NE(other.find("<!--Made by ZQBDLL version 3.5.1.1, on "), std::string::npos);
    EXPECT_EQ(other.substr(other.size() - 31), "-->\n<other>\n  <k>v</k>\n</other>");
    EXPECT_EQ(zqbtest::stream(), "<flat></flat>");
    EXPECT_EQ(zqb_get(b.get(), "port", nullptr, nullptr), ZQB_ERR_ARGUMENT);
    // The same number stands in the comment searched for above; both expectations change together.
    EXPECT_STREQ(zqb_version(), "3.5.1.1");
}

// The attributes of the current group, in the order written.
TEST_F(ApiTest, AttributeNamesInOrder) {
    const Doc doc = newDoc();
    // Mixes what a scan for names could trip over: both kinds of quotes, a name with a two-byte
    // UTF-8 character, an entity, a line break between attributes, blanks around '=' and an '='
    // inside a value.
    const std::string text = "<r a=\"1\"><s host=\"h x\" port='8' caf\xC3\xA9=\"&quot;\"\n   v = \"w=1\" /><t/></r>";
    ASSERT_EQ(zqb_doc_load_text(doc.get(), text.data(), text.size(), nullptr), ZQB_OK);
    const auto names = [&] {
        std::string out;
        const char *name = nullptr;
        size_t length = 0;
        // Ends at the first index without an attribute, so every use leaves ZQB_ERR_NOT_FOUND as
        // the document's status, which is checked below.
        for (size_t i = 0; zqb_attribute_name(doc.get(), i, &name, &length) == ZQB_OK; ++i)
            out += std::string(name, length) + ";";
        return out;
    };
    EXPECT_EQ(names(), "a;");
    ASSERT_EQ(zqb_select_first(doc.get(), "s", 1), ZQB_OK);
    EXPECT_EQ(names(), "host;port;caf\xC3\xA9;v;");
    EXPECT_EQ(zqb_doc_status(doc.get()), ZQB_ERR_NOT_FOUND);
    zqb_select_up(doc.get());
    ASSERT_EQ(zqb_select_first(doc.get(), "t", 1), ZQB_OK);
    EXPECT_EQ(names(), "");
}

TEST_F(ApiTest, CreateFromAnElementAsTheFlatCallDoes) {
    const Doc doc = newDoc();
    const std::string element = "<cfg a=\"1\"><x/></cfg>trailing";
    // 21 is the length of the element up to the end of </cfg>: 11 for the start tag, 4 for <x/>
    // and 6 for the end tag. The word behind it must not get into the document.
    ASSERT_EQ(zqb_doc_create_from_element(doc.get(), element.data(), 21), ZQB_OK) << zqb_doc_error(doc.get());
    const std::string text = textOf(doc.get());
    EXPECT_EQ(text.substr(text.size() - 21), "<cfg a=\"1\"><x/></cfg>");
    // A refused create does not keep the former text: the document is left with none.
    EXPECT_EQ(zqb_doc_create_from_element(doc.get(), "x", 1), ZQB_ERR_ARGUMENT);
    EXPECT_EQ(textOf(doc.get()), "<none>");
}

// The cipher objects give the flat calls' tokens, under a key of their own.
TEST_F(ApiTest, CipherObjectsMatchTheFlatTokens) {
    const Cipher builtIn(zqb_cipher_new(nullptr), zqb_cipher_free);
    const uint32_t key[4] = {1, 2, 3, 4};
    const Cipher keyed(zqb_cipher_new(key), zqb_cipher_free);
    // Steps of 7 from 0 to 259 meet every remainder of a division by 8, so texts that fill a block
    // of that size and texts that fall short by any amount are both tried. The letters contain no
    // NUL, which lets the flat calls take the same text as a C string.
    for (std::size_t size = 0; size <= 260; size += 7) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i) text += char('a' + i % 26);
        for (const int nameSafe : {0, 1}) {
            const char *token = nullptr;
            size_t length = 0;
            ASSERT_EQ(zqb_encrypt(builtIn.get(), text.data(), text.size(), nameSafe, &token, &length), ZQB_OK);
            // Copied because token is pointed at the other cipher's result before the last
            // comparison.
            const std::string mine(token, length);
            EXPECT_EQ(mine, nameSafe ? XMLteaEncrypt(text.c_str()) : XMLteaEncryptValu(text.c_str())) << size;
            const char *plain = nullptr;
            // Decrypting takes no nameSafe argument: one call reads both kinds of token.
            ASSERT_EQ(zqb_decrypt(builtIn.get(), mine.data(), mine.size(), &plain, &length), ZQB_OK);
            EXPECT_EQ(std::string(plain, length), text);
            ASSERT_EQ(zqb_encrypt(keyed.get(), text.data(), text.size(), nameSafe, &token, &length), ZQB_OK);
            // Holds for size 0 too, so even an empty text has a token that depends on the key.
            EXPECT_NE(std::string(token, length), mine);
        }
    }
    // Longer than the flat calls take, both ways.
    const std::string big(100000, 'z');
    const char *token = nullptr;
    size_t length = 0;
    ASSERT_EQ(zqb_encrypt(keyed.get(), big.data(), big.size(), 1, &token, &length), ZQB_OK);
    const std::string bigToken(token, length);
    // A name-safe token must consist of characters that may stand in an XML name, here the ASCII
    // ones without the colon.
    EXPECT_EQ(bigToken.find_first_not_of("0123456789-.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"),
              std::string::npos);
    const char *plain = nullptr;
    ASSERT_EQ(zqb_decrypt(keyed.get(), bigToken.data(), bigToken.size(), &plain, &length), ZQB_OK);
    EXPECT_EQ(std::string(plain, length), big);
    // A null key puts the object back on the built-in key, so its token equals the flat call's
    // again.
    zqb_cipher_set_key(keyed.get(), nullptr);
    ASSERT_EQ(zqb_encrypt(keyed.get(), "abc", 3, 1, &token, &length), ZQB_OK);
    EXPECT_EQ(std::string(token, length), XMLteaEncrypt("abc"));
    EXPECT_EQ(zqb_encrypt(keyed.get(), nullptr, 5, 1, &token, &length), ZQB_ERR_ARGUMENT);
    // One byte more than 1 MiB, 1048577 in all, is refused, while the 100000 bytes above pass.
    const std::string tooBig((1u << 20) + 1, 'x');
    EXPECT_EQ(zqb_encrypt(keyed.get(), tooBig.data(), tooBig.size(), 1, &token, &length), ZQB_ERR_TOO_LONG);
}

}  // namespace
