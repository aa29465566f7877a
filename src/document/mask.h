// Masking of non-markup text and expansion of empty-element tags.
#pragma once

#include <cstddef>

#include "frame/state.h"

namespace zqb {

// Runs maskComments, maskQuotedText, expandEmptyTags and maskElementText over docText.
void maskText(Document &d);

// maskText's first pass by XML's rules, over n bytes: comments, CDATA
// sections, processing instructions, declarations and quoted values masked,
// and each '>' of the text between tags.
void maskXmlMarkup(char *bytes, std::size_t n);

}  // namespace zqb
