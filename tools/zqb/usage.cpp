#include "usage.h"

#include "zqbdll.h"

namespace zqbtool {
namespace {

const char *const kCommonRules =
    "PATH is the root's name, then group names separated by '/', each with an optional [k] for the\n"
    "k-th match at that level (config/server[2]); a match counts at any depth inside its parent.\n"
    "Edits rewrite FILE in place, or write OUT with -o. FILE '-' reads standard input and writes the\n"
    "result to standard output. Every byte the command does not change stays as it was, line ends\n"
    "included; empty tags are written as a start and an end tag.\n"
    "Exit status: 0 success, 1 the library refused (its message on standard error), 2 wrong usage.\n";

}  // namespace

std::string usageLine(const Command &command) {
    return std::string("usage: zqb ") + command.name + " " + command.arguments + "\n";
}

std::string overallHelp() {
    std::string text = "usage: zqb COMMAND ARGUMENTS\n"
                       "Reads and changes values of an XML file without reformatting it.\n\n";
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        const Command &c = kCommands[i];
        std::string call = std::string(c.name) + " " + c.arguments;
        text += "  " + call + "\n      " + c.summary + "\n";
    }
    text += "\n";
    text += kCommonRules;
    text += "zqb COMMAND --help tells more about one command; zqb --version gives the library's version.\n";
    return text;
}

std::string commandHelp(const Command &command) { return usageLine(command) + command.details + "\n" + kCommonRules; }

std::string versionText() { return std::string("zqbdll ") + ZQB_getVersion() + " " + ZQB_getDate() + "\n"; }

}  // namespace zqbtool
