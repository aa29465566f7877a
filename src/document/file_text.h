// The text a load stores, made from the bytes of a file.
#pragma once

#include "frame/text_block.h"

namespace zqb {

// Turns the bytes of a file into the text a load stores, in place: every
// CR LF pair becomes one LF, then the end rules of the 500-byte line window
// apply (see file_text.cpp).
void fileBytesToText(TextBlock &bytes);

}  // namespace zqb
