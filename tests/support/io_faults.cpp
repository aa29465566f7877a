/*
 * Logs each file call reported to ioFaultHook() while armed and tells the caller whether to fail
 * it. Arming clears the log, the counts and the injected total; disarming hands over the log but
 * leaves that total readable.
 */
#include "support/io_faults.h"

#include <map>
#include <utility>

namespace {

bool armed = false;
std::vector<zqb::IoCall> calls;
std::vector<zqbtest::IoFault> armedFaults;
std::map<zqb::IoCall, long> counted;
std::size_t injected = 0;

}  // namespace

namespace zqb {

bool ioFaultHook(IoCall call, int &error) {
    if (!armed) return false;
    calls.push_back(call);
    // Each kind has its own count, and a kind not yet seen starts at 0. After open, write, write,
    // the last call has ordinal 2 and matches a fault of kind write, ordinal 2.
    const long ordinal = ++counted[call];
    for (const zqbtest::IoFault &fault : armedFaults) {
        if (fault.kind == call && fault.ordinal == ordinal) {
            ++injected;
            error = fault.error;
            return true;
        }
    }
    return false;
}

}  // namespace zqb

namespace zqbtest {

void armIoFaults(std::vector<IoFault> faults) {
    calls.clear();
    counted.clear();
    armedFaults = std::move(faults);
    injected = 0;
    armed = true;
}

std::vector<zqb::IoCall> disarmIoFaults() {
    armed = false;
    // The log is moved out, so fetch it once for each arming.
    return std::move(calls);
}

std::size_t injectedIoFaults() { return injected; }

std::string ioCallName(zqb::IoCall call) {
    switch (call) {
        case zqb::IoCall::open: return "open";
        case zqb::IoCall::read: return "read";
        case zqb::IoCall::write: return "write";
        case zqb::IoCall::sync: return "sync";
        case zqb::IoCall::setOwner: return "set owner";
        case zqb::IoCall::setMode: return "set mode";
        case zqb::IoCall::setAttribute: return "set attribute";
        case zqb::IoCall::link: return "link";
        case zqb::IoCall::rename: return "rename";
        case zqb::IoCall::close: return "close";
    }
    return "?";
}

}  // namespace zqbtest
