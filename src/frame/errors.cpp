/*
 * Holds the shared failure messages and the one routine that writes a failure into a document,
 * text and status together.
 */
#include "frame/errors.h"

#include <cstdarg>
#include <cstdio>

namespace zqb {

// The frame's messages: those every family shares, and those of the guard
// around every export.
const char *const kNoDocument = "Execute, successfully, ZQB_readFile first. PLEASE!";
const char *const kStaleGroup = "The current group was deleted: select a group first";
// The 256 here and in the next message repeats kMaxNameLength by hand, so they change together.
const char *const kNameTooLong = "Name too long: more than 256 bytes";
const char *const kRootNameTooLong = "ROOT name too long: more than 256 bytes";
const char *const kDocumentTooLarge = "Document too large: more than 2147483647 bytes";
const char *const kOutOfMemory = "Out of memory";
const char *const kInternalError = "Internal error";

// Leaves the count bytes in front of the text untouched; ZQB_getLastError sets them. No argument
// may point into errorText, which is overwritten while the arguments are read.
uint8_t reportError(Document &d, zqb_status status, const char *format, ...) {
    char *text = d.errorText.text();
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, kTextBufferSize, format, args);
    va_end(args);
    d.errorCode = status;
    return 0;
}

}  // namespace zqb
