// Placeholders until this subsystem lands: every call fails.
#include "editing/edit.h"
#include "frame/errors.h"
#include "zqbdll.h"

namespace zqb {
// Answers the editing calls with a fixed error: each body hands the same text to reportError and
// returns its result as the flag. The parameters have no names, so no argument is read, and a null
// pointer gets the same answer as a real name. The calls hold no state and may come in any order.
uint8_t insertItem(const char *, const char *) { return reportError("Not implemented"); }
uint8_t putItemValue(const char *, const char *, const char *) { return reportError("Not implemented"); }
uint8_t newComment(const char *) { return reportError("Not implemented"); }
}  // namespace zqb

extern "C" {
// The exported names have C linkage and so carry no parameter types: a program can link only one
// definition of each.
zqb_flag ZQB_CALL ZQB_newFile(const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_newStream(const char *, int32_t) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_newGroup(const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_newAttribute(const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_putGroup(const char *, const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_putAttribute(const char *, const char *) { return zqb::reportError("Not implemented"); }
// Reports directly instead of passing through the group and value calls, so one call leaves one
// error.
zqb_flag ZQB_CALL ZQB_newGrpPutVal(const char *, const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_pokeNewGrpPutVal(const char *, const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_newAttPutVal(const char *, const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_newComment(const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_delGroup(const char *) { return zqb::reportError("Not implemented"); }
// Stands apart from ZQB_delGroup here, so a change to one does not reach the other.
zqb_flag ZQB_CALL ZQB_delElement(const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_delAttribute(const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_delComment(const char *) { return zqb::reportError("Not implemented"); }
}
