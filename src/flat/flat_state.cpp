#include "flat/flat_state.h"

#include <new>
#include <utility>

namespace zqb {
namespace {

Document flatStart() {
    Document d;
    d.mode.textLineEnds = true;
    d.mode.expandEmptyTags = true;
    d.mode.zeroWordIsNoDocument = true;
    // The flat values are read and written through these blocks, so the
    // calls allocate nothing for them; without the memory now, the first
    // values get it.
    try {
        d.valueText.reserve(kTextBufferSize);
        d.encodedValue.reserve(kTextBufferSize);
    } catch (const std::bad_alloc &) {
    }
    return d;
}

struct FlatState {
    Document document = flatStart();
    Cipher cipher;
};

FlatState &flatState() {
    static FlatState instance;
    return instance;
}

}  // namespace

std::atomic<Document *> madeFlatDocument{nullptr};

Document &makeFlatDocument() {
    Document &d = flatState().document;
    madeFlatDocument.store(&d, std::memory_order_release);
    return d;
}

Cipher &flatCipher() { return flatState().cipher; }

void resetFlatState() {
    // Swapped in, not assigned: an assignment would leave the old strings
    // their blocks, so later calls would allocate less than right after the
    // library is loaded.
    FlatState fresh;
    std::swap(flatState(), fresh);
}

}  // namespace zqb
