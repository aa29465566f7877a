// Finding what a PATH names in a document, through the library's selection
// by name and level: the root is level 1, and step k of the path is
// selected at level k, among the children of the group of step k-1.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document.h"
#include "group_path.h"

namespace zqbtool {

// Makes the group of path's steps the current one. Throws Failure: kNotFound
// naming the first step that finds nothing, kFileFailed when the path's root
// is not the document's.
void selectGroup(Document &doc, const GroupPath &path);

// Selects the group of the steps before the last, then returns the ordinals
// (the library's count of matches at that level, from 1) of the groups the
// last step selects: all of them when its predicates pick no one group.
// Throws as selectGroup; an empty list is no failure.
std::vector<int> selectMatches(Document &doc, const GroupPath &path);

// Selects the ordinal-th match of name at level; false when there is none.
bool selectOrdinal(Document &doc, const std::string &name, int level, int ordinal);

// Walks the matches of one name at one level: the library's next selection
// goes on from the last one made at that level, so a walk in order costs
// one selection a match. Nothing else may be selected at that level
// meanwhile.
class MatchWalk {
public:
    MatchWalk(Document &doc, std::string name, int level) : doc_(doc), name_(std::move(name)), level_(level) {}

    // Selects the ordinal-th match; false when there is none.
    bool select(int ordinal);
    // Selects the match after the last one selected (the first at the start).
    bool selectNext();

private:
    bool step(zqb_status status);

    Document &doc_;
    std::string name_;
    int level_;
    int at_ = 0;  // the ordinal selected, 0 for none
};

// The value called name of the current group (its attribute, else the text
// of its first child group called name), or nothing when it has none.
std::optional<std::string> readValue(Document &doc, const std::string &name);

// What a path's target reads: its @NAME, or the group's own text.
std::string targetValueName(const GroupPath &path);

// " (line N)" for the group the first steps of path select in the text as
// it stands, "" when the line cannot be told.
std::string lineNote(Document &doc, const GroupPath &path, std::size_t lastStep);

}  // namespace zqbtool
