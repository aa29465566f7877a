#include "document/read_file.h"

#include <string>
#include <utility>
#include <vector>

#include "document/file_text.h"
#include "document/mask.h"
#include "document/root.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/rollback.h"
#include "platform/file_read.h"

namespace zqb {
namespace {

// True when the first line end in the file's bytes is a CR LF pair.
bool firstLineEndIsCrLf(const std::string &bytes) {
    const std::size_t end = bytes.find_first_of("\r\n");
    return end != std::string::npos && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
}

}  // namespace

uint8_t readFile(const char *path, const char *rootName) {
    clearState();
    failedLoadLeavesNoDocument();
    LibraryState &s = state();
    // The path is copied before the text changes and kept only once the load
    // cannot run out of memory any more.
    std::string newFileName(path);
    std::string bytes;
    // A file that cannot be read leaves no document, so a later save cannot
    // write an empty text over a file.
    int error = 0;  // the system's reason, which these messages do not give
    switch (readWholeFile(path, kMaxTextLength, bytes, error)) {
        case FileRead::read: break;
        case FileRead::cannotOpen: return reportError("No such file %s(pass1/2)", path);
        case FileRead::tooLarge: return reportError("%s", kDocumentTooLarge);
    }
    s.crLfLineEnds = firstLineEndIsCrLf(bytes);
    fileBytesToText(bytes);
    std::vector<int32_t> high = highByteOffsets(bytes);
    installText(std::move(bytes), std::move(high));

    maskText();
    findRoot(rootName);
    s.fileName.swap(newFileName);
    if (s.levelTable[1].nameEnd == 0 || s.levelTable[1].closeStart == 0)
        return reportError("Can't find %s %s", "ROOT", rootName);
    return 1;
}

}  // namespace zqb
