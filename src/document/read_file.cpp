#include "document/read_file.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/file_text.h"
#include "document/mask.h"
#include "document/root.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/rollback.h"
#include "platform/error_text.h"
#include "platform/file_read.h"

namespace zqb {
namespace {

// True when the first line end in the file's bytes is a CR LF pair.
bool firstLineEndIsCrLf(std::string_view bytes) {
    // A CR in front of the first LF, by two library searches: a search for
    // either byte would look at the bytes one by one, all of them in a file
    // of one line.
    const std::size_t cr = bytes.substr(0, bytes.find('\n')).find('\r');
    return cr != std::string_view::npos && cr + 1 < bytes.size() && bytes[cr + 1] == '\n';
}

}  // namespace

uint8_t installDocument(Document &d, TextBlock bytes, const char *rootName, const FileBytesSeen *seen) {
    std::size_t plain = seen ? seen->high : 0;  // no byte in front of it has bit 7 set
    if (d.mode.textLineEnds) {
        d.crLfLineEnds = firstLineEndIsCrLf(bytes.view());
        plain = seen ? fileBytesToText(bytes, *seen) : fileBytesToText(bytes);
    }
    std::vector<int32_t> high = highByteOffsets(bytes.view(), plain);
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
    FileBytes bytes;
    // A file that cannot be read leaves no document, so a later save cannot
    // write an empty text over a file.
    int error = 0;
    FileBytesLook look(d.mode.textLineEnds);
    const ReadPiece seen = [&look](std::size_t at, const char *piece, std::size_t n) { look.look(at, piece, n); };
    switch (readWholeFile(path, kMaxTextLength, bytes, error, seen)) {
        case FileRead::read: break;
        case FileRead::cannotOpen:
            if (withReason)
                return reportError(d, ZQB_ERR_FILE, "Cannot open file %s: %s", path, errorText(error).c_str());
            return reportError(d, ZQB_ERR_FILE, "No such file %s(pass1/2)", path);
        case FileRead::tooLarge: return reportError(d, ZQB_ERR_TOO_LONG, "%s", kDocumentTooLarge);
    }
    // The root's name may point into the old text's file name: it is read
    // before the name changes.
    const FileBytesSeen seenInFile = look.seen(bytes.size);
    const uint8_t found =
        installDocument(d, TextBlock(std::move(bytes.block), bytes.size, bytes.capacity), rootName, &seenInFile);
    d.fileName.swap(newFileName);
    return found;
}

}  // namespace zqb
