#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/output.h"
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

// The unmasked text goes out through a buffer of this size, so saving never
// holds a second copy of a large document.
constexpr int32_t kChunk = 1024 * 1024;

bool writeText(SaveFile &file) {
    const int32_t length = static_cast<int32_t>(state().docText.size());
    // A small text needs no buffer of a whole chunk.
    std::vector<char> plain(static_cast<std::size_t>(std::min(kChunk, length)));
    std::string onDisk;
    const bool crLf = kCrLfInFiles || state().crLfLineEnds;
    for (int32_t from = 0; from < length; from += kChunk) {
        const int32_t to = length - from < kChunk ? length : from + kChunk;
        const std::size_t count = static_cast<std::size_t>(to - from);
        copyUnmasked(from, to, plain.data());
        const char *bytes = plain.data();
        std::size_t size = count;
        if (crLf) {
            onDisk.clear();
            appendFileLineEnds(plain.data(), count, onDisk);
            bytes = onDisk.data();
            size = onDisk.size();
        }
        if (!file.write(bytes, size)) return false;
    }
    return true;
}

}  // namespace

void appendFileLineEnds(const char *text, std::size_t length, std::string &out) {
    std::size_t from = 0;
    while (from < length) {
        const void *lf = std::memchr(text + from, '\n', length - from);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text) : length;
        out.append(text + from, end - from);
        if (!lf) break;
        out.append("\r\n");
        from = end + 1;
    }
}

uint8_t writeFile(const char *name) {
    const LibraryState &s = state();
    const std::string target = *name ? name : !s.fileName.empty() ? s.fileName : "Empty.xml";
    SaveFile file;
    if (!file.open(target)) return reportError("Cannot open file %s(for write)", target.c_str());
    if (!writeText(file) || !file.commit()) return reportError("Cannot write file %s", target.c_str());
    return 1;
}

}  // namespace zqb
