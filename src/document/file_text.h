// The text a load stores, made from the bytes of a file.
#pragma once

#include "frame/byte_kernels.h"
#include "frame/text_block.h"

namespace zqb {

// The load's look at a file's bytes, taken piece by piece as the file is read
// (the pieces in order, from offset 0): where the first NUL or CR and the
// first byte with bit 7 stand. A text that keeps its bytes as they are looks
// for the latter only (and is told the former stands at 0).
class FileBytesLook {
public:
    explicit FileBytesLook(bool nulsAndCrs) : seen_{nulsAndCrs ? kNone : 0, kNone} {}
    void look(std::size_t at, const char *piece, std::size_t n);
    // What was seen in the first size bytes; size for what was not.
    FileBytesSeen seen(std::size_t size) const;

private:
    static constexpr std::size_t kNone = ~std::size_t(0);
    FileBytesSeen seen_;
};

// Turns the bytes of a file into the text a load stores, in place: every
// CR LF pair becomes one LF, then the end rules of the 500-byte line window
// apply (see file_text.cpp). Returns an offset of the text none of whose
// bytes in front has bit 7 set, where the search for them may start.
std::size_t fileBytesToText(TextBlock &bytes);
// The same with the look at the bytes already taken.
std::size_t fileBytesToText(TextBlock &bytes, FileBytesSeen seen);

}  // namespace zqb
