// PATH, the tool's way of naming a group (or a value of one):
//
//   path      = ["/"] root *("/" step) ["/" ("@" NAME / "text()")]
//   root      = NAME
//   step      = NAME *predicate
//   predicate = "[" K "]" / "[last()]" / "[@" NAME "=" QUOTED "]"
//
// K is a number from 1 up; QUOTED a text in '...' or "..." (it cannot hold
// its own quote); blanks may stand around the parts of a predicate.
// Predicates apply in order: user[@role='admin'][2] is the second user whose
// role is admin.
#pragma once

#include <string>
#include <vector>

namespace zqbtool {

struct Predicate {
    enum Kind { kPosition, kLast, kValue } kind = kPosition;
    int position = 1;   // kPosition: the k of [k]
    std::string name;   // kValue: [@name='value']
    std::string value;
};

struct PathStep {
    std::string name;
    std::vector<Predicate> predicates;
    // The step as the tool shows it: server[2], user[@name='bob'].
    std::string shown() const;
};

struct GroupPath {
    // What the path stands for: its group, the group's own text (text(), or
    // the path alone where a command reads a text), or its value @NAME.
    enum Target { kGroup, kText, kValue } target = kGroup;
    std::vector<PathStep> steps;  // the root first
    std::string valueName;        // kValue: the NAME of @NAME

    // The group steps up to and including steps[last], joined with '/'.
    std::string shownUpTo(std::size_t last) const;
    std::string shownGroup() const { return shownUpTo(steps.size() - 1); }
    const std::string &rootName() const { return steps.front().name; }
    const std::string &groupName() const { return steps.back().name; }
};

// The steps of text. Throws UsageError for what does not follow the grammar
// above, for a predicate on the root, and for a name that is not an XML name.
GroupPath parsePath(const std::string &text);

}  // namespace zqbtool
