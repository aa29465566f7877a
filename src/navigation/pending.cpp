// Placeholders until this subsystem lands: every call fails.
#include "frame/errors.h"
#include "navigation/select.h"
#include "zqbdll.h"

namespace zqb {
// These overloads take no Document, so they stand beside the Document versions declared in
// select.h: the first argument tells them apart.
uint8_t getFrstGroup(const char *, int32_t) { return reportError("Not implemented"); }
uint8_t getNextGroup(const char *, int32_t) { return reportError("Not implemented"); }
uint8_t findNextGroup(const char *, int32_t) { return reportError("Not implemented"); }
// The buffer is not written, so its bytes stay as the caller left them.
uint8_t getAttribute(const char *, char *) { return reportError("Not implemented"); }
}  // namespace zqb

extern "C" {
// The exports report directly instead of calling the functions above; a change to one of those
// does not reach them.
zqb_flag ZQB_CALL ZQB_getFrstGroup(const char *, int32_t) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_getGroup(const char *, int32_t) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_getNextGroup(const char *, int32_t) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_getNextElement(const char *, int32_t) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_getLastGroup(const char *, int32_t) { return zqb::reportError("Not implemented"); }
// Reports no error: 0 is also what the Document version returns when it drops no selection.
int32_t ZQB_CALL ZQB_deProfundis(void) { return 0; }
zqb_flag ZQB_CALL ZQB_getAttribute(const char *, char *) { return zqb::reportError("Not implemented"); }
}
