// PATH, the tool's way of naming groups (or a value of one): the library's
// path language (see docs/paths.md), checked before a file is read.
#pragma once

#include <string>

namespace zqbtool {

struct GroupPath {
    // What the path stands for: its groups, the group's own text (text(), or
    // the path alone where a command reads a text), or its value @NAME.
    enum Target { kGroup, kText, kValue } target = kGroup;
    std::string text;       // as the user gave it
    std::string group;      // the part that names the groups: text without a final /@NAME or /text()
    std::string valueName;  // kValue: the NAME of @NAME
};

// The path of text. Throws UsageError, with the library's reason, for a
// text that is no path.
GroupPath parsePath(const std::string &text);

}  // namespace zqbtool
