// zqb: reads and changes one XML file from a shell through the library's
// calls, so its results and messages are the library's.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "command_line.h"
#include "commands.h"
#include "failure.h"
#include "usage.h"

using namespace zqbtool;

namespace {

constexpr int kSuccess = 0;
constexpr int kRefused = 1;
constexpr int kWrongUsage = 2;

void say(std::FILE *to, const std::string &text) { std::fputs(text.c_str(), to); }

int runCommand(const Command &command, const std::vector<std::string> &raw) {
    const std::string prefix = std::string("zqb: ") + command.name + ": ";
    try {
        const CommandLine line = parseCommandLine(raw, command.options);
        if (line.help) {
            say(stdout, commandHelp(command));
            return kSuccess;
        }
        if (line.args.size() < command.minArgs || line.args.size() > command.maxArgs)
            throw UsageError(line.args.size() < command.minArgs ? "missing arguments" : "too many arguments");
        return command.run(line);
    } catch (const UsageError &e) {
        say(stderr, prefix + e.what() + "\n" + usageLine(command));
        return kWrongUsage;
    } catch (const std::exception &e) {
        say(stderr, prefix + e.what() + "\n");
        return kRefused;
    }
}

}  // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    // Documents pass through standard input and output byte for byte, and
    // every line the tool writes ends with LF, as on the other platforms.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::vector<std::string> raw(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    if (raw.empty()) {
        say(stderr, overallHelp());
        return kWrongUsage;
    }
    if (raw[0] == "--help" || raw[0] == "-h") {
        say(stdout, overallHelp());
        return kSuccess;
    }
    if (raw[0] == "--version") {
        say(stdout, versionText());
        return kSuccess;
    }
    const Command *command = findCommand(raw[0]);
    if (!command) {
        say(stderr, "zqb: unknown command " + raw[0] + "\nusage: zqb COMMAND ARGUMENTS (zqb --help lists them)\n");
        return kWrongUsage;
    }
    return runCommand(*command, std::vector<std::string>(raw.begin() + 1, raw.end()));
}
