// Reading a whole file into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace zqb {

enum class FileRead {
    read,
    cannotOpen,  // the file could not be opened, or a read failed
    tooLarge,    // more than the most bytes the caller takes
};

// A file's bytes as read: block holds capacity + 1 bytes, the first size of
// them the file's, then a NUL; the rest of the block was never written.
struct FileBytes {
    std::unique_ptr<char[]> block;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::string_view view() const { return {block.get(), size}; }
};

// Called with each piece of a file as it is read (its offset in the file,
// its bytes, its length), while the bytes are still in the cache: a look at
// every byte costs less there than in a pass of its own afterwards.
using ReadPiece = std::function<void(std::size_t at, const char *piece, std::size_t n)>;

// Reads the file at path, byte for byte, into bytes, handing each piece to
// seen where one is given. A file larger than most bytes is refused, without
// reading it when its size is known. error receives the errno value of a
// failure (cannotOpen). Throws std::bad_alloc when the bytes do not fit in
// memory.
FileRead readWholeFile(const char *path, int64_t most, FileBytes &bytes, int &error, const ReadPiece &seen = nullptr);

}  // namespace zqb
