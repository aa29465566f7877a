#include <string_view>

#include "document/output.h"
#include "frame/document.h"
#include "frame/errors.h"

namespace zqb {
namespace {

// True when the byte at i came in with bit 7 set.
bool cameInHigh(const Document &d, int32_t i) { return d.highBytes.contains(i); }

// The byte at i as the host gets it back.
char hostByte(const Document &d, int32_t i) {
    const char byte = d.docText[static_cast<std::size_t>(i)];
    return cameInHigh(d, i) ? byte : static_cast<char>(byte & 0x7F);
}

// First position at which pattern stands in the text as the host gets it
// back, or -1.
int32_t findInHostText(const Document &d, std::string_view pattern) {
    const DocText &text = d.docText;
    const int32_t last = static_cast<int32_t>(text.size()) - static_cast<int32_t>(pattern.size());
    const char first = pattern[0];
    for (int32_t p = 0; p <= last; ++p) {
        if ((text[static_cast<std::size_t>(p)] & 0x7F) != first) continue;
        bool match = true;
        for (std::size_t k = 0; k < pattern.size() && match; ++k)
            match = hostByte(d, p + static_cast<int32_t>(k)) == pattern[k];
        if (match) return p;
    }
    return -1;
}

// Where the returned text starts: behind the first "-->", else behind the
// first "?>", and one LF further when one follows; with neither, at 0.
int32_t streamStart(const Document &d) {
    const int32_t length = static_cast<int32_t>(d.docText.size());
    int32_t start = findInHostText(d, "-->");
    if (start >= 0) {
        start += 3;
    } else {
        start = findInHostText(d, "?>");
        if (start < 0) return 0;
        start += 2;
    }
    if (start < length && hostByte(d, start) == '\n') ++start;
    return start;
}

}  // namespace

const char *getStream(Document &d) {
    if (!hasDocument(d)) {
        reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
        return nullptr;
    }
    Document &s = d;
    const int32_t length = static_cast<int32_t>(s.docText.size());
    const int32_t start = streamStart(d);
    const uint32_t count = static_cast<uint32_t>(length - start);
    // Four count bytes, the text, its NUL: the count lies inside the block.
    std::vector<unsigned char> &block = s.streamText;
    block.assign(4 + static_cast<std::size_t>(count) + 1, 0);
    storeLittleEndian32(block.data(), count);
    char *text = reinterpret_cast<char *>(block.data() + 4);
    copyUnmasked(d, start, length, text);
    return text;
}

}  // namespace zqb
