#pragma once

namespace zqb {

// Fills levelTable entries 0 and 1 with the root named rootName and sets depth to 1.
void findRoot(const char *rootName);

}  // namespace zqb
