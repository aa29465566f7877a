// The text a load stores, made from the bytes of a file.
#pragma once

#include "frame/text_block.h"

namespace zqb {

// Turns the bytes of a file into the text a load stores, in place: every
// CR LF pair becomes one LF, then the end rules of the 500-byte line window
// apply (see file_text.cpp). Returns an offset of the text none of whose
// bytes in front has bit 7 set, where the search for them may start.
std::size_t fileBytesToText(TextBlock &bytes);

}  // namespace zqb
