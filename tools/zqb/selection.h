// Finding what a PATH names in a document, through the library's paths.
#pragma once

#include <optional>
#include <string>

#include "document.h"
#include "group_path.h"

namespace zqbtool {

// Makes the first group path names the current one. Throws Failure:
// kNotFound naming the first step that finds nothing, kFileFailed when the
// path's root is not the document's.
void selectGroup(Document &doc, const GroupPath &path);

// Selects the first group path names and returns how many it names (0, and
// nothing selected, when none; still kFileFailed for another root).
std::size_t selectAll(Document &doc, const GroupPath &path);

// Selects the index-th (from 0) of the groups the last selectAll found.
void selectMatch(Document &doc, std::size_t index);

// The value called name of the current group (its attribute, else the text
// of its first child group called name), or nothing when it has none.
std::optional<std::string> readValue(Document &doc, const std::string &name);

// What the path selected last names for the current group: its @NAME, or
// its own text.
std::optional<std::string> readTarget(Document &doc);

// The current group's name.
std::string groupName(Document &doc);

// " (line N)" for the current group.
std::string lineNote(Document &doc);

}  // namespace zqbtool
