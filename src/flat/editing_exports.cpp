// Exports of the editing calls: null texts read as empty, the document test,
// then the internal routine on the flat document.
#include "editing/edit.h"
#include "flat/flat_state.h"
#include "frame/document.h"
#include "frame/guard.h"
#include "zqbdll.h"

namespace {

template <class Body>
zqb_flag withDocument(Body &&body) {
    zqb::Document &d = zqb::flatDocument();
    return zqb::guardedFlag(d, [&]() -> uint8_t {
        if (!zqb::hasDocument(d)) return zqb::reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", zqb::kNoDocument);
        return body(d);
    });
}

}  // namespace

using zqb::Document;
using zqb::textArg;

extern "C" {

zqb_flag ZQB_CALL ZQB_newGroup(const char *name) {
    return withDocument([&](Document &d) { return zqb::insertItem(d, textArg(name), "Grp"); });
}

zqb_flag ZQB_CALL ZQB_newAttribute(const char *name) {
    return withDocument([&](Document &d) { return zqb::insertItem(d, textArg(name), "Att"); });
}

zqb_flag ZQB_CALL ZQB_putGroup(const char *name, const char *value) {
    return withDocument([&](Document &d) { return zqb::putItemValue(d, textArg(name), textArg(value), "Grp", zqb::kMaxFlatValue); });
}

zqb_flag ZQB_CALL ZQB_putAttribute(const char *name, const char *value) {
    return withDocument([&](Document &d) { return zqb::putItemValue(d, textArg(name), textArg(value), "Att", zqb::kMaxFlatValue); });
}

// The depth test comes before the document test in these two.
zqb_flag ZQB_CALL ZQB_newGrpPutVal(const char *name, const char *value) {
    Document &d = zqb::flatDocument();
    return zqb::guardedFlag(d, [&] { return zqb::newGroupPutValue(d, textArg(name), textArg(value), false, zqb::kMaxFlatValue); });
}

zqb_flag ZQB_CALL ZQB_pokeNewGrpPutVal(const char *name, const char *value) {
    Document &d = zqb::flatDocument();
    // A plain group value changes the document in its last step that can
    // fail (the splice): there is nothing to take back, so no snapshot.
    zqb::PlainGroupValue plain;
    const std::string_view text = textArg(value);
    if (zqb::plainGroupValue(d, textArg(name), text, zqb::kMaxFlatValue, plain))
        return zqb::guardedReading(d, [&] { return zqb::insertPlainGroupValue(d, textArg(name), text, true, plain); });
    return zqb::guardedFlag(d, [&] { return zqb::newGroupPutValue(d, textArg(name), text, true, zqb::kMaxFlatValue); });
}

zqb_flag ZQB_CALL ZQB_newAttPutVal(const char *name, const char *value) {
    return withDocument([&](Document &d) {
        return zqb::insertItem(d, textArg(name), "Att") && zqb::putItemValue(d, textArg(name), textArg(value), "Att", zqb::kMaxFlatValue);
    });
}

zqb_flag ZQB_CALL ZQB_newComment(const char *text) {
    return withDocument([&](Document &d) { return zqb::newComment(d, textArg(text)); });
}

zqb_flag ZQB_CALL ZQB_delGroup(const char *name) {
    return withDocument([&](Document &d) { return zqb::delGroup(d, textArg(name)); });
}

zqb_flag ZQB_CALL ZQB_delElement(const char *name) { return ZQB_delGroup(name); }

zqb_flag ZQB_CALL ZQB_delAttribute(const char *name) {
    return withDocument([&](Document &d) { return zqb::delAttribute(d, textArg(name)); });
}

zqb_flag ZQB_CALL ZQB_delComment(const char *name) {
    return withDocument([&](Document &d) { return zqb::delComment(d, textArg(name)); });
}

}  // extern "C"
