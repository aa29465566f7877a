// Runs every workload family and prints its figures.
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench.h"
#include "crypto_bench.h"
#include "edit_bench.h"

int main() {
#if defined(__GLIBC__)
    // Every large block comes fresh from the system, as on a host's first
    // load, whatever the size: otherwise the allocator reuses freed blocks
    // below 32 MB and the small figures leave out the cost of new memory.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    std::printf("zqbdll benchmark (best of several runs; read ms is a plain read of the same file into new memory)\n");
    bench::runLoadBenchmarks();
    bench::runEditBenchmarks();
    std::printf("\nEncryption calls\n");
    runCryptoBench();
    return 0;
}
