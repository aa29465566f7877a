// A hook in the test program's build of the platform layer: it logs the
// file calls made while it is armed and makes chosen ones fail with an errno
// value, as a disk, a file system or a permission would: the call numbered
// ordinal (from 1) among the calls of its kind.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "platform/io_fault.h"

namespace zqbtest {

struct IoFault {
    zqb::IoCall kind;
    long ordinal;
    int error = EIO;
};

// Starts logging from an empty log and counting from 0.
void armIoFaults(std::vector<IoFault> faults = {});
// Stops logging; the calls made since armIoFaults(), in order.
std::vector<zqb::IoCall> disarmIoFaults();
// How many of the armed faults have been made.
std::size_t injectedIoFaults();

std::string ioCallName(zqb::IoCall call);

}  // namespace zqbtest
