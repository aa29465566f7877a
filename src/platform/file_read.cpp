// The C library's streams read a file alike on every system and report
// failures in errno on each, so one source serves them all.
#include "platform/file_read.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/io_fault.h"

namespace zqb {
namespace {

// The size of an open file, or -1 when it has none (a pipe, a device).
int64_t fileSize(std::FILE *file) {
#ifdef _WIN32
    struct __stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || !(st.st_mode & _S_IFREG)) return -1;
#else
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
#endif
    return static_cast<int64_t>(st.st_size);
}

// Has the system map the pages of bytes at once, before a read writes them:
// one call instead of a fault for every page, which on a large file costs
// more than the read's own copy. Only a hint: where the system has no such
// request, or refuses it, the read faults the pages in as it goes.
void mapPagesForWrite(char *bytes, std::size_t n) {
#if defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kWorthIt = std::size_t(64) << 10;
    if (n < kWorthIt) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(bytes) + n) & ~(page - 1);
    if (to > from) (void)madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)bytes;
    (void)n;
#endif
}

// Reads up to n bytes into bytes, in pieces of a size that stays in the
// cache (for seen, where given), each piece's pages mapped just before (their zeroed lines
// are still in the cache when the read writes them), and returns how many
// came (fewer at the end of the file or on a failure, which ferror tells).
std::size_t readPieces(std::FILE *file, char *bytes, std::size_t n, std::size_t at, const ReadPiece &seen) {
    constexpr std::size_t kPiece = std::size_t(256) << 10;
    std::size_t got = 0;
    while (got < n) {
        const std::size_t want = std::min(kPiece, n - got);
        mapPagesForWrite(bytes + got, want);
        const std::size_t came = std::fread(bytes + got, 1, want, file);
        if (seen && came) seen(at + got, bytes + got, came);
        got += came;
        if (came < want) break;
    }
    return got;
}

}  // namespace

// The whole file in one bulk read. A file is measured before it is read, so
// one too large is refused without reading it; one without a size is
// refused once more bytes came than the caller takes.
FileRead readWholeFile(const char *path, int64_t most, FileBytes &bytes, int &error, const ReadPiece &seen) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(
        injectedFault(IoCall::open) ? nullptr : std::fopen(path, "rb"), std::fclose);
    if (!file) {
        error = errno;
        return FileRead::cannotOpen;
    }
    const int64_t size = fileSize(file.get());
    if (size > most) return FileRead::tooLarge;
    // The size is a hint for the first read; the reads themselves say where
    // the file ends. Headroom for the gap of the first edits, so the text
    // usually grows in its own block; pages not written are never touched,
    // and the block is not filled before the reads write it. One byte more
    // than the caller takes tells a file without a size that is too large; a
    // 32-bit process may hold less still.
    const std::size_t limit =
        static_cast<std::size_t>(std::min<uint64_t>(uint64_t(most) + 1, uint64_t(PTRDIFF_MAX) - 1));
    std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (room >= limit) throw std::bad_alloc();
    FileBytes read;
    read.capacity = std::min(room + room / 2 + 16, limit);
    read.block.reset(new char[read.capacity + 1]);
    std::size_t got = 0;
    for (room += 1;; room = got) {
        if (room > limit - got) room = limit - got;
        if (got + room > read.capacity) {
            // A file longer than its size said (or without one): a block
            // half as large again, the bytes read so far moved over.
            const std::size_t capacity = std::min(limit, std::max(got + room, read.capacity + read.capacity / 2));
            std::unique_ptr<char[]> grown(new char[capacity + 1]);
            std::memcpy(grown.get(), read.block.get(), got);
            read.block = std::move(grown);
            read.capacity = capacity;
        }
        const bool failed = injectedFault(IoCall::read);
        const std::size_t n = failed ? 0 : readPieces(file.get(), read.block.get() + got, room, got, seen);
        got += n;
        if (got > static_cast<uint64_t>(most)) return FileRead::tooLarge;
        if (got == limit) throw std::bad_alloc();
        if (failed || (n < room && std::ferror(file.get()))) {
            error = errno;
            return FileRead::cannotOpen;
        }
        if (n < room) break;
    }
    read.size = got;
    read.block[got] = '\0';
    bytes = std::move(read);
    return FileRead::read;
}

}  // namespace zqb
