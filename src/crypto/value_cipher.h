// Texts to tokens and back: the work of the encryption exports.
#pragma once

#include <cstddef>

#include "crypto/cipher.h"

namespace zqb {

constexpr std::size_t kMaxPlainLength = 260;  // 65 words

// The token of a text of up to kMaxPlainLength bytes, in tokenText; the empty
// token for a longer text. Uses and then sets nameSafeFlag.
const char *encryptText(Cipher &c, const char *text) noexcept;

// The decrypted block of a token, in plainText, its count the block size. A
// block of fewer than two leading nonzero words stays as it was decoded.
const char *decryptToken(Cipher &c, const char *token) noexcept;

}  // namespace zqb
