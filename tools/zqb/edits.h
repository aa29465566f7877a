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

// Checks the PATH of a command's arguments (their first); throws UsageError.
void checkEditPath(const std::vector<std::string> &args);

}  // namespace zqbtool
