#include "command_line.h"

#include "failure.h"

namespace zqbtool {
namespace {

void requireAccepted(unsigned accepted, Option option, const std::string &word) {
    if (!(accepted & option)) throw UsageError("option " + word + " is not taken by this command");
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string> &raw, unsigned accepted) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string &word = raw[i];
        if (optionsEnded || word == "-" || word.empty() || word[0] != '-' ||
            (word[1] != '-' && word != "-o" && word != "-h")) {
            line.args.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            line.help = true;
        } else if (word == "-o" || word == "--key-file") {
            const bool output = word == "-o";
            requireAccepted(accepted, output ? kOutput : kKeyFile, word);
            if (i + 1 == raw.size()) throw UsageError("option " + word + " needs an argument");
            (output ? line.hasOutput : line.hasKeyFile) = true;
            (output ? line.output : line.keyFile) = raw[++i];
        } else if (word == "--value") {
            requireAccepted(accepted, kValueForm, word);
            line.valueForm = true;
        } else {
            throw UsageError("unknown option " + word);
        }
    }
    return line;
}

}  // namespace zqbtool
