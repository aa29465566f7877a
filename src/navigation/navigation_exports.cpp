// Exports of selection and reading: argument forms only, the work is in select.h.
#include "frame/guard.h"
#include "navigation/select.h"
#include "zqbdll.h"

using zqb::guardedFlag;
using zqb::textArg;

extern "C" {

zqb_flag ZQB_CALL ZQB_getFrstGroup(const char *name, int32_t level) {
    // textArg runs inside the lambda, so a failure while converting name arises under guardedFlag,
    // just like one in the selection itself.
    return guardedFlag([&] { return zqb::getFrstGroup(textArg(name), level); });
}

// A second name for the export above: a change there reaches callers of both.
zqb_flag ZQB_CALL ZQB_getGroup(const char *name, int32_t level) { return ZQB_getFrstGroup(name, level); }

zqb_flag ZQB_CALL ZQB_getNextGroup(const char *name, int32_t level) {
    return guardedFlag([&] { return zqb::getNextGroup(textArg(name), level); });
}

zqb_flag ZQB_CALL ZQB_getNextElement(const char *name, int32_t level) { return ZQB_getNextGroup(name, level); }

zqb_flag ZQB_CALL ZQB_getLastGroup(const char *name, int32_t level) {
    return guardedFlag([&] { return zqb::getLastGroup(textArg(name), level); });
}

// Passes on an int32_t, not a flag, and does not go through guardedFlag.
int32_t ZQB_CALL ZQB_deProfundis(void) { return zqb::deProfundis(); }

// No capacity comes with buffer, so the caller must provide enough room.
zqb_flag ZQB_CALL ZQB_getAttribute(const char *name, char *buffer) {
    return guardedFlag([&] { return zqb::getAttribute(textArg(name), buffer); });
}

}  // extern "C"
