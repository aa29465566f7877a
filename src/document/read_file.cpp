#include "document/read_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "document/file_text.h"
#include "document/mask.h"
#include "document/root.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/rollback.h"

namespace zqb {
namespace {

enum class FileRead { read, cannotOpen, tooLarge };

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

// The whole file in one bulk read. A file is measured before it is read, so
// one too large for a text is refused without reading it; one without a
// size is refused once more bytes came than a text holds.
FileRead readWholeFile(const char *path, std::string &bytes) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return FileRead::cannotOpen;
    const int64_t size = fileSize(file.get());
    if (size > kMaxTextLength) return FileRead::tooLarge;
    // The size is a hint for the first read; the reads themselves say where
    // the file ends. Headroom for the gap of the first edits, so the text
    // usually grows in its own block; pages not written are never touched.
    // One byte more than a text holds tells a file without a size that is too
    // large; a 32-bit process may hold less still.
    const std::size_t most = std::min(static_cast<std::size_t>(kMaxTextLength) + 1, bytes.max_size());
    std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (room >= most) throw std::bad_alloc();
    bytes.reserve(std::min(room + room / 2 + 16, most));
    std::size_t got = 0;
    for (room += 1;; room = bytes.size()) {
        if (room > most - got) room = most - got;
        bytes.resize(got + room);
        const std::size_t n = std::fread(&bytes[got], 1, room, file.get());
        got += n;
        if (got > static_cast<std::size_t>(kMaxTextLength)) return FileRead::tooLarge;
        if (got == most) throw std::bad_alloc();
        if (n < room) break;
    }
    bytes.resize(got);
    return std::ferror(file.get()) ? FileRead::cannotOpen : FileRead::read;
}

// True when the first line end in the file's bytes is a CR LF pair.
bool firstLineEndIsCrLf(const std::string &bytes) {
    const std::size_t end = bytes.find_first_of("\r\n");
    return end != std::string::npos && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
}

}  // namespace

uint8_t installDocument(Document &d, std::string bytes, const char *rootName) {
    if (d.mode.textLineEnds) {
        d.crLfLineEnds = firstLineEndIsCrLf(bytes);
        fileBytesToText(bytes);
    }
    std::vector<int32_t> high = highByteOffsets(bytes);
    installText(d, std::move(bytes), std::move(high));

    maskText(d);
    std::string firstName;
    if (!rootName) rootName = (firstName = firstElementName(d)).c_str();
    findRoot(d, rootName);
    d.changed = false;
    if (d.levelTable[1].nameEnd == 0 || d.levelTable[1].closeStart == 0)
        return reportError(d, ZQB_ERR_NOT_FOUND, "Can't find %s %s", "ROOT", rootName);
    return 1;
}

uint8_t readFile(Document &d, const char *path, const char *rootName, bool withReason) {
    clearState(d);
    failedLoadLeavesNoDocument(d);
    // The path is copied before the text changes and kept only once the load
    // cannot run out of memory any more.
    std::string newFileName(path);
    std::string bytes;
    // A file that cannot be read leaves no document, so a later save cannot
    // write an empty text over a file.
    errno = 0;
    switch (readWholeFile(path, bytes)) {
        case FileRead::read: break;
        case FileRead::cannotOpen:
            if (withReason)
                return reportError(d, ZQB_ERR_FILE, "Cannot open file %s: %s", path,
                                   std::strerror(errno ? errno : EIO));
            return reportError(d, ZQB_ERR_FILE, "No such file %s(pass1/2)", path);
        case FileRead::tooLarge: return reportError(d, ZQB_ERR_TOO_LONG, "%s", kDocumentTooLarge);
    }
    // The root's name may point into the old text's file name: it is read
    // before the name changes.
    const uint8_t found = installDocument(d, std::move(bytes), rootName);
    d.fileName.swap(newFileName);
    return found;
}

}  // namespace zqb
