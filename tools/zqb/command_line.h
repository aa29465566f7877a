// The arguments of one command: its positional arguments and its options.
#pragma once

#include <string>
#include <vector>

namespace zqbtool {

// The options a command accepts.
enum Option : unsigned { kOutput = 1, kKeyFile = 2, kValueForm = 4 };

struct CommandLine {
    std::vector<std::string> args;  // positional arguments, in order
    bool help = false;
    bool hasOutput = false;
    std::string output;   // -o OUT
    bool hasKeyFile = false;
    std::string keyFile;  // --key-file F
    bool valueForm = false;  // --value
};

// Splits raw into options and positional arguments. Options may stand
// anywhere before "--"; "-" and other words that begin with one dash (such
// as -5) are positional. Throws UsageError for an option the command does not
// take or one that lacks its argument.
CommandLine parseCommandLine(const std::vector<std::string> &raw, unsigned accepted);

}  // namespace zqbtool
