// Group selection by level and value reading; the exports forward here and the
// editing calls use these directly.
#pragma once

#include <cstdint>

namespace zqb {

uint8_t getFrstGroup(const char *name, int32_t level);
uint8_t getNextGroup(const char *name, int32_t level);
// The next-sibling search without the argument checks of getNextGroup.
uint8_t findNextGroup(const char *name, int32_t level);
// Reads a value of the current element into a 256-byte buffer; sets valueStart/valueEnd.
uint8_t getAttribute(const char *name, char *buffer);

}  // namespace zqb
