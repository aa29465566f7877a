// How a command ends when it does not succeed: the exit status tells which.
#pragma once

#include <stdexcept>
#include <string>

namespace zqbtool {

// The library refused a call (exit status 1); the text is its message.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line is wrong (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace zqbtool
