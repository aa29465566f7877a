// PATH: the root's name, then group names separated by '/', each with an
// optional [k] for the k-th match at that level (config/server[2]).
#pragma once

#include <string>
#include <vector>

namespace zqbtool {

struct PathStep {
    std::string name;
    int ordinal = 1;  // the k of [k]
};

// The steps of text, the root first. Throws UsageError for an empty step, a
// [k] that is not a number from 1 up, or a [k] on the root.
std::vector<PathStep> parsePath(const std::string &text);

// Selects the groups of the steps below the root, one level each, in the
// loaded document; the last one becomes the current group. Throws Refusal
// with the library's message.
void selectPath(const std::vector<PathStep> &steps);

}  // namespace zqbtool
