#include <string_view>

#include "document/output.h"
#include "frame/document.h"
#include "frame/errors.h"

namespace zqb {
namespace {

// True when the byte at i came in with bit 7 set.
bool cameInHigh(int32_t i) { return state().highBytes.contains(i); }

// The byte at i as the host gets it back.
char hostByte(int32_t i) {
    const char byte = state().docText[static_cast<std::size_t>(i)];
    return cameInHigh(i) ? byte : static_cast<char>(byte & 0x7F);
}

// First position at which pattern stands in the text as the host gets it
// back, or -1.
int32_t findInHostText(std::string_view pattern) {
    const DocText &text = state().docText;
    const int32_t last = static_cast<int32_t>(text.size()) - static_cast<int32_t>(pattern.size());
    const char first = pattern[0];
    for (int32_t p = 0; p <= last; ++p) {
        if ((text[static_cast<std::size_t>(p)] & 0x7F) != first) continue;
        bool match = true;
        for (std::size_t k = 0; k < pattern.size() && match; ++k)
            match = hostByte(p + static_cast<int32_t>(k)) == pattern[k];
        if (match) return p;
    }
    return -1;
}

// Where the returned text starts: behind the first "-->", else behind the
// first "?>", and one LF further when one follows; with neither, at 0.
int32_t streamStart() {
    const int32_t length = static_cast<int32_t>(state().docText.size());
    int32_t start = findInHostText("-->");
    if (start >= 0) {
        start += 3;
    } else {
        start = findInHostText("?>");
        if (start < 0) return 0;
        start += 2;
    }
    if (start < length && hostByte(start) == '\n') ++start;
    return start;
}

}  // namespace

const char *getStream() {
    if (!hasDocument()) {
        reportError("%s", kNoDocument);
        return nullptr;
    }
    LibraryState &s = state();
    const int32_t length = static_cast<int32_t>(s.docText.size());
    const int32_t start = streamStart();
    const uint32_t count = static_cast<uint32_t>(length - start);
    // Four count bytes, the text, its NUL: the count lies inside the block.
    std::vector<unsigned char> &block = s.streamText;
    block.assign(4 + static_cast<std::size_t>(count) + 1, 0);
    storeLittleEndian32(block.data(), count);
    char *text = reinterpret_cast<char *>(block.data() + 4);
    copyUnmasked(start, length, text);
    return text;
}

}  // namespace zqb
