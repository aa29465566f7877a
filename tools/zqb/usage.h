// The help texts of zqb.
#pragma once

#include <string>

#include "commands.h"

namespace zqbtool {

// zqb --help: every command and the common rules.
std::string overallHelp();

// zqb CMD --help.
std::string commandHelp(const Command &command);

// The usage line of a command, shown after a usage error.
std::string usageLine(const Command &command);

// zqb --version: the library's version.
std::string versionText();

}  // namespace zqbtool
