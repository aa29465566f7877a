/*
 * Replaces the program's global operator new and delete, so that a test can count heap allocations
 * and make chosen ones fail. The throwing forms call allocate() directly, the nothrow forms
 * through allocateOrNull(), which turns the exception into null. Memory comes from malloc, so each
 * delete must use free.
 */
#include "support/allocation_failure.h"

#include <cstdlib>
#include <new>

namespace {

bool armed = false;
long counted = 0;
long failing = 0;
bool failed = false;
std::size_t failingAbove = 0;

void *allocate(std::size_t size) {
    if (armed) {
        // The count rises before the size is looked at, so an allocation refused for its size is
        // counted too. With failing 3, the third call throws and later ones pass again, unless too
        // large.
        if (++counted == failing || size > failingAbove) {
            failed = true;
            throw std::bad_alloc();
        }
    }
    // malloc(0) may return null, which would look like an exhausted heap.
    void *p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void *allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

}  // namespace

namespace zqbtest {

void armAllocations(long failAt, unsigned long failAbove) {
    counted = 0;
    failingAbove = failAbove;
    failing = failAt;
    failed = false;
    armed = true;
}

long disarmAllocations() {
    armed = false;
    return counted;
}

bool allocationFailed() { return failed; }

}  // namespace zqbtest

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocateOrNull(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocateOrNull(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
