// A file being replaced is not left half done when the user interrupts the
// tool: SIGINT, SIGTERM, SIGHUP and SIGPIPE (on Windows the console's
// Ctrl-C, Ctrl-Break and close events) that arrive while one lives take
// effect when it ends, so the target is the old file or the new one and the
// save's temporary file is gone.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace zqbtool {

class InterruptionsDeferred {
public:
    InterruptionsDeferred();
    ~InterruptionsDeferred();
    InterruptionsDeferred(const InterruptionsDeferred &) = delete;
    InterruptionsDeferred &operator=(const InterruptionsDeferred &) = delete;

private:
#ifndef _WIN32
    sigset_t saved_;  // the signal mask before
#endif
};

}  // namespace zqbtool
