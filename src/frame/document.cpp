#include "frame/document.h"

#include "frame/rollback.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zqb {

bool hasDocument() {
    const LibraryState &s = state();
    if (!s.docLoaded) return false;
    const std::size_t n = std::min<std::size_t>(s.docText.size(), 4);
    for (std::size_t i = 0; i < n; ++i)
        if (s.docText[i] != '\0') return true;
    return false;
}

void clearState() {
    LibraryState &s = state();
    putDocumentAside();
    s.docLoaded = true;
    s.docText.clear();
    s.highBytes.clear();
    s.errorText.text()[0] = '\0';
    for (LevelEntry &e : s.levelTable) e = LevelEntry();
    s.valueEnd = s.valueStart = s.depth = 0;
    s.staleEntry = -1;
    s.crLfLineEnds = false;
    dropMatchesFrom(0);
}

int currentLevel() {
    const LibraryState &s = state();
    int level = -1;
    while (level + 1 < kLevelCount && s.levelTable[level + 1].populated()) ++level;
    return level;
}

bool entryInText(const LevelEntry &e) {
    const int32_t length = static_cast<int32_t>(state().docText.size());
    return 0 <= e.openStart && e.openStart <= e.nameEnd && e.nameEnd <= length && 0 <= e.closeStart &&
           e.closeStart <= e.closeEnd && e.closeEnd <= length;
}

void requireTextLength(int64_t length) {
    if (length > kMaxTextLength) throw std::bad_alloc();
}

void spliceText(int32_t cut, int32_t cutEnd, std::string_view bytes, const std::vector<int32_t> *highInBytes) {
    LibraryState &s = state();
    requireTextLength(int64_t(s.docText.size()) - (cutEnd - cut) + int64_t(bytes.size()));
    // The record grows first: once the text has changed, nothing throws.
    s.highBytes.reserve(highInBytes ? highInBytes->size() : 0);
    s.docText.replace(static_cast<std::size_t>(cut), static_cast<std::size_t>(cutEnd), bytes);
    noteSplice(cut, cutEnd, static_cast<int32_t>(bytes.size()));
    dropMatchesFrom(cut);
    s.highBytes.splice(cut, cutEnd, static_cast<int32_t>(bytes.size()), highInBytes);
}

void installText(std::string text, std::vector<int32_t> high) {
    LibraryState &s = state();
    requireTextLength(static_cast<int64_t>(text.size()));
    const int32_t length = static_cast<int32_t>(text.size());
    noteIrreversible();
    s.docText.assign(std::move(text));
    s.highBytes.install(std::move(high), length);
    dropMatchesFrom(0);
}

void writeInPlace(int32_t pos, std::string_view bytes) {
    LibraryState &s = state();
    noteIrreversible();
    s.docText.overwrite(static_cast<std::size_t>(pos), bytes);
    dropMatchesFrom(pos);
    s.highBytes.overwrite(pos, static_cast<int32_t>(bytes.size()));
}

void shiftLevels(int32_t openMin, int32_t closeMin, int32_t delta, bool populatedOnly) {
    for (LevelEntry &e : state().levelTable) {
        if (populatedOnly && !e.populated()) continue;
        if (e.openStart >= openMin) e.openStart += delta;
        if (e.nameEnd >= openMin) e.nameEnd += delta;
        if (e.closeStart >= closeMin) e.closeStart += delta;
        if (e.closeEnd >= closeMin) e.closeEnd += delta;
    }
}

void dropMatchesFrom(int32_t pos) {
    // A start-tag match at p reads the bytes p to p + name length + 1: matches
    // up to a recorded one read nothing at or behind pos when it lies further on.
    for (NextGroupCache::Record &r : state().nextGroupCache.atLevel)
        if (r.recorded && int64_t(pos) < int64_t(r.matchPos) + int64_t(r.name.size()) + 2) r.recorded = false;
}

std::vector<int32_t> highByteOffsets(std::string_view text) {
    std::vector<int32_t> offsets;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Eight bytes at a time: most texts hold none.
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (!(word & 0x8080808080808080ULL)) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (bytes[k] & 0x80) offsets.push_back(static_cast<int32_t>(k));
    }
    for (; i < n; ++i)
        if (bytes[i] & 0x80) offsets.push_back(static_cast<int32_t>(i));
    return offsets;
}

void copyUnmasked(int32_t from, int32_t to, char *out) {
    const LibraryState &s = state();
    if (to <= from) return;
    const std::size_t count = static_cast<std::size_t>(to - from);
    s.docText.copyOut(static_cast<std::size_t>(from), static_cast<std::size_t>(to), out);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(out[i] & 0x7F);
    s.highBytes.forEachIn(from, to, [&](int32_t offset) { out[offset - from] |= static_cast<char>(0x80); });
}

}  // namespace zqb
