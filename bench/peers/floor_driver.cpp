// The floor: the file read into new memory with fread and written out with
// fwrite, which every library that loads and saves pays at least.
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "driver.h"

namespace peer {
namespace {

// The whole file in a new block; null when it cannot be read.
char *readAll(const char *in, std::size_t &size) {
    struct stat st;
    std::FILE *f = std::fopen(in, "rb");
    if (!f || fstat(fileno(f), &st) != 0) {
        if (f) std::fclose(f);
        return nullptr;
    }
    size = static_cast<std::size_t>(st.st_size);
    char *bytes = static_cast<char *>(std::malloc(size + 1));
    const bool ok = bytes && std::fread(bytes, 1, size, f) == size;
    std::fclose(f);
    if (!ok) std::free(bytes);
    return ok ? bytes : nullptr;
}

}  // namespace

Outcome loadSave(const char *in, const char *out) {
    std::size_t size = 0;
    char *bytes = readAll(in, size);
    if (!bytes) return failed("read");
    std::FILE *f = std::fopen(out, "wb");
    const bool ok = f && std::fwrite(bytes, 1, size, f) == size;
    if (f && std::fclose(f) != 0) return failed("write");
    return ok ? Outcome{} : failed("write");
}

Outcome editMiddle(const char *in, const char *out, int, const char *) { return loadSave(in, out); }

Outcome readIds(const char *in) {
    std::size_t size = 0;
    return readAll(in, size) ? Outcome{} : failed("read");
}

Outcome build(int, const char *) { return unsupported(); }
Outcome crypt(int, int) { return unsupported(); }

}  // namespace peer
