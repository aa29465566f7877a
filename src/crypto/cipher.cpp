/*
 * Loads the built-in key into each new cipher, ready for use.
 */
#include "crypto/cipher.h"

#include "frame/default_key.h"

namespace zqb {

Cipher::Cipher() { loadDefaultKey(key); }

}  // namespace zqb
