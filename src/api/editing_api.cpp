// The new interface: editing the current group. Values have no bound of
// their own here: the document's is theirs.
#include "api/api_call.h"
#include "editing/edit.h"

using zqb::Document;

namespace {

constexpr std::size_t kAnyLength = static_cast<std::size_t>(-1);

// The calls that need a document and a name, as the flat editing calls do.
template <class Edit>
zqb_status edit(zqb_doc *doc, const char *name, Edit body) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        return zqb::documentLoaded(d) && zqb::nameArgument(d, name) && body(d);
    });
}

// The same with a value of the caller's length.
template <class Edit>
zqb_status editWithValue(zqb_doc *doc, const char *name, const char *value, size_t length, Edit body) {
    return edit(doc, name, [&](Document &d) -> uint8_t {
        std::string_view text;
        if (!zqb::textView(value, length, text)) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null value");
        return body(d, text);
    });
}

}  // namespace

extern "C" {

zqb_status ZQB_CALL zqb_put(zqb_doc *doc, const char *name, const char *value, size_t length) {
    return editWithValue(doc, name, value, length, [&](Document &d, std::string_view text) {
        return zqb::putItemValue(d, name, text, "Att", kAnyLength);
    });
}

zqb_status ZQB_CALL zqb_insert_group(zqb_doc *doc, const char *name) {
    return edit(doc, name, [&](Document &d) { return zqb::insertItem(d, name, "Grp"); });
}

zqb_status ZQB_CALL zqb_insert_group_value(zqb_doc *doc, const char *name, const char *value, size_t length,
                                           int select) {
    // A plain group value left unselected changes the document in its last
    // step that can fail (the splice): there is nothing to take back, so no
    // snapshot. Every check of the call passes for it.
    std::string_view plainText;
    zqb::PlainGroupValue plain;
    if (!select && doc && name && zqb::textView(value, length, plainText) &&
        zqb::plainGroupValue(doc->document, name, plainText, kAnyLength, plain))
        return zqb::onDocument<zqb::CallKind::reading>(doc, [&](Document &d) -> uint8_t {
            return zqb::insertPlainGroupValue(d, name, plainText, true, plain);
        });
    return editWithValue(doc, name, value, length, [&](Document &d, std::string_view text) {
        return zqb::newGroupPutValue(d, name, text, !select, kAnyLength);
    });
}

zqb_status ZQB_CALL zqb_insert_attribute(zqb_doc *doc, const char *name) {
    return edit(doc, name, [&](Document &d) { return zqb::insertItem(d, name, "Att"); });
}

zqb_status ZQB_CALL zqb_set_attribute(zqb_doc *doc, const char *name, const char *value, size_t length) {
    return editWithValue(doc, name, value, length, [&](Document &d, std::string_view text) {
        return zqb::insertItem(d, name, "Att") && zqb::putItemValue(d, name, text, "Att", kAnyLength);
    });
}

zqb_status ZQB_CALL zqb_insert_comment(zqb_doc *doc, const char *text, size_t length) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        std::string_view comment;
        if (!zqb::textView(text, length, comment)) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null text");
        return zqb::documentLoaded(d) && zqb::newComment(d, comment);
    });
}

zqb_status ZQB_CALL zqb_delete_group(zqb_doc *doc, const char *name) {
    return edit(doc, name, [&](Document &d) { return zqb::delGroup(d, name); });
}

zqb_status ZQB_CALL zqb_delete_attribute(zqb_doc *doc, const char *name) {
    return edit(doc, name, [&](Document &d) { return zqb::delAttribute(d, name); });
}

zqb_status ZQB_CALL zqb_delete_comment(zqb_doc *doc, const char *name) {
    return edit(doc, name, [&](Document &d) { return zqb::delComment(d, name); });
}

}  // extern "C"
