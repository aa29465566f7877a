// Masking of non-markup text and expansion of empty-element tags.
#pragma once

#include "frame/state.h"

namespace zqb {

// Runs maskComments, maskQuotedText, expandEmptyTags and maskElementText over docText.
void maskText(Document &d);

}  // namespace zqb
