// The routines every part of the engine uses on a document: the document
// test, the state clear, the current-level scan, and the one splice through
// which every change of the text goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/state.h"

namespace zqb {

// The longest text: offsets and lengths are signed 32-bit, and the text is
// followed by a NUL in its block.
constexpr int64_t kMaxTextLength = INT32_MAX - 1;

// Throws std::bad_alloc ("Out of memory") when a text of length bytes would
// be longer than kMaxTextLength.
void requireTextLength(int64_t length);

// A document exists when the block is there and, where the mode says so,
// its first four bytes (zero-padded) are not all zero. In line: every call
// asks first.
inline bool hasDocument(const Document &d) {
    if (!d.docLoaded) return false;
    if (!d.mode.zeroWordIsNoDocument) return true;
    // Mostly the four bytes lie in front of the gap: read as one word.
    const std::string_view before = d.docText.beforeGap();
    if (before.size() >= 4) {
        uint32_t word;
        std::memcpy(&word, before.data(), sizeof word);
        return word != 0;
    }
    const std::size_t n = d.docText.size() < 4 ? d.docText.size() : 4;
    for (std::size_t i = 0; i < n; ++i)
        if (d.docText[i] != '\0') return true;
    return false;
}

// Empties the document for a new start; fileName stays.
void clearState(Document &d);

// Drops the text and frees its blocks: the no-document state. fileName stays.
void closeDocument(Document &d);

// Index of the deepest entry of the unbroken populated run from entry 0, or
// -1 when entry 0 is not populated. The entries from levelsInUse on are all
// zero, so the run ends there at the latest.
inline int currentLevel(const Document &d) {
    const int end = d.levelsInUse < kLevelCount ? d.levelsInUse : kLevelCount;
    int level = -1;
    while (level + 1 < end && d.levelTable[level + 1].populated()) ++level;
    return level;
}

// True when the entry's offsets lie inside the text in their order, so the
// searches that start from them stay inside the text.
inline bool entryInText(const Document &d, const LevelEntry &e) {
    // As unsigned numbers: a negative offset reads as more than any length,
    // so each chain of two compares also tells that its first offset is not
    // negative.
    const uint32_t length = static_cast<uint32_t>(d.docText.size());
    const auto u = [](int32_t offset) { return static_cast<uint32_t>(offset); };
    return (u(e.openStart) <= u(e.nameEnd)) & (u(e.nameEnd) <= length) & (u(e.closeStart) <= u(e.closeEnd)) &
           (u(e.closeEnd) <= length);
}

// Replaces [cut, cutEnd) of docText by bytes (never a view of docText
// itself), at the cost of the distance from the previous edit and the new
// bytes. highInBytes lists offsets inside bytes that carry an incoming bit 7
// (ascending); without it the new bytes are plain. emptyTagsInBytes lists
// pairs of offsets inside bytes (a start tag's '<' and its '>', ascending)
// of new groups that are written back as empty tags while they stay empty.
// The caller shifts the level table by its own rule afterwards.
void spliceText(Document &d, int32_t cut, int32_t cutEnd, std::string_view bytes,
                const std::vector<int32_t> *highInBytes = nullptr,
                const std::vector<int32_t> *emptyTagsInBytes = nullptr);

// Makes text the whole document text (at most kMaxTextLength bytes), high its record of incoming bit-7
// bytes (a load, or a pass that built the text anew): the text's block is
// taken over, not copied. The caller sets the level table.
void installText(Document &d, TextBlock text, std::vector<int32_t> high);

// Writes bytes over the same number of bytes at pos (a value of unchanged
// length); the overwritten bytes lose their incoming-bit-7 record.
void writeInPlace(Document &d, int32_t pos, std::string_view bytes);

// Moves every openStart/nameEnd that is >= openMin and every
// closeStart/closeEnd that is >= closeMin by delta, in all 32 entries or only
// the populated ones. childOrdinal never moves.
void shiftLevels(Document &d, int32_t openMin, int32_t closeMin, int32_t delta, bool populatedOnly = false);

// Forgets the recorded selections whose count of matches depends on text at
// or behind pos; every change of docText calls it with the first changed offset.
void dropMatchesFrom(Document &d, int32_t pos);

// The line end that starts at pos ('\n', '\r' or CR LF, masked or not; a
// byte that came in with bit 7 set is none), or an empty view.
std::string_view lineEndStartingAt(const Document &d, int32_t pos);

// The line end new lines take when they go in at pos: that of the line pos
// stands on (LF for a document of the flat rules).
std::string_view lineEndAt(const Document &d, int32_t pos);

// Offset of the first byte of the line pos stands on: behind the last plain
// line end in front of pos (LF only, for a document of the flat rules).
int32_t lineStartBefore(const Document &d, int32_t pos);

// Offsets of the bytes of text that carry bit 7: the record of incoming
// non-ASCII bytes for spliceText. None of the bytes in front of from does.
std::vector<int32_t> highByteOffsets(std::string_view text, std::size_t from = 0);

// Copies docText[from, to) with bit 7 cleared except on bytes that came in
// with it set: the text as the host sees it. Any range, gap and record.
void copyUnmaskedAnywhere(const Document &d, int32_t from, int32_t to, char *out);

// The same, in line for what most calls copy (a short value in front of the
// gap of a text without incoming bit-7 bytes).
inline void copyUnmasked(const Document &d, int32_t from, int32_t to, char *out) {
    constexpr int32_t kShort = 32;
    const std::string_view before = d.docText.beforeGap();
    if (from < to && to - from <= kShort && static_cast<std::size_t>(to) <= before.size() && d.highBytes.empty()) {
        const char *in = before.data() + from;
        for (int32_t i = 0, n = to - from; i < n; ++i) out[i] = static_cast<char>(in[i] & 0x7F);
        return;
    }
    copyUnmaskedAnywhere(d, from, to, out);
}

}  // namespace zqb

namespace zqb {

// True when entry is one a group deletion left without an element: the
// deleted group's and those of its ancestors whose start tag went with it
// (staleEntry is the shallowest of them; 0 when the root's start tag went,
// which leaves entries 0 and 1 both stale), up to the current level.
inline bool isStaleEntry(const Document &d, int entry) {
    const int32_t stale = d.staleEntry;
    return stale >= 0 && entry >= stale && entry <= currentLevel(d);
}

}  // namespace zqb
