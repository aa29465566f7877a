#include "flat/flat_state.h"

namespace zqb {
namespace {

Document flatStart() {
    Document d;
    d.mode.textLineEnds = true;
    d.mode.expandEmptyTags = true;
    // The flat value reads reuse this block: they allocate nothing.
    d.valueText.reserve(kTextBufferSize);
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

Document &flatDocument() { return flatState().document; }

Cipher &flatCipher() { return flatState().cipher; }

void resetFlatState() { flatState() = FlatState(); }

}  // namespace zqb
