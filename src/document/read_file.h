// Loading a document from a file.
#pragma once

#include <cstdint>

namespace zqb {

// Replaces the document with the masked text of the file at path and finds
// its root. The lengths of path and rootName have been checked.
uint8_t readFile(const char *path, const char *rootName);

}  // namespace zqb
