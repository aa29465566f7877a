// Starting a document from a root name or from an element held in memory.
#pragma once

#include <cstdint>

namespace zqb {

uint8_t newFile(const char *rootName);
uint8_t newStream(const char *text, int32_t length);

}  // namespace zqb
