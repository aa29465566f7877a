// The subcommands of zqb.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "command_line.h"
#include "document.h"

namespace zqbtool {

struct Command {
    const char *name;
    const char *arguments;  // the argument part of its usage line
    const char *summary;    // one line for the command list
    const char *details;    // its own help text, behind the usage line
    const char *example;    // lines of shell, for its help
    unsigned options;       // the Option values it takes
    std::size_t minArgs;
    std::size_t maxArgs;
    // A command that reads or makes something: runs it, returns the status.
    int (*run)(const CommandLine &line);
    // An editing command: applies it to a loaded document; args are its
    // arguments behind FILE (so it can stand in an edit script too).
    void (*apply)(Document &doc, const std::vector<std::string> &args, const CommandLine &line);
};

extern const Command kCommands[];
extern const std::size_t kCommandCount;

// The command called name, or null.
const Command *findCommand(const std::string &name);

// Runs an editing command on its FILE, args[0].
int runSingleEdit(const Command &command, const CommandLine &line);

// The options an editing command takes only on its own command line, not in
// an edit script.
constexpr unsigned kEditOnlyOptions = kOutput | kPreview;

}  // namespace zqbtool
