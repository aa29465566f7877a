/*
 * Turns the words of one command into a CommandLine in a single pass from left to right. The table
 * kOptions gives each option its names, its bit, its way of taking a value and a small function
 * that stores the result. parseCommandLine finds the row, makes the checks and then calls that
 * function, so the functions store without checking. A broken rule throws UsageError out of the
 * pass, and the caller gets no half-filled result. The number of positional arguments is not
 * checked here.
 */
#include "command_line.h"

#include "failure.h"

namespace zqbtool {
namespace {

enum class Argument { kNone, kRequired, kOptional };  // kOptional: only as --name=VALUE

struct OptionRule {
    const char *longName;  // without the dashes
    char shortName;        // 0: none
    Option option;
    Argument argument;
    void (*take)(CommandLine &line, const std::string &value);
};

// Several rows may share one bit: a command that accepts kPreview takes --dry-run, --diff, --check
// and --backup together. The edits of -e and -f go into one list, which keeps their order on the
// command line.
const OptionRule kOptions[] = {
    {"output", 'o', kOutput, Argument::kRequired,
     [](CommandLine &l, const std::string &v) { l.hasOutput = true, l.output = v; }},
    {"key-file", 0, kKeyFile, Argument::kRequired,
     [](CommandLine &l, const std::string &v) { l.hasKeyFile = true, l.keyFile = v; }},
    {"value", 0, kValueForm, Argument::kNone, [](CommandLine &l, const std::string &) { l.valueForm = true; }},
    {"dry-run", 'n', kPreview, Argument::kNone, [](CommandLine &l, const std::string &) { l.dryRun = true; }},
    {"diff", 0, kPreview, Argument::kNone, [](CommandLine &l, const std::string &) { l.diff = true; }},
    {"check", 0, kPreview, Argument::kNone, [](CommandLine &l, const std::string &) { l.check = true; }},
    {"backup", 0, kPreview, Argument::kOptional,
     [](CommandLine &l, const std::string &v) {
         l.backup = true;
         // A plain --backup arrives with an empty value and leaves the suffix at its default "~".
         if (!v.empty()) l.backupSuffix = v;
     }},
    {"all", 0, kAll, Argument::kNone, [](CommandLine &l, const std::string &) { l.all = true; }},
    {"json", 0, kJson, Argument::kNone, [](CommandLine &l, const std::string &) { l.json = true; }},
    {"null", '0', kNull, Argument::kNone, [](CommandLine &l, const std::string &) { l.null = true; }},
    {"allow-missing", 0, kAllowMissing, Argument::kNone,
     [](CommandLine &l, const std::string &) { l.allowMissing = true; }},
    {"text", 0, kText, Argument::kRequired, [](CommandLine &l, const std::string &v) { l.hasText = true, l.text = v; }},
    {"edit", 'e', kEdits, Argument::kRequired,
     [](CommandLine &l, const std::string &v) { l.edits.push_back({false, v}); }},
    {"file", 'f', kEdits, Argument::kRequired,
     [](CommandLine &l, const std::string &v) { l.edits.push_back({true, v}); }},
    {"recursive", 'R', kRecursive, Argument::kNone, [](CommandLine &l, const std::string &) { l.recursive = true; }},
    {"self", 'd', kSelf, Argument::kNone, [](CommandLine &l, const std::string &) { l.self = true; }},
};

const OptionRule *findLong(const std::string &name) {
    for (const OptionRule &rule : kOptions)
        if (name == rule.longName) return &rule;
    return nullptr;
}

const OptionRule *findShort(char name) {
    for (const OptionRule &rule : kOptions)
        if (rule.shortName == name) return &rule;
    return nullptr;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string> &raw, unsigned accepted) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string &word = raw[i];
        // The size test lets "-" and an empty word through as arguments, and makes word[1] below
        // exist.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            line.args.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Parsing goes on after a help option, so a later unknown option still throws.
        if (word == "--help" || word == "-h") {
            line.help = true;
            continue;
        }
        const bool isLong = word[1] == '-';
        const OptionRule *rule = nullptr;
        std::string shown = word, value;
        bool hasValue = false;
        if (isLong) {
            // Without '=', find gives npos and substr takes the whole word. The first '=' splits:
            // --text=a=b gives the value a=b.
            const std::size_t equals = word.find('=');
            shown = word.substr(0, equals);
            if (equals != std::string::npos) hasValue = true, value = word.substr(equals + 1);
            rule = findLong(shown.substr(2));
            if (!rule) throw UsageError("unknown option " + shown);
        } else {
            // Short options are not bundled and take no attached value: -Rd and -oOUT have more
            // than two characters and become arguments.
            rule = word.size() == 2 ? findShort(word[1]) : nullptr;
            // Other words with one dash are arguments: -5, -x.
            if (!rule) {
                line.args.push_back(word);
                continue;
            }
        }
        if (!(accepted & rule->option)) throw UsageError("option " + shown + " is not taken by this command");
        if (rule->argument == Argument::kNone && hasValue) throw UsageError("option " + shown + " takes no value");
        // An optional value is never looked for in the next word: in "--backup .bak" the .bak is
        // an argument.
        if (rule->argument == Argument::kOptional && hasValue && value.empty())
            throw UsageError("option " + shown + "= needs a value after the '='");
        if (rule->argument == Argument::kRequired && !hasValue) {
            if (i + 1 == raw.size()) throw UsageError("option " + shown + " needs an argument");
            // The next word is taken whatever it looks like, even "--" or "-h", and the raised i
            // keeps the loop from reading it again.
            value = raw[++i];
        }
        rule->take(line, value);
    }
    return line;
}

}  // namespace zqbtool
