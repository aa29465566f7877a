// Loading a document from a file or from bytes held in memory.
#pragma once

#include <cstdint>
#include <string>

#include "frame/byte_kernels.h"
#include "frame/state.h"
#include "frame/text_block.h"

namespace zqb {

// Makes bytes the document's text by its mode's rules (the document cleared
// before), masks it and finds its root: the element called rootName, or the
// text's first element when rootName is null. The document counts as
// unchanged afterwards.
// seen, where given, is the look already taken at the bytes.
uint8_t installDocument(Document &d, TextBlock bytes, const char *rootName, const FileBytesSeen *seen = nullptr);

// Replaces the document with the masked text of the file at path and finds
// its root. The lengths of path and rootName have been checked. A file that
// cannot be read reports the system's reason withReason, else the flat
// calls' message.
uint8_t readFile(Document &d, const char *path, const char *rootName, bool withReason = false);

}  // namespace zqb
