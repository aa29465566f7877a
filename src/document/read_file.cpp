#include "document/read_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>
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
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(path, ignored);
    std::size_t room = ignored || size >= kMaxText ? 0 : static_cast<std::size_t>(size);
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

std::vector<int32_t> highByteOffsets(const std::string &text) {
    std::vector<int32_t> offsets;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Eight bytes at a time: most texts hold none.
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (!(word & 0x8080808080808080ULL)) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (bytes[k] & 0x80) offsets.push_back(static_cast<int32_t>(k));
    }
    for (; i < n; ++i)
        if (bytes[i] & 0x80) offsets.push_back(static_cast<int32_t>(i));
    return offsets;
}

}  // namespace

uint8_t readFile(const char *path, const char *rootName) {
    clearState();
    LibraryState &s = state();
    std::string bytes;
    // A file that cannot be read leaves no document, so a later save cannot
    // write an empty text over a file.
    if (!readWholeFile(path, bytes)) return reportError("No such file %s(pass1/2)", path);
    fileBytesToText(bytes);
    s.highBytes = highByteOffsets(bytes);
    s.docText.swap(bytes);
    dropMatchesFrom(0);
    s.fileName = path;

    maskText();
    findRoot(rootName);
    if (s.levelTable[1].nameEnd == 0 || s.levelTable[1].closeStart == 0)
        return reportError("Can't find %s %s", "ROOT", rootName);
    return 1;
}

}  // namespace zqb
