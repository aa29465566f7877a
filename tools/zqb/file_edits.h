// Editing files: one load, every edit, one save per file; the edits apply
// all or none. Previews (--dry-run, --diff), --check and --backup.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"

namespace zqbtool {

struct Edit {
    const Command *command;
    std::vector<std::string> args;  // behind FILE
    CommandLine line;               // the edit's own options
    std::string shown;              // for messages: "edit 2 (set config/server port 1)"
};

// Applies edits to each of files, as line's options ask; a failing file is
// left untouched and named on standard error with the edit that failed.
// Returns the worst status of the files.
int editFiles(const std::string &commandName, const CommandLine &line, const std::vector<std::string> &files,
              const std::vector<Edit> &edits);

// An editing command's words (the command first, FILE left out) as an Edit.
// Throws UsageError for an unknown command or wrong arguments.
Edit editFromWords(const std::vector<std::string> &words, const std::string &shown);

}  // namespace zqbtool
