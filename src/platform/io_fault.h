// The file services' system calls, by kind, and the test programs' way of
// making one fail. Only the test programs' copy of this layer is built with
// ZQB_IO_FAULTS and asks their hook; the library's copy never fails a call
// on purpose.
#pragma once

#include <cerrno>

namespace zqb {

enum class IoCall {
    open,          // a file opened or created
    read,
    write,         // bytes written, or a file cut to its length
    sync,          // a file's or a folder's data put on the disk
    setOwner,
    setMode,       // permission bits
    setAttribute,  // an extended attribute set or removed
    link,          // a name given to a file made without one
    rename,        // a file put in the target's place
    close,
};

#ifdef ZQB_IO_FAULTS
// Defined by the test program: true when this call is to fail, with the
// errno value it sets in error.
bool ioFaultHook(IoCall call, int &error);
#endif

// True when the call is to fail without being made; errno then holds the
// reason, as after a real failure.
inline bool injectedFault([[maybe_unused]] IoCall call) {
#ifdef ZQB_IO_FAULTS
    int error = 0;
    if (ioFaultHook(call, error)) {
        errno = error;
        return true;
    }
#endif
    return false;
}

}  // namespace zqb
