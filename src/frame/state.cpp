/*
 * Gives every newly built library state the default cipher key, resets included.
 */
#include "frame/state.h"

#include "frame/default_key.h"

namespace zqb {

LibraryState::LibraryState() { loadDefaultKey(cipherKey); }

void resetLibraryState() { state() = LibraryState(); }

}  // namespace zqb
