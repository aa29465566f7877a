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
// of at most a chunk: the pieces between the empty tags written back are
// gathered in one buffer, so the sink sees few and large pieces.
template <class Sink>
void writeHostText(const Document &d, Sink &&sink) {
    constexpr int32_t kChunk = 1024 * 1024;
    const int32_t length = static_cast<int32_t>(d.docText.size());
    // A small text needs no buffer of a whole chunk.
    std::vector<char> out(static_cast<std::size_t>(std::min(kChunk, std::max(length, 2))));
    const int32_t room = static_cast<int32_t>(out.size());
    int32_t used = 0;
    const auto flush = [&] {
        if (used) sink(out.data(), static_cast<std::size_t>(used));
        used = 0;
    };
    const auto copy = [&](int32_t from, int32_t to) {
        while (from < to) {
            if (used == room) flush();
            const int32_t end = std::min(to, from + (room - used));
            copyUnmasked(d, from, end, out.data() + used);
            used += end - from;
            from = end;
        }
    };
    int32_t done = 0;
    d.emptyTags.forEachIn(0, length, [&](int32_t pos) {
        if (pos < done) return;
        const int32_t tail = expandedTailAt(d, pos);
        if (tail == 0) return;
        copy(done, pos);
        if (room - used < 2) flush();
        out[static_cast<std::size_t>(used)] = '/';
        out[static_cast<std::size_t>(used) + 1] = '>';
        used += 2;
        done = pos + tail;
    });
    copy(done, length);
    flush();
}

}  // namespace zqb
