// The arguments of one command: its positional arguments and its options.
#pragma once

#include <string>
#include <vector>

namespace zqbtool {

// The options a command accepts (a bit set).
enum Option : unsigned {
    kOutput = 1u << 0,        // -o OUT
    kKeyFile = 1u << 1,       // --key-file F
    kValueForm = 1u << 2,     // --value
    kPreview = 1u << 3,       // -n/--dry-run, --diff, --check, --backup[=SUFFIX]
    kAll = 1u << 4,           // --all
    kJson = 1u << 5,          // --json
    kNull = 1u << 6,          // -0/--null
    kAllowMissing = 1u << 7,  // --allow-missing
    kText = 1u << 8,          // --text T
    kEdits = 1u << 9,         // -e EDIT, -f SCRIPT
    kRecursive = 1u << 10,    // -R/--recursive
    kSelf = 1u << 11,         // -d/--self
};

// Where the edits of `zqb edit` come from, in the order given.
struct EditSource {
    bool isScript;     // -f SCRIPT ("-": standard input), else -e EDIT
    std::string text;  // the edit, or the script's file name
};

struct CommandLine {
    std::vector<std::string> args;  // positional arguments, in order
    bool help = false;
    bool hasOutput = false;
    std::string output;  // -o OUT
    bool hasKeyFile = false;
    std::string keyFile;  // --key-file F
    bool valueForm = false;
    bool dryRun = false;
    bool diff = false;
    bool check = false;
    bool backup = false;
    std::string backupSuffix = "~";
    bool all = false;
    bool json = false;
    bool null = false;
    bool allowMissing = false;
    bool hasText = false;
    std::string text;  // --text T
    std::vector<EditSource> edits;
    bool recursive = false;
    bool self = false;
};

// Splits raw into options and positional arguments. Options may stand
// anywhere before "--"; "-" and words that begin with one dash but are no
// option (such as -5) are positional. A long option takes its argument as
// the next word or after '='. Throws UsageError for an unknown option, one
// the command does not take, or one that lacks its argument.
CommandLine parseCommandLine(const std::vector<std::string> &raw, unsigned accepted);

}  // namespace zqbtool
