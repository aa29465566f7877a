// Failure reports: a message formatted into errorText, cut to its 255 bytes.
#pragma once

#include <cstdint>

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

// Formats the message into errorText and returns 0, for `return reportError(...)`.
uint8_t reportError(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace zqb
