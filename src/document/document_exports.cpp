// Exports of loading and output.
#include <cstring>

#include "document/output.h"
#include "document/read_file.h"
#include "frame/document.h"
#include "frame/guard.h"
#include "zqbdll.h"

extern "C" {

zqb_flag ZQB_CALL ZQB_readFile(const char *path, const char *rootName) {
    // Both arguments go through textArg before strlen reads them.
    path = zqb::textArg(path);
    rootName = zqb::textArg(rootName);
    if (std::strlen(path) > zqb::kMaxPathLength) return zqb::reportError("Path too long: more than 255 bytes");
    if (std::strlen(rootName) > zqb::kMaxNameLength)
        return zqb::reportError("%s", zqb::kRootNameTooLong);
    // The work runs under a guard because no exception may cross the C interface.
    return zqb::guardedFlag([&] { return zqb::readFile(path, rootName); });
}

zqb_flag ZQB_CALL ZQB_writeFile(const char *fileName) {
    fileName = zqb::textArg(fileName);
    // Tested before the name's length, so without a document that is the error reported, however
    // long the name.
    if (!zqb::hasDocument()) return zqb::reportError("%s", zqb::kNoDocument);
    if (std::strlen(fileName) > zqb::kMaxPathLength)
        return zqb::reportError("File name too long: more than 255 bytes");
    return zqb::guardedFlag([&] { return zqb::writeFile(fileName); });
}

const char *ZQB_CALL ZQB_getStream(void) {
    // The null pointer is the result handed back when the guarded call fails.
    return zqb::guarded<const char *>(nullptr, [] { return zqb::getStream(); });
}

}  // extern "C"
