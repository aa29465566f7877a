#include <algorithm>
#include <string>
#include <vector>

#include "document/host_text.h"
#include "document/output.h"
#include "frame/byte_kernels.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "platform/save_file.h"

namespace zqb {
namespace {

// The text in memory has LF line ends. Windows files get CR LF, as a
// text-mode write gives them; elsewhere a file gets CR LF only when the
// document was loaded from a file whose lines ended so.
#ifdef _WIN32
constexpr bool kCrLfInFiles = true;
#else
constexpr bool kCrLfInFiles = false;
#endif

bool writeText(const Document &d, SaveFile &file) {
    // Only the flat rules turn line ends into the platform's (or the loaded
    // file's) own; otherwise the bytes go out as they came.
    const bool crLf = d.mode.textLineEnds && (kCrLfInFiles || d.crLfLineEnds);
    TextBlock onDisk;
    bool written = true;
    writeHostText(d, [&](const char *bytes, std::size_t size) {
        if (!written) return;
        if (crLf) {
            onDisk.clear();
            appendFileLineEnds(bytes, size, onDisk);
            bytes = onDisk.data();
            size = onDisk.size();
        }
        written = file.write(bytes, size);
    });
    return written;
}

}  // namespace

void appendFileLineEnds(const char *text, std::size_t length, TextBlock &out) {
    const std::size_t at = out.size();
    // Room for a CR in front of every byte, and for the bytes the kernel
    // may write behind its end; the block is not filled first.
    out.resize(at + 2 * length + 64);
    out.resize(at + addCrBeforeLf(text, length, &out[at]));
}

bool saveDocument(Document &d, const std::string &target, SaveFailure &failure) {
    SaveFile file;
    failure = SaveFailure();
    if (!file.open(target)) {
        failure.opening = true;
        failure.error = file.error();
        return false;
    }
    if (!writeText(d, file) || !file.commit()) {
        failure.error = file.error();
        return false;
    }
    d.changed = false;
    return true;
}

uint8_t writeFile(Document &d, const char *name) {
    const std::string target = *name ? name : !d.fileName.empty() ? d.fileName : "Empty.xml";
    SaveFailure failure;
    if (saveDocument(d, target, failure)) return 1;
    if (failure.opening) return reportError(d, ZQB_ERR_FILE, "Cannot open file %s(for write)", target.c_str());
    return reportError(d, ZQB_ERR_FILE, "Cannot write file %s", target.c_str());
}

}  // namespace zqb
