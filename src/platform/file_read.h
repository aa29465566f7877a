// Reading a whole file into memory.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Reads the file at path, byte for byte, into bytes. A file larger than
// most bytes is refused, without reading it when its size is known. error
// receives the errno value of a failure (cannotOpen). Throws std::bad_alloc
// when the bytes do not fit in memory.
FileRead readWholeFile(const char *path, int64_t most, FileBytes &bytes, int &error);

}  // namespace zqb
