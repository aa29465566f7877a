// Texts to tokens and back: the work of the encryption exports.
#pragma once

#include <cstddef>

namespace zqb {

constexpr std::size_t kMaxTextLength = 260;  // 65 words

// The token of a text of up to kMaxTextLength bytes, in tokenText; the empty
// token for a longer text. Uses and then sets nameSafeFlag.
const char *encryptText(const char *text) noexcept;

// The decrypted block of a token, in plainText, its count the block size. A
// block of fewer than two leading nonzero words stays as it was decoded.
const char *decryptToken(const char *token) noexcept;

}  // namespace zqb
