// Exports that start a new document.
#include "editing/new_document.h"
#include "frame/guard.h"
#include "zqbdll.h"

extern "C" {

zqb_flag ZQB_CALL ZQB_newFile(const char *rootName) {
    return zqb::guardedFlag([&] { return zqb::newFile(zqb::textArg(rootName)); });
}

zqb_flag ZQB_CALL ZQB_newStream(const char *text, int32_t length) {
    return zqb::guardedFlag([&] { return zqb::newStream(zqb::textArg(text), length); });
}

}  // extern "C"
