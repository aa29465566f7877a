// Masking of non-markup text and expansion of empty-element tags.
#pragma once

namespace zqb {

// Runs maskComments, maskQuotedText, expandEmptyTags and maskElementText over docText.
void maskText();

}  // namespace zqb
