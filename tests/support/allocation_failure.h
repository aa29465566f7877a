// A hook in the test program's operator new: it counts the allocations made
// while it is armed and makes the one numbered failAt (from 1) throw
// std::bad_alloc, as a heap that runs out would. Every allocation of the
// library's containers goes through it.
#pragma once

namespace zqbtest {

// Starts counting from 0; failAt 0 fails none. Any allocation of more than
// failAbove bytes fails too, as in a process whose heap has no such block.
void armAllocations(long failAt, unsigned long failAbove = ~0ul);
// Stops counting; the number of allocations counted since armAllocations().
long disarmAllocations();
// True when an armed allocation has been made to fail.
bool allocationFailed();

}  // namespace zqbtest
