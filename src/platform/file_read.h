// Reading a whole file into memory.
#pragma once

#include <cstdint>
#include <string>

namespace zqb {

enum class FileRead {
    read,
    cannotOpen,  // the file could not be opened, or a read failed
    tooLarge,    // more than the most bytes the caller takes
};

// Reads the file at path, byte for byte, into bytes. A file larger than
// most bytes is refused, without reading it when its size is known. error
// receives the errno value of a failure (cannotOpen). Throws std::bad_alloc
// when the bytes do not fit in memory.
FileRead readWholeFile(const char *path, int64_t most, std::string &bytes, int &error);

}  // namespace zqb
