#include "document/read_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "document/file_text.h"
#include "document/mask.h"
#include "document/root.h"
#include "frame/document.h"
#include "frame/errors.h"

namespace zqb {
namespace {

constexpr std::size_t kMaxText = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

// The whole file in one bulk read; false when it cannot be opened or read.
bool readWholeFile(const char *path, std::string &bytes) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    // The size is a hint for the first read; the reads themselves say where
    // the file ends.
    std::error_code sizeUnknown;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeUnknown);
    std::size_t room = sizeUnknown || size >= kMaxText ? 0 : static_cast<std::size_t>(size);
    // Headroom for the gap of the first edits, so the text usually grows in
    // its own block; pages not written are never touched.
    bytes.reserve(room + room / 2 + 16);
    std::size_t got = 0;
    bool ok = true;
    for (room += 1;; room = bytes.size()) {
        if (got + room > kMaxText + 1) {
            std::fclose(file);
            throw std::bad_alloc();  // beyond the 32-bit offsets of the text
        }
        bytes.resize(got + room);
        const std::size_t n = std::fread(&bytes[got], 1, room, file);
        got += n;
        if (n < room) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    bytes.resize(got);
    return ok;
}

// True when the first line end in the file's bytes is a CR LF pair.
bool firstLineEndIsCrLf(const std::string &bytes) {
    const std::size_t end = bytes.find_first_of("\r\n");
    return end != std::string::npos && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
}

}  // namespace

uint8_t readFile(const char *path, const char *rootName) {
    clearState();
    LibraryState &s = state();
    std::string bytes;
    // A file that cannot be read leaves no document, so a later save cannot
    // write an empty text over a file.
    if (!readWholeFile(path, bytes)) return reportError("No such file %s(pass1/2)", path);
    s.crLfLineEnds = firstLineEndIsCrLf(bytes);
    fileBytesToText(bytes);
    std::vector<int32_t> high = highByteOffsets(bytes);
    installText(std::move(bytes), std::move(high));
    s.fileName = path;

    maskText();
    findRoot(rootName);
    if (s.levelTable[1].nameEnd == 0 || s.levelTable[1].closeStart == 0)
        return reportError("Can't find %s %s", "ROOT", rootName);
    return 1;
}

}  // namespace zqb
