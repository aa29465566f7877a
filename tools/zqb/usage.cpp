/*
 * Builds the help texts from the command table and a few shared blocks of rules. The general help
 * lists every command with its summary, while the help of one command starts with its usage line
 * and adds only the blocks that apply to it. Two small predicates decide which blocks those are,
 * and the exit statuses close the rules in both.
 */
#include "usage.h"

#include "zqb.h"

namespace zqbtool {
namespace {

const char *const kPathRules =
    "PATH: the root's name, then a name for each step down: '/' a child, '//' at any depth (a leading '/'\n"
    "is allowed, a leading '//' finds the root too). A step may carry predicates, applied in order: [k] the\n"
    "k-th (from 1), [last()] the last, [@NAME='VALUE'] those whose attribute NAME is VALUE, [CHILD='VALUE']\n"
    "those with a child group CHILD whose text is VALUE (user[@role='admin'][2]). A last step @NAME names\n"
    "the value NAME of the group, text() its own text. The first match is used, get --all reads every one.\n"
    "Quote a PATH with [...] for the shell. The whole language: docs/paths.md.\n";

const char *const kEditRules =
    "EDIT-OPTIONS: the file is replaced safely (a new file renamed over it), or nothing is written when the\n"
    "edit changes nothing. FILE '-' reads standard input and writes the result to standard output.\n"
    "  -o OUT         write the result to OUT ('-': standard output) and leave FILE as it is\n"
    "  -n, --dry-run  write nothing; print the new text (with --diff: the diff only)\n"
    "  --diff         print the change as a unified diff (diff -u); with -n or --check nothing is written\n"
    "  --check        write nothing; status 1 when the edit would change the file, 0 when not\n"
    "  --backup[=SUFFIX]  keep the replaced file as FILE~ (or FILE with SUFFIX)\n";

const char *const kExitStatus =
    "Exit status: 0 success; 1 not found (test: false; --check: the file would change); 2 wrong usage;\n"
    "3 the file cannot be read, is no document with that root, or cannot be written; 4 any other refusal\n"
    "(a name or value XML does not allow, the root to be deleted, a text too long, ...).\n";

// A command edits when it has an apply function; "edit" is matched by name as well, so it gets the
// edit rules whatever its apply holds.
bool editing(const Command &command) { return command.apply != nullptr || std::string(command.name) == "edit"; }

// Lists the exceptions, so a new command gets the PATH rules in its help unless its name is added
// here.
bool takesPath(const Command &command) {
    const std::string name = command.name;
    return name != "new" && name != "encrypt" && name != "decrypt" && name != "cat";
}

}  // namespace

// Ends in a line feed, so commandHelp can put the details straight after it.
std::string usageLine(const Command &command) {
    return std::string("usage: zqb ") + command.name + " " + command.arguments + "\n";
}

std::string overallHelp() {
    std::string text = "usage: zqb COMMAND ARGUMENTS\n"
                       "Reads and changes values of XML files; every byte an edit does not change stays as it was.\n\n";
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        std::string name = kCommands[i].name;
        // Pads the name to 12 characters so the summaries line up: "get" gains nine spaces. A
        // longer name would be cut, and one of exactly 12 would touch its summary.
        name.resize(12, ' ');
        text += "  " + name + kCommands[i].summary + "\n";
    }
    text += "\nPATH: ROOT/GROUP[k]/GROUP[@NAME='VALUE']//GROUP[CHILD='VALUE']/@NAME (zqb COMMAND --help tells more).\n";
    text += kExitStatus;
    text += "zqb COMMAND --help: one command in full; zqb --version: the version; man zqb: the manual.\n";
    return text;
}

std::string commandHelp(const Command &command) {
    std::string text = usageLine(command) + command.details + "\n";
    if (editing(command)) text += std::string(kEditRules) + "\n";
    if (takesPath(command)) text += std::string(kPathRules) + "\n";
    text += kExitStatus;
    text += "\nExample:\n";
    const std::string example = command.example;
    // Indents each line of the example by two spaces. The line feed is copied with its line, so
    // for "a\nb\n" the first pass takes two characters and the next starts at 2. The example must
    // end in a line feed, because the loop moves on by finding one.
    for (std::size_t from = 0; from < example.size();) {
        const std::size_t end = example.find('\n', from);
        text += "  " + example.substr(from, end - from + 1);
        from = end + 1;
    }
    return text;
}

std::string versionText() { return std::string("zqbdll ") + zqb_version() + "\n"; }

}  // namespace zqbtool
