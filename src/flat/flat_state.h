// The flat exports' process-wide state: one document with the flat rules and
// one cipher, made on first use (safely, whatever thread comes first).
#pragma once

#include "crypto/cipher.h"
#include "frame/state.h"

namespace zqb {

Document &flatDocument();
Cipher &flatCipher();

// Back to the values the library has right after it is loaded (tests only).
void resetFlatState();

}  // namespace zqb
