// The text as the host gets it back: bit 7 cleared where the engine set it,
// and, where the document keeps its empty tags, each empty tag the caller
// left alone written back as it was.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/document.h"

namespace zqb {

// The length of the start tag's '>' and end tag ("></name>") that stand at
// pos where an empty tag was rewritten, when both still stand there side by
// side with the start tag's name; 0 when the caller changed the element.
int32_t expandedTailAt(const Document &d, int32_t pos);

// Calls sink(bytes, count) with the host's text, front to back, in pieces
// of at most a chunk.
template <class Sink>
void writeHostText(const Document &d, Sink &&sink) {
    constexpr int32_t kChunk = 1024 * 1024;
    const int32_t length = static_cast<int32_t>(d.docText.size());
    // A small text needs no buffer of a whole chunk.
    std::vector<char> plain(static_cast<std::size_t>(std::min(kChunk, length)));
    const auto copy = [&](int32_t from, int32_t to) {
        for (; from < to; from += kChunk) {
            const int32_t end = to - from < kChunk ? to : from + kChunk;
            copyUnmasked(d, from, end, plain.data());
            sink(plain.data(), static_cast<std::size_t>(end - from));
        }
    };
    int32_t done = 0;
    d.emptyTags.forEachIn(0, length, [&](int32_t pos) {
        if (pos < done) return;
        const int32_t tail = expandedTailAt(d, pos);
        if (tail == 0) return;
        copy(done, pos);
        sink("/>", 2);
        done = pos + tail;
    });
    copy(done, length);
}

}  // namespace zqb
