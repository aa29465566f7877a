// The change between two texts as a unified diff (diff -u): three lines of
// context, lines split after each LF and compared with their line ends.
#pragma once

#include <string>
#include <string_view>

namespace zqbtool {

// "" when the texts are equal. The labels follow "--- " and "+++ ".
std::string unifiedDiff(std::string_view before, std::string_view after, const std::string &fromLabel,
                        const std::string &toLabel);

}  // namespace zqbtool
