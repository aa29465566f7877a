// Paths: a small XPath-like language that names groups by their names,
// their places and their values, evaluated over the text's tags.
//
//   path      = ["/" / "//"] step *(("/" / "//") step) ["/" ("@" NAME / "text()")]
//   step      = NAME *predicate
//   predicate = "[" (K / "last()" / "@" NAME "=" QUOTED / NAME "=" QUOTED) "]"
//
// The first step names the root ("//" first: any group of that name, the
// root included); "/" a child of the step before, "//" a group at any depth
// inside it. A path inside a group begins with a child's name or "//" (or is
// @NAME or text() alone, for the group's own value or text). Predicates filter in order, each among the groups one parent
// holds: [k] the k-th (from 1), [last()] the last, [@A='V'] those whose
// attribute A is V, [C='V'] those with a child C whose own text is V. QUOTED
// is '...' or "..." (it cannot hold its own quote); blanks may stand around
// a predicate's parts. Names are matched as written, prefix and all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/state.h"

namespace zqb {

struct PathPredicate {
    enum Kind { kPosition, kLast, kAttribute, kChild } kind = kPosition;
    int32_t position = 1;  // kPosition
    std::string name;      // kAttribute, kChild
    std::string value;
};

struct PathStep {
    bool descendants = false;  // reached by "//"
    std::string name;
    std::vector<PathPredicate> predicates;
    std::size_t shownEnd = 0;  // where the step ends in the path's text
};

struct Path {
    enum Target { kGroup, kText, kValue } target = kGroup;
    bool relative = false;  // it starts inside a group, not at the root
    std::string text;  // as given
    std::vector<PathStep> steps;
    std::string valueName;  // kValue: the NAME of a final @NAME
};

// The most steps a path has: the root and 30 levels below it.
constexpr std::size_t kMostPathSteps = kMaxLevel + 1;

// Parses text into path (relative: a path inside a group). False with why
// set when it does not follow the grammar; xmlNames: every name must be an
// XML name.
bool parsePath(std::string_view text, bool xmlNames, bool relative, Path &path, std::string &why);

// The groups a path matched, each by the chain of selections that reaches it.
struct PathMatches {
    struct Node {
        int32_t matchPos = 0;  // its start tag
        int32_t parent = -1;   // index of the node it was found in, -1 for the root
        int32_t ordinal = 0;   // its count among the matches of its name there
        int32_t level = 1;     // the level it is selected at
        int32_t step = 0;      // the step that found it; -k for the base's group at level k + 1
    };
    Path path;
    std::vector<Node> nodes;
    int32_t from = 0;                    // a path inside a group: the level it starts from
    std::vector<std::string> baseNames;  // and the names of the groups down to it
    uint32_t baseAnyDepth = 0;           // and which of them a search at any depth found
    std::vector<int32_t> results;  // indices into nodes, in document order
    std::size_t stepsMatched = 0;  // leading steps that found a group
    bool complete = false;         // results holds every match, not only the first
    uint64_t textChanges = 0;      // the document's count when they were found
    bool valid = false;
};

// Finds the matches of matches.path in d's text from its root (a relative
// path: from the group selected at level from): every one, or (all false) at
// least the first in document order. Changes the selection. False with the
// reason reported when nothing matches.
bool findPathMatches(Document &d, bool all, int32_t from, PathMatches &matches);

// Makes the index-th result the current group, its chain of selections the
// levels above it.
void selectPathNode(Document &d, const PathMatches &matches, int32_t node);

// A path that names the group at level alone (its ancestors the levels
// above): the root's name, then name[k] for each group down to it, k
// counting the children of that name of the group above. False when a
// level's group cannot be found inside the one above.
// cursor keeps where the last walk at any depth stopped, so that the paths
// of matches asked for in document order cost one walk together.
struct GroupPathCursor {
    struct Frame {
        std::string step;                               // name[k]
        std::unordered_map<std::string, int32_t> seen;  // the children met so far, by name
    };
    int32_t ownerOpen = -1;
    uint64_t textChanges = 0;
    int32_t resumeAt = 0;
    std::vector<Frame> frames;
};
bool groupPath(Document &d, int level, GroupPathCursor &cursor, std::string &out);

}  // namespace zqb
