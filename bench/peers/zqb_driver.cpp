// The library through its new interface: a document object that keeps every
// byte, called as a host of zqb.h calls it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "zqb.h"

namespace peer {
namespace {

// Never freed: no driver's time includes the teardown of its document.
struct Document {
    zqb_doc *doc = zqb_doc_new(0);
    // The message belongs to this document, so it is read right after the failing call, before
    // another call on doc.
    Outcome error(const char *call) const { return failed(std::string(call) + ": " + zqb_doc_error(doc)); }
};

}  // namespace

Outcome loadSave(const char *in, const char *out) {
    Document d;
    // These calls return a status where ZQB_OK is zero, so a true condition means failure.
    if (zqb_doc_load_file(d.doc, in, "config")) return d.error("zqb_doc_load_file");
    if (zqb_doc_save(d.doc, out)) return d.error("zqb_doc_save");
    return {};
}

Outcome editMiddle(const char *in, const char *out, int middle, const char *newId) {
    Document d;
    if (zqb_doc_load_file(d.doc, in, "config")) return d.error("zqb_doc_load_file");
    // The select calls move a selection held in the document, and zqb_put below writes to whatever
    // is selected. One first and middle next calls reach the group: middle 2 ends on the third.
    // Running out of groups returns an error before anything is saved.
    if (zqb_select_first(d.doc, "group", 1)) return d.error("zqb_select_first");
    for (int i = 0; i < middle; ++i)
        if (zqb_select_next(d.doc, "group", 1)) return d.error("zqb_select_next");
    if (zqb_put(d.doc, "id", newId, ZQB_NUL_TERMINATED)) return d.error("zqb_put");
    if (zqb_doc_save(d.doc, out)) return d.error("zqb_doc_save");
    return {};
}

Outcome readIds(const char *in) {
    Document d;
    if (zqb_doc_load_file(d.doc, in, "config")) return d.error("zqb_doc_load_file");
    Outcome o;
    const char *value = nullptr;
    size_t length = 0;
    // Any status but ZQB_OK ends the loop, so a file without groups gives an outcome with no
    // groups counted, not a failure.
    for (bool more = zqb_select_first(d.doc, "group", 1) == ZQB_OK; more;
         more = zqb_select_next(d.doc, "group", 1) == ZQB_OK) {
        if (zqb_get(d.doc, "id", &value, &length)) return d.error("zqb_get");
        ++o.count;
        // The value is read up to its NUL, so length is not needed here.
        o.sum += std::atoll(value);
    }
    return o;
}

Outcome build(int items, const char *out) {
    Document d;
    if (zqb_doc_create(d.doc, "config")) return d.error("zqb_doc_create");
    char value[32];
    for (int i = 0; i < items; ++i) {
        itemValue(i, value, sizeof value);
        if (zqb_insert_group_value(d.doc, "item", value, ZQB_NUL_TERMINATED, 0)) return d.error("zqb_insert_group_value");
    }
    if (zqb_doc_save(d.doc, out)) return d.error("zqb_doc_save");
    return {};
}

Outcome crypt(int texts, int length) {
    Outcome o;
    char text[264];
    // One cipher serves all the texts and is freed after the loop.
    zqb_cipher *cipher = zqb_cipher_new(nullptr);
    std::string token;
    for (int i = 0; i < texts; ++i) {
        cryptText(i, length, text);
        const char *out = nullptr;
        size_t size = 0;
        zqb_encrypt(cipher, text, static_cast<size_t>(length), 1, &out, &size);
        // The token is copied because the decrypt call below reuses out and size for its result,
        // and the copy does not depend on memory handed out by the cipher.
        token.assign(out, size);
        zqb_decrypt(cipher, token.data(), token.size(), &out, &size);
        // The size is compared first, so memcmp reads no more than length bytes of text. A count
        // equal to texts means that every round trip gave its text back.
        if (size == static_cast<size_t>(length) && std::memcmp(out, text, size) == 0) ++o.count;
    }
    zqb_cipher_free(cipher);
    return o;
}

}  // namespace peer
