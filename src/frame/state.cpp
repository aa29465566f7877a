#include "frame/state.h"

#include "frame/default_key.h"

namespace zqb {

LibraryState::LibraryState() { loadDefaultKey(cipherKey); }

LibraryState &state() {
    static LibraryState instance;
    return instance;
}

void resetLibraryState() { state() = LibraryState(); }

}  // namespace zqb
