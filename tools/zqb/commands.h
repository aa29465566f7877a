// The subcommands of zqb, each a short sequence of library calls.
#pragma once

#include <cstddef>
#include <string>

#include "command_line.h"

namespace zqbtool {

struct Command {
    const char *name;
    const char *arguments;  // the argument part of its usage line
    const char *summary;    // one line for the command list
    const char *details;    // its own help text, behind the usage line
    unsigned options;       // the Option values it takes
    std::size_t minArgs;
    std::size_t maxArgs;
    int (*run)(const CommandLine &line);
};

extern const Command kCommands[];
extern const std::size_t kCommandCount;

// The command called name, or null.
const Command *findCommand(const std::string &name);

}  // namespace zqbtool
