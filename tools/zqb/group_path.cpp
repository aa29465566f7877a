#include "group_path.h"

#include <climits>

#include "failure.h"
#include "zqbdll.h"

namespace zqbtool {
namespace {

// The k of a "[k]": digits only, from 1 up; -1 when it is not one.
int ordinalOf(const std::string &digits) {
    if (digits.empty() || digits.size() > 9) return -1;
    int k = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        k = k * 10 + (c - '0');
    }
    return k >= 1 ? k : -1;
}

PathStep parseStep(const std::string &path, const std::string &step) {
    PathStep parsed{step, 1};
    const std::size_t open = step.rfind('[');
    if (!step.empty() && step.back() == ']' && open != std::string::npos) {
        parsed.name = step.substr(0, open);
        parsed.ordinal = ordinalOf(step.substr(open + 1, step.size() - open - 2));
        if (parsed.ordinal < 0) throw UsageError("PATH " + path + ": [k] needs a number from 1 up in " + step);
    }
    if (parsed.name.empty()) throw UsageError("PATH " + path + ": empty group name");
    return parsed;
}

void refuse() { throw Refusal(ZQB_getLastError()); }

}  // namespace

std::vector<PathStep> parsePath(const std::string &text) {
    std::vector<PathStep> steps;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = text.find('/', from);
        const std::size_t end = slash == std::string::npos ? text.size() : slash;
        const std::string step = text.substr(from, end - from);
        steps.push_back(parseStep(text, step));
        // The document has one root, found by its name when it is loaded.
        if (steps.size() == 1 && steps[0].name != step) throw UsageError("PATH " + text + ": the root takes no [k]");
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return steps;
}

void selectPath(const std::vector<PathStep> &steps) {
    for (std::size_t level = 1; level < steps.size(); ++level) {
        const PathStep &step = steps[level];
        // Deeper than the library's levels: it refuses with its own message.
        const int32_t at = static_cast<int32_t>(level > INT_MAX ? INT_MAX : level);
        if (!ZQB_getFrstGroup(step.name.c_str(), at)) refuse();
        for (int k = 2; k <= step.ordinal; ++k)
            if (!ZQB_getNextGroup(step.name.c_str(), at)) refuse();
    }
}

}  // namespace zqbtool
