// Exports of loading and output.
#include <cstring>

#include "document/output.h"
#include "document/read_file.h"
#include "flat/flat_state.h"
#include "frame/document.h"
#include "frame/guard.h"
#include "zqbdll.h"

using zqb::Document;

extern "C" {

// Both texts go through textArg before strlen measures them, since strlen needs a real string. The
// length tests run before the guarded call, so a text that is too long fails before readFile is
// entered.
zqb_flag ZQB_CALL ZQB_readFile(const char *path, const char *rootName) {
    Document &d = zqb::flatDocument();
    path = zqb::textArg(path);
    rootName = zqb::textArg(rootName);
    // A path of exactly kMaxPathLength bytes still passes; one byte more fails.
    if (std::strlen(path) > zqb::kMaxPathLength)
        return zqb::reportError(d, ZQB_ERR_TOO_LONG, "Path too long: more than 255 bytes");
    if (std::strlen(rootName) > zqb::kMaxNameLength)
        return zqb::reportError(d, ZQB_ERR_TOO_LONG, "%s", zqb::kRootNameTooLong);
    return zqb::guardedFlag(d, [&] { return zqb::readFile(d, path, rootName); });
}

zqb_flag ZQB_CALL ZQB_writeFile(const char *fileName) {
    Document &d = zqb::flatDocument();
    fileName = zqb::textArg(fileName);
    // The document test comes before the length test: with no document, an overlong name reports
    // the missing document.
    if (!zqb::hasDocument(d)) return zqb::reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", zqb::kNoDocument);
    if (std::strlen(fileName) > zqb::kMaxPathLength)
        return zqb::reportError(d, ZQB_ERR_TOO_LONG, "File name too long: more than 255 bytes");
    return zqb::guardedFlag(d, [&] { return zqb::writeFile(d, fileName); });
}

const char *ZQB_CALL ZQB_getStream(void) {
    Document &d = zqb::flatDocument();
    // Null is the fallback handed to guarded, as this call returns a text and has no flag to fail
    // with.
    return zqb::guarded<const char *>(d, nullptr, [&] { return zqb::getStream(d); });
}

}  // extern "C"
