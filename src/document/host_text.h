// The text as the host gets it back: bit 7 cleared where the engine set it,
// and, where the document keeps its empty tags, each empty tag the caller
// left alone written back as it was.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/byte_move.h"
#include "frame/document.h"

namespace zqb {

// The length of the start tag's '>' and end tag ("></name>") that stand at
// pos where an empty tag whose name follows open was rewritten, when both
// still stand there side by side with the start tag's name; 0 when the
// caller changed the element.
int32_t expandedTailAt(const Document &d, int32_t open, int32_t pos);

// The same for a tag no edit touched, read in place from raw (the text's
// bytes by their offsets, readable below `readable`, which is at least pos):
// the name as the rewrite took it runs from behind the '<' to the first byte
// of 0x20 or less (masked bytes are name bytes).
inline int32_t untouchedTailAt(const unsigned char *raw, std::size_t readable, int32_t open, int32_t pos) {
    const int32_t start = open + 1;
    if (start >= pos) return 0;
    int32_t end = start;
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight bytes at a time, on past pos where the bytes are there: the
    // lowest byte of 0x20 or less that the borrow flags is exact (bytes of
    // 0x80 and above are never flagged), and one at or past pos ends the
    // name at pos.
    const auto flaggedAt = [raw](int32_t at) {
        uint64_t word;
        std::memcpy(&word, raw + at, sizeof word);
        return (word - 0x2121212121212121ull) & ~word & 0x8080808080808080ull;
    };
    // Most names end in their first eight bytes: those are read first.
    if (static_cast<std::size_t>(start) + 8 <= readable) {
        const uint64_t flagged = flaggedAt(start);
        const int32_t span = pos - start;
        if (flagged) return std::min(static_cast<int32_t>(__builtin_ctzll(flagged) / 8), span) + 4;
        if (span <= 8) return span + 4;
        end += 8;
    }
    for (; end < pos && static_cast<std::size_t>(end) + 8 <= readable; end += 8) {
        const uint64_t flagged = flaggedAt(end);
        if (flagged) return std::min(end + static_cast<int32_t>(__builtin_ctzll(flagged) / 8), pos) - start + 4;
    }
    if (end >= pos) return pos - start + 4;
#endif
    while (end < pos && raw[end] > 0x20) ++end;
    return end - start + 4;
}

// untouchedTailAt where the eight bytes from the name's start are readable:
// the name that ends in its first eight bytes, the most common, is measured
// without a test of the text's end.
inline int32_t untouchedTailInReach(const unsigned char *raw, std::size_t readable, int32_t open, int32_t pos) {
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const int32_t span = pos - (open + 1);
    if (span <= 0) return 0;
    uint64_t word;
    std::memcpy(&word, raw + open + 1, sizeof word);
    const uint64_t flagged = (word - 0x2121212121212121ull) & ~word & 0x8080808080808080ull;
    const int32_t inWord = flagged ? static_cast<int32_t>(__builtin_ctzll(flagged) / 8) : 8;
    if (inWord < 8 || span <= 8) return std::min(inWord, span) + 4;
#endif
    return untouchedTailAt(raw, readable, open, pos);
}

// Moves run bytes from read down to write (write <= read) in the block the
// write-back compacts. A short run that far behind goes as one piece of 32
// or 64 bytes: the bytes it takes along behind the run land on bytes
// already taken, below the run's end, and are overwritten by the next run
// or not sent. A long run goes by the library's move, quicker on those.
inline void moveRunDown(char *write, const char *read, std::size_t run) {
    constexpr std::size_t kPiece = 32;
    const std::size_t distance = static_cast<std::size_t>(read - write);
    // That far behind, the piece's bytes and those it is put on are apart.
    if (run <= kPiece && distance >= kPiece)
        std::memcpy(write, read, kPiece);
    else if (run <= 2 * kPiece && distance >= 2 * kPiece)
        std::memcpy(write, read, 2 * kPiece);
    else if (run >= 2 * kPiece)
        std::memmove(write, read, run);
    else
        moveBytes(write, read, run);
}

// Calls sink(bytes, count) with the host's text, front to back, in pieces
// of about a chunk. Each chunk is copied whole with the longest end tag
// behind it, then the end tags of the empty tags written back are taken out
// of it where it lies, in the one walk over the record that finds them.
template <class Sink>
void writeHostText(const Document &d, Sink &&sink) {
    constexpr int32_t kChunk = 256 * 1024;
    // An end tag that starts in a chunk is taken out of it whole.
    constexpr int32_t kLongestTail = 259;
    const int32_t length = static_cast<int32_t>(d.docText.size());
    // A block whose bytes are not filled first: each chunk is copied over them.
    TextBlock out;
    out.resize(static_cast<std::size_t>(std::min(kChunk, length) + kLongestTail));
    char *const bytes = out.data();
    // Unedited since the load, in front of the gap: every tag stands as the
    // rewrite left it and is read in place (its name lies in front of its
    // '>', so in front of the chunk's end).
    const std::string_view before = d.docText.beforeGap();
    const unsigned char *raw = reinterpret_cast<const unsigned char *>(before.data());
    // The record holds two offsets a tag, in order: a tag's '>' has an odd
    // rank, its '<' the rank in front of it.
    const HighByteRecord &tags = d.emptyTags;
    const std::size_t tagCount = tags.count();
    const int32_t *const front = tags.front();
    const std::size_t frontCount = tags.frontCount();
    for (int32_t from = 0; from < length;) {
        const int32_t to = std::min(length, from + kChunk);
        const bool untouched = d.editedFrom < 0 && static_cast<std::size_t>(to) <= before.size();
        copyUnmasked(d, from, d.emptyTags.empty() ? to : std::min(length, to + kLongestTail), bytes);
        // The bytes from read on are still to go out; [bytes, write) is the host's text.
        char *write = bytes;
        const char *read = bytes;
        // The rank of the next tag's '>'.
        std::size_t rank = tagCount == 0 ? 0 : tags.countBelow(from) | 1;
        // Takes out the end tags of the tags whose '>' lies below limit, as
        // tailAt reads them: one walk for each way, so that the walk of a
        // chunk read in place makes no call.
        const auto writeBack = [&](auto tailAt, int32_t limit) {
            // The tag whose '<' and '>' stand at open and pos, where its end
            // tag still stands; false for a tag at or behind the limit.
            const auto writeTag = [&](int32_t open, int32_t pos) {
                if (pos >= limit) return false;
                const int32_t tail = tailAt(open, pos);
                if (tail == 0) return true;
                const char *const at = bytes + (pos - from);
                const std::size_t run = static_cast<std::size_t>(at - read);
                moveRunDown(write, read, run);
                write[run] = '/';
                write[run + 1] = '>';
                write += run + 2;
                read = at + tail;
                return true;
            };
            // The tags in front of the record's gap read where they stand,
            // then those behind it.
            if (rank < frontCount) {
                const int32_t *entry = front + rank;
                for (const int32_t *const last = front + frontCount - 1; entry <= last; entry += 2)
                    if (!writeTag(entry[-1], entry[0])) break;
                rank = static_cast<std::size_t>(entry - front);
                if (rank < frontCount) return;
            }
            for (; rank < tagCount; rank += 2)
                if (!writeTag(tags.at(rank - 1), tags.at(rank))) return;
        };
        if (untouched) {
            // A name that starts eight bytes or more in front of the text's
            // end is read a word at a time without a test of the end.
            const std::size_t readable = before.size();
            const std::size_t inReach = readable >= 8 ? readable - 8 : 0;
            writeBack([&](int32_t tagOpen, int32_t pos) { return untouchedTailInReach(raw, readable, tagOpen, pos); },
                      static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(to), inReach)));
            writeBack([&](int32_t tagOpen, int32_t pos) { return untouchedTailAt(raw, readable, tagOpen, pos); }, to);
        } else {
            // An edit can leave a tag's '>' inside the end tag taken out in
            // front of it: that tag's end tag is not there to take out.
            writeBack(
                [&](int32_t tagOpen, int32_t pos) {
                    return bytes + (pos - from) < read ? 0 : expandedTailAt(d, tagOpen, pos);
                },
                to);
        }
        const char *const end = std::max<const char *>(bytes + (to - from), read);
        std::memmove(write, read, static_cast<std::size_t>(end - read));
        write += end - read;
        sink(static_cast<const char *>(bytes), static_cast<std::size_t>(write - bytes));
        from += static_cast<int32_t>(end - bytes);
    }
}

}  // namespace zqb
