// Rewriting of empty-element tags as a start tag and an end tag.
#pragma once

#include "frame/state.h"

namespace zqb {

// Rewrites each "/>" that ends a tag as "></" + name + ">" and shifts the
// level table behind each rewrite; the second masking pass of maskText.
void expandEmptyTags(Document &d);

}  // namespace zqb
