// Exports of the editing calls: null texts read as empty, the document test,
// then the internal routine.
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/guard.h"
#include "zqbdll.h"

namespace {

// Body runs only once a document is known to be there, and its result becomes the call's result.
template <class Body>
zqb_flag withDocument(Body &&body) {
    // The return type is spelled out because the two returns can differ: a body may yield bool, as
    // in ZQB_newAttPutVal, beside the error report's result.
    return zqb::guardedFlag([&]() -> uint8_t {
        if (!zqb::hasDocument()) return zqb::reportError("%s", zqb::kNoDocument);
        return body();
    });
}

}  // namespace

using zqb::textArg;

extern "C" {

// Fails when the current depth is below 1. The new group is empty and is not selected here, unlike
// in ZQB_newGrpPutVal.
zqb_flag ZQB_CALL ZQB_newGroup(const char *name) {
    return withDocument([&] { return zqb::insertItem(textArg(name), "Grp"); });
}

// Succeeds without inserting when the current element already has a value of that name.
zqb_flag ZQB_CALL ZQB_newAttribute(const char *name) {
    return withDocument([&] { return zqb::insertItem(textArg(name), "Att"); });
}

zqb_flag ZQB_CALL ZQB_putGroup(const char *name, const char *value) {
    return withDocument([&] { return zqb::putItemValue(textArg(name), textArg(value), "Grp"); });
}

zqb_flag ZQB_CALL ZQB_putAttribute(const char *name, const char *value) {
    return withDocument([&] { return zqb::putItemValue(textArg(name), textArg(value), "Att"); });
}

// The depth test comes before the document test in these two.
zqb_flag ZQB_CALL ZQB_newGrpPutVal(const char *name, const char *value) {
    return zqb::guardedFlag([&] { return zqb::newGroupPutValue(textArg(name), textArg(value), false); });
}

// The parent is current again afterwards, so repeated calls append siblings: from level 1 this
// ends at level 1, while ZQB_newGrpPutVal ends at level 2 and a second call would nest.
zqb_flag ZQB_CALL ZQB_pokeNewGrpPutVal(const char *name, const char *value) {
    return zqb::guardedFlag([&] { return zqb::newGroupPutValue(textArg(name), textArg(value), true); });
}

zqb_flag ZQB_CALL ZQB_newAttPutVal(const char *name, const char *value) {
    return withDocument([&] {
        // An attribute that already exists counts as inserted, so its value is overwritten; a
        // refused insertion skips the write.
        return zqb::insertItem(textArg(name), "Att") && zqb::putItemValue(textArg(name), textArg(value), "Att");
    });
}

zqb_flag ZQB_CALL ZQB_newComment(const char *text) {
    return withDocument([&] { return zqb::newComment(textArg(text)); });
}

zqb_flag ZQB_CALL ZQB_delGroup(const char *name) {
    return withDocument([&] { return zqb::delGroup(textArg(name)); });
}

zqb_flag ZQB_CALL ZQB_delElement(const char *name) { return ZQB_delGroup(name); }

zqb_flag ZQB_CALL ZQB_delAttribute(const char *name) {
    return withDocument([&] { return zqb::delAttribute(textArg(name)); });
}

zqb_flag ZQB_CALL ZQB_delComment(const char *name) {
    return withDocument([&] { return zqb::delComment(textArg(name)); });
}

}  // extern "C"
