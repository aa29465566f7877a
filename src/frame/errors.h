// Failure reports: a message formatted into the document's errorText, cut to
// its 255 bytes, and the status the new interface returns for it.
#pragma once

#include <cstddef>
#include <cstdio>  // __MINGW_PRINTF_FORMAT on Windows
#include <cstdint>

#include "frame/state.h"
#include "zqb.h"

namespace zqb {

extern const char *const kNoDocument;     // "Execute, successfully, ZQB_readFile first. PLEASE!"
extern const char *const kStaleGroup;     // the current group was deleted
extern const char *const kNameTooLong;    // group or attribute name over 256 bytes
extern const char *const kRootNameTooLong;  // root name over 256 bytes
extern const char *const kDocumentTooLarge;  // a file or stream that would give a text over the 32-bit bound
extern const char *const kOutOfMemory;    // a call that could not get the memory it needs
extern const char *const kInternalError;  // any other exception inside a call

constexpr std::size_t kMaxNameLength = 256;
constexpr std::size_t kMaxPathLength = 255;

// Formats the message into d's errorText, keeps status as its code and
// returns 0, for `return reportError(...)`.
// On Windows the format is checked against the C99 printf that mingw-w64's
// stdio gives C++ code (%zu included), not against the system's older one.
uint8_t reportError(Document &d, zqb_status status, const char *format, ...)
#if defined(__MINGW32__) && defined(__MINGW_PRINTF_FORMAT)
    __attribute__((format(__MINGW_PRINTF_FORMAT, 3, 4)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

}  // namespace zqb
