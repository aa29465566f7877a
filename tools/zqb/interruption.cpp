#include "interruption.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#else
#include <initializer_list>
#endif

namespace zqbtool {

#ifdef _WIN32
namespace {

std::atomic<int> deferring{0};

// Runs on a thread of its own: it waits until the file is replaced, then
// lets the default handler end the process.
BOOL WINAPI waitForTheSave(DWORD) {
    while (deferring.load() > 0) Sleep(10);
    return FALSE;
}

}  // namespace

InterruptionsDeferred::InterruptionsDeferred() {
    if (deferring.fetch_add(1) == 0) SetConsoleCtrlHandler(waitForTheSave, TRUE);
}

InterruptionsDeferred::~InterruptionsDeferred() {
    if (deferring.fetch_sub(1) == 1) SetConsoleCtrlHandler(waitForTheSave, FALSE);
}
#else
InterruptionsDeferred::InterruptionsDeferred() {
    sigset_t deferred;
    sigemptyset(&deferred);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&deferred, signal);
    sigprocmask(SIG_BLOCK, &deferred, &saved_);
}

// Signals that came meanwhile are delivered as the mask is put back.
InterruptionsDeferred::~InterruptionsDeferred() {
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}
#endif

}  // namespace zqbtool
