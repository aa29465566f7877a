#include "frame/rollback.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "frame/document.h"

namespace zqb {

static_assert(std::is_trivially_copyable<LevelEntry>::value, "the level table is copied as bytes");

namespace {

constexpr std::size_t kBlock = kLevelBlock * sizeof(LevelEntry);

// The first count entries (rounded up to whole blocks), in blocks of a fixed size the
// compiler copies with a few vector moves rather than a string instruction,
// whose start costs more than these few bytes.
void copyEntries(void *to, const void *from, int count) {
    for (int e = 0; e < count; e += kLevelBlock)
        std::memcpy(static_cast<unsigned char *>(to) + static_cast<std::size_t>(e) * sizeof(LevelEntry),
                    static_cast<const unsigned char *>(from) + static_cast<std::size_t>(e) * sizeof(LevelEntry), kBlock);
}

}  // namespace

CallRollback::CallRollback(Document &s) noexcept : d_(s) {
    CallJournal &j = s.journal;
    outermost_ = !j.open;
    if (!outermost_) return;
    j.open = true;
    j.count = 0;
    j.irreversible = j.restarted = j.clearStands = false;
    levelsInUse_ = s.levelsInUse;
    used_ = (levelsInUse_ + kLevelBlock - 1) / kLevelBlock * kLevelBlock;
    copyEntries(levelTable_, s.levelTable, used_);
    depth_ = s.depth;
    valueStart_ = s.valueStart;
    valueEnd_ = s.valueEnd;
    staleEntry_ = s.staleEntry;
    anyDepthLevels_ = s.anyDepthLevels;
    changed_ = s.changed;
}

CallRollback::~CallRollback() {
    if (!outermost_) return;
    CallJournal &j = d_.journal;
    j.open = false;
    // Only a call that started a new document holds the old one aside.
    if (j.restarted) {
        j.savedText = DocText();
        j.savedHighBytes = HighByteRecord();
        j.savedEmptyTags = HighByteRecord();
    }
}

void CallRollback::undo() noexcept {
    if (!outermost_) return;
    Document &s = d_;
    CallJournal &j = s.journal;
    j.open = false;  // the taking back is not noted itself
    if (j.restarted && j.clearStands) {
        clearState(s);
    } else if (j.restarted || !j.irreversible) {
        if (j.restarted) {
            s.docLoaded = j.savedLoaded;
            s.crLfLineEnds = j.savedCrLfLineEnds;
            s.changed = j.savedChanged;
            s.docText = std::move(j.savedText);
            s.highBytes = std::move(j.savedHighBytes);
            s.emptyTags = std::move(j.savedEmptyTags);
        } else {
            for (int i = j.count; i-- > 0;)
                spliceText(s, j.insertions[i].at, j.insertions[i].at + j.insertions[i].length, {});
        }
        copyEntries(s.levelTable, levelTable_, used_);
        for (int e = used_; e < s.levelsInUse; ++e) s.levelTable[e] = LevelEntry();
        s.levelsInUse = levelsInUse_;
        s.depth = depth_;
        s.valueStart = valueStart_;
        s.valueEnd = valueEnd_;
        s.staleEntry = staleEntry_;
        s.anyDepthLevels = anyDepthLevels_;
        s.changed = changed_;
    }
    // Otherwise the text cannot be taken back, and the selection the call
    // left is the one that fits it.
    // The recorded selections may stem from the failed call.
    dropMatchesFrom(s, 0);
}

void noteSplice(Document &d, int32_t cut, int32_t cutEnd, int32_t insertedLength) noexcept {
    CallJournal &j = d.journal;
    if (!j.open || j.restarted) return;
    if (cut != cutEnd || j.count == CallJournal::kCapacity) {
        j.irreversible = true;
        return;
    }
    j.insertions[j.count++] = {cut, insertedLength};
}

void noteIrreversible(Document &d) noexcept {
    CallJournal &j = d.journal;
    if (j.open && !j.restarted) j.irreversible = true;
}

void putDocumentAside(Document &s) noexcept {
    CallJournal &j = s.journal;
    if (!j.open || j.restarted) return;
    j.restarted = true;
    j.savedLoaded = s.docLoaded;
    j.savedCrLfLineEnds = s.crLfLineEnds;
    j.savedChanged = s.changed;
    j.savedText = std::move(s.docText);
    j.savedHighBytes = std::move(s.highBytes);
    j.savedEmptyTags = std::move(s.emptyTags);
    s.docText = DocText();
    s.highBytes = HighByteRecord();
    s.emptyTags = HighByteRecord();
}

void failedLoadLeavesNoDocument(Document &d) noexcept {
    CallJournal &j = d.journal;
    j.clearStands = true;
    // Nothing brings the old document back now: its memory goes at once.
    j.savedText = DocText();
    j.savedHighBytes = HighByteRecord();
    j.savedEmptyTags = HighByteRecord();
}

}  // namespace zqb
