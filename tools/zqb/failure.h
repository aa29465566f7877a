// How a command ends when it does not succeed: the exit status tells which,
// the text is the message behind "zqb: COMMAND: ".
#pragma once

#include <stdexcept>
#include <string>

namespace zqbtool {

enum ExitStatus : int {
    kSuccess = 0,
    kNotFound = 1,    // no such group or value; --check: would change; test: false
    kWrongUsage = 2,  // the command line is wrong
    kFileFailed = 3,  // the file cannot be read, is no document with that root, or cannot be written
    kRefused = 4,     // any other refusal: too long, a name or value the library cannot write, ...
};

struct Failure : std::runtime_error {
    Failure(ExitStatus code, const std::string &message) : std::runtime_error(message), status(code) {}
    ExitStatus status;
};

// The command line is wrong: its usage line follows the message.
struct UsageError : Failure {
    explicit UsageError(const std::string &message) : Failure(kWrongUsage, message) {}
};

}  // namespace zqbtool
