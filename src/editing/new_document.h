// Starting a document from a root name or from an element held in memory. A
// new document is built with the edits (its header is a comment line), so it
// lives beside them.
#pragma once

#include <cstdint>
#include "frame/state.h"

namespace zqb {

uint8_t newFile(Document &d, const char *rootName);
uint8_t newStream(Document &d, const char *text, int32_t length);

}  // namespace zqb
