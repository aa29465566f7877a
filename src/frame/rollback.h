// A call that fails part way (out of memory, above all) leaves the document,
// its selection and fileName as they were before it. CallRollback keeps the
// selection when the outermost export call starts; every change of the text
// is noted in the call journal, and undo() takes the changes back in reverse:
// insertions are cut out again (which allocates nothing), a document a start
// replaced comes back whole. Each call is built so that any change of the
// text other than an insertion is its last step that can fail.
#pragma once

#include <cstdint>

#include "frame/state.h"

namespace zqb {

class CallRollback {
public:
    explicit CallRollback(Document &d) noexcept;
    ~CallRollback();
    CallRollback(const CallRollback &) = delete;
    CallRollback &operator=(const CallRollback &) = delete;

    // Puts everything back as it was when the call started.
    void undo() noexcept;

private:
    Document &d_;
    bool outermost_;
    // The entries in use, rounded up to whole blocks (the rest are zero): a
    // snapshot taken on every call copies what is there and zeroes nothing.
    int32_t levelsInUse_;
    int used_;
    unsigned char levelTable_[sizeof(LevelEntry) * kLevelCount];
    int32_t depth_;
    int32_t valueStart_;
    int32_t valueEnd_;
    int32_t staleEntry_;
    uint32_t anyDepthLevels_;
    bool changed_;
};

// Notes for the running call that [cut, cutEnd) of the text was replaced by
// insertedLength bytes.
void noteSplice(Document &d, int32_t cut, int32_t cutEnd, int32_t insertedLength) noexcept;
void noteIrreversible(Document &d) noexcept;

// Takes the document aside for the start of a new one; undo() brings it back.
void putDocumentAside(Document &d) noexcept;

// A load that fails leaves no document, whatever failed: undo() keeps the
// state clear instead of bringing the old document back.
void failedLoadLeavesNoDocument(Document &d) noexcept;

}  // namespace zqb
