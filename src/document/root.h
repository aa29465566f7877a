#pragma once

#include <string>

#include "frame/state.h"

namespace zqb {

// Fills levelTable entries 0 and 1 with the root named rootName and sets depth to 1.
void findRoot(Document &d, const char *rootName);

// The name of the text's first element: that of the first start tag outside
// comments, declarations and processing instructions; empty when none.
std::string firstElementName(Document &d);

}  // namespace zqb
