// Exports that start a new document.
#include "editing/new_document.h"
#include "flat/flat_state.h"
#include "frame/guard.h"
#include "zqbdll.h"

extern "C" {

zqb_flag ZQB_CALL ZQB_newFile(const char *rootName) {
    zqb::Document &d = zqb::flatDocument();
    // There is no hasDocument test here, unlike in the editing exports, because this call is what
    // starts a document.
    return zqb::guardedFlag(d, [&] { return zqb::newFile(d, zqb::textArg(rootName)); });
}

zqb_flag ZQB_CALL ZQB_newStream(const char *text, int32_t length) {
    zqb::Document &d = zqb::flatDocument();
    // The length goes on unchanged, negative values included; newStream has to judge it.
    return zqb::guardedFlag(d, [&] { return zqb::newStream(d, zqb::textArg(text), length); });
}

}  // extern "C"
