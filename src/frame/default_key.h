// The built-in cipher key, the initial value of the cipher state: a build
// setting compiled in from a generated source file.
#pragma once

#include <cstdint>

namespace zqb {

// Fills key with the built-in default: 16 bytes read as four little-endian words.
void loadDefaultKey(uint32_t key[4]);

}  // namespace zqb
