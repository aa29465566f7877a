// The editing commands, each applied to a loaded document: the arguments
// are the command's behind FILE.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "document.h"

namespace zqbtool {

void applySet(Document &doc, const std::vector<std::string> &args, const CommandLine &line);
void applyAdd(Document &doc, const std::vector<std::string> &args, const CommandLine &line);
void applyRm(Document &doc, const std::vector<std::string> &args, const CommandLine &line);
void applyComment(Document &doc, const std::vector<std::string> &args, const CommandLine &line);
void applyRmComment(Document &doc, const std::vector<std::string> &args, const CommandLine &line);

// The root a command's arguments name (their PATH's first step).
std::string rootOfEdit(const std::vector<std::string> &args);

}  // namespace zqbtool
