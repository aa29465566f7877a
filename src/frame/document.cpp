#include "frame/document.h"

#include "frame/byte_kernels.h"
#include "frame/rollback.h"
#include "frame/text_scan.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zqb {

void clearState(Document &s) {
    putDocumentAside(s);
    s.docLoaded = true;
    s.docText.clear();
    s.highBytes.clear();
    s.emptyTags.clear();
    s.changed = false;
    s.errorText.text()[0] = '\0';
    for (LevelEntry &e : s.levelTable) e = LevelEntry();
    s.levelsInUse = 0;
    s.valueEnd = s.valueStart = s.depth = 0;
    s.staleEntry = -1;
    s.crLfLineEnds = false;
    dropMatchesFrom(s, 0);
}

void closeDocument(Document &s) {
    if (!s.docLoaded) return;
    s.docLoaded = false;
    s.docText = DocText();
    s.highBytes = HighByteRecord();
    s.emptyTags = HighByteRecord();
    std::vector<unsigned char>().swap(s.streamText);
    std::string().swap(s.valueText);
    dropMatchesFrom(s, 0);
}

void requireTextLength(int64_t length) {
    if (length > kMaxTextLength) throw std::bad_alloc();
}

namespace {

// Widens the edited span by an edit that put length bytes in place of
// [cut, cutEnd).
void noteEdited(Document &s, int32_t cut, int32_t cutEnd, int32_t length) {
    const int32_t end = cut + length;
    if (s.editedFrom < 0) {
        s.editedFrom = cut;
        s.editedTo = end;
        return;
    }
    if (s.editedTo >= cutEnd)
        s.editedTo += length - (cutEnd - cut);
    else if (s.editedTo > cut)
        s.editedTo = end;
    s.editedFrom = std::min(s.editedFrom, cut);
    s.editedTo = std::max(s.editedTo, end);
}

// The record of empty tags holds two offsets a tag, read two by two (the
// '<' its name follows, the '>' that took the place of its "/>"). A tag whose
// '<' stands in front of another element's end tag (a "/>" in element text)
// has its two offsets on either side of that element's end: an edit that
// cuts out one of a tag's two offsets takes the other with it, or each later
// tag would be read with its neighbour's offset.
void dropSplitTags(HighByteRecord &tags, int32_t cut, int32_t cutEnd) {
    const std::size_t before = tags.countBelow(cut);
    const std::size_t upTo = tags.countBelow(cutEnd);
    if (upTo == before) return;
    // Ranks 0, 2, 4, ... are the '<' of their tags.
    const int32_t behind = upTo % 2 == 1 && upTo < tags.count() ? tags.at(upTo) : -1;
    if (before % 2 == 1) {
        const int32_t open = tags.at(before - 1);
        tags.splice(open, open + 1, 1, nullptr);
    }
    if (behind >= 0) tags.splice(behind, behind + 1, 1, nullptr);
}

}  // namespace

void spliceText(Document &s, int32_t cut, int32_t cutEnd, std::string_view bytes, const std::vector<int32_t> *highInBytes,
                const std::vector<int32_t> *emptyTagsInBytes) {
    requireTextLength(int64_t(s.docText.size()) - (cutEnd - cut) + int64_t(bytes.size()));
    // The records grow first: once the text has changed, nothing throws. An
    // empty record's length is set when it is filled.
    if (highInBytes) s.highBytes.reserve(highInBytes->size());
    if (emptyTagsInBytes) {
        if (s.emptyTags.empty()) s.emptyTags.install({}, static_cast<int32_t>(s.docText.size()));
        s.emptyTags.reserve(emptyTagsInBytes->size());
    }
    s.docText.replace(static_cast<std::size_t>(cut), static_cast<std::size_t>(cutEnd), bytes);
    noteSplice(s, cut, cutEnd, static_cast<int32_t>(bytes.size()));
    dropMatchesFrom(s, cut);
    s.highBytes.splice(cut, cutEnd, static_cast<int32_t>(bytes.size()), highInBytes);
    // An empty record has nothing to move.
    if (!s.emptyTags.empty() || emptyTagsInBytes) {
        dropSplitTags(s.emptyTags, cut, cutEnd);
        s.emptyTags.splice(cut, cutEnd, static_cast<int32_t>(bytes.size()), emptyTagsInBytes);
    }
    noteEdited(s, cut, cutEnd, static_cast<int32_t>(bytes.size()));
    s.changed = true;
}

void installText(Document &s, TextBlock text, std::vector<int32_t> high) {
    requireTextLength(static_cast<int64_t>(text.size()));
    const int32_t length = static_cast<int32_t>(text.size());
    noteIrreversible(s);
    s.docText.assign(std::move(text));
    s.highBytes.install(std::move(high), length);
    s.emptyTags.install({}, length);
    s.changed = true;
    dropMatchesFrom(s, 0);
}

void writeInPlace(Document &s, int32_t pos, std::string_view bytes) {
    noteIrreversible(s);
    s.docText.overwrite(static_cast<std::size_t>(pos), bytes);
    dropMatchesFrom(s, pos);
    s.highBytes.overwrite(pos, static_cast<int32_t>(bytes.size()));
    s.emptyTags.overwrite(pos, static_cast<int32_t>(bytes.size()));
    noteEdited(s, pos, pos + static_cast<int32_t>(bytes.size()), static_cast<int32_t>(bytes.size()));
    s.changed = true;
}

void shiftLevels(Document &d, int32_t openMin, int32_t closeMin, int32_t delta, bool populatedOnly) {
    // An entry whose offsets are all zero stays as it is when no bound is at
    // or below zero, or when only populated entries move: then the entries
    // from levelsInUse on (all zero) are passed over. Otherwise zero fields
    // move too. (A zero field below positive bounds moves by nothing, so the
    // entries in use are shifted without a test of their own.)
    const bool zeroStays = openMin > 0 && closeMin > 0;
    const int end = zeroStays || populatedOnly ? d.levelsInUse : kLevelCount;
    if (end == kLevelCount) d.levelsInUse = kLevelCount;
    LevelEntry *table = d.levelTable;
    for (int at = 0; at < end; ++at) {
        LevelEntry &e = table[at];
        const int32_t move = populatedOnly && !e.populated() ? 0 : delta;
        e.openStart += e.openStart >= openMin ? move : 0;
        e.nameEnd += e.nameEnd >= openMin ? move : 0;
        e.closeStart += e.closeStart >= closeMin ? move : 0;
        e.closeEnd += e.closeEnd >= closeMin ? move : 0;
    }
}

void dropMatchesFrom(Document &d, int32_t pos) {
    ++d.textChanges;
    // A start-tag match at p reads the bytes p to p + name length + 1: matches
    // up to a recorded one read nothing at or behind pos when it lies further
    // on. A change between the match and where the next search goes on only
    // takes that shortcut away.
    NextGroupCache &cache = d.nextGroupCache;
    for (uint32_t levels = cache.recorded; levels; levels &= levels - 1) {
        const int level = __builtin_ctz(levels);
        NextGroupCache::Record &r = cache.atLevel[level];
        const int64_t reach = int64_t(r.name.size()) + 2;
        // By XML's rules the search goes on only between children: from
        // behind the match's own start tag it would see the match's children.
        if (int64_t(pos) < int64_t(r.matchPos) + reach || (r.children && int64_t(pos) < int64_t(r.resumeAt) + reach))
            cache.recorded &= ~(1u << level);
        else if (int64_t(pos) < int64_t(r.resumeAt) + reach)
            r.resumeAt = r.matchPos + 1;
    }
}

namespace {

constexpr std::string_view kLf = "\n";

}  // namespace

std::string_view lineEndStartingAt(const Document &d, int32_t pos) {
    if (pos < 0 || static_cast<std::size_t>(pos) >= d.docText.size()) return {};
    const unsigned char raw = static_cast<unsigned char>(d.docText[static_cast<std::size_t>(pos)]);
    const unsigned char b = raw & 0x7F;
    // A byte of the file's own of 0x80 or above keeps bit 7: only such a
    // byte can be one of the record's.
    if ((b != '\n' && b != '\r') || ((raw & 0x80) && d.highBytes.contains(pos))) return {};
    if (b == '\n') return kLf;
    const bool pair = static_cast<std::size_t>(pos) + 1 < d.docText.size() &&
                      (static_cast<unsigned char>(d.docText[static_cast<std::size_t>(pos) + 1]) & 0x7F) == '\n';
    return pair ? std::string_view("\r\n") : std::string_view("\r");
}

std::string_view lineEndAt(const Document &d, int32_t pos) {
    if (d.mode.textLineEnds) return kLf;
    // The line's own end, else the one in front of it; a line so long that
    // neither lies near takes LF.
    constexpr int32_t kReach = 4096;
    const int32_t length = static_cast<int32_t>(d.docText.size());
    for (int32_t p = pos, end = std::min(length, pos + kReach); p < end; ++p)
        if (const std::string_view e = lineEndStartingAt(d, p); !e.empty()) return e;
    for (int32_t p = std::min(pos, length) - 1, end = std::max(0, pos - kReach); p >= end; --p)
        if (const std::string_view e = lineEndStartingAt(d, p); !e.empty()) {
            // The LF of a CR LF pair ends the pair.
            return p > 0 && e == kLf && lineEndStartingAt(d, p - 1).size() == 2 ? lineEndStartingAt(d, p - 1) : e;
        }
    return kLf;
}

int32_t lineStartBefore(const Document &d, int32_t pos) {
    // Lines are mostly short: the bytes in front are read in line first,
    // for both line ends at once.
    const TextReader t(d);
    const int32_t probeEnd = std::max(0, pos - 128);
    for (int32_t p = std::min(pos, static_cast<int32_t>(d.docText.size())) - 1; p >= probeEnd; --p)
        if (t[p] == '\n' || (t[p] == '\r' && !d.mode.textLineEnds)) return p + 1;
    if (probeEnd == 0) return 0;
    const int32_t lf = findLastByte(d, '\n', 0, probeEnd);
    if (d.mode.textLineEnds) return lf + 1;
    return std::max(lf, findLastByte(d, '\r', std::max(lf, 0), probeEnd)) + 1;
}

std::vector<int32_t> highByteOffsets(std::string_view text, std::size_t from) {
    std::vector<int32_t> offsets;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    // Short texts (most values) in line; longer ones skip to each next such
    // byte by the vector search, then take the 64 bytes from it one by one,
    // as such bytes come in runs (a word of a language other than English).
    constexpr std::size_t kShort = 64;
    for (std::size_t p = from; p < n;) {
        if (n - p > kShort) p += findHighByte(text.data() + p, n - p);
        for (const std::size_t end = std::min(n, p + kShort); p < end; ++p)
            if (bytes[p] & 0x80) offsets.push_back(static_cast<int32_t>(p));
    }
    return offsets;
}

void copyUnmaskedAnywhere(const Document &s, int32_t from, int32_t to, char *out) {
    if (to <= from) return;
    const std::string_view before = s.docText.beforeGap();
    const std::size_t a = static_cast<std::size_t>(from);
    const std::size_t b = static_cast<std::size_t>(to);
    const std::size_t front = b <= before.size() ? b - a : a < before.size() ? before.size() - a : 0;
    copyClearingHighBits(out, before.data() + a, front);
    if (front < b - a)
        copyClearingHighBits(out + front, s.docText.afterGap().data() + (a + front - before.size()), b - a - front);
    if (!s.highBytes.empty())
        s.highBytes.forEachIn(from, to, [&](int32_t offset) { out[offset - from] |= static_cast<char>(0x80); });
}

}  // namespace zqb
