// zqb: reads and changes XML files from a shell through the library's new
// interface, every byte the command does not change kept as it was.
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

void say(std::FILE *to, const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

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
        return command.apply ? runSingleEdit(command, line) : command.run(line);
    } catch (const UsageError &e) {
        say(stderr, prefix + e.what() + "\n" + usageLine(command));
        return kWrongUsage;
    } catch (const Failure &e) {
        say(stderr, prefix + e.what() + "\n");
        return e.status;
    } catch (const std::bad_alloc &) {
        say(stderr, prefix + "out of memory\n");
        return kRefused;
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
        std::string hint = raw[0] == "uncomment" ? " (rm-comment deletes the comment lines above a group)" : "";
        say(stderr, "zqb: unknown command " + raw[0] + hint + "\nusage: zqb COMMAND ARGUMENTS (zqb --help lists them)\n");
        return kWrongUsage;
    }
    return runCommand(*command, std::vector<std::string>(raw.begin() + 1, raw.end()));
}
