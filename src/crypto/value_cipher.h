// Texts to tokens and back: the work of the encryption exports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "crypto/cipher.h"

namespace zqb {

constexpr std::size_t kMaxPlainLength = 260;  // 65 words

// The token of a text of up to kMaxPlainLength bytes, in tokenText; the empty
// token for a longer text. Uses and then sets nameSafeFlag.
const char *encryptText(Cipher &c, const char *text) noexcept;

// The decrypted block of a token, in plainText, its count the block size. A
// block of fewer than two leading nonzero words stays as it was decoded.
const char *decryptToken(Cipher &c, const char *token) noexcept;

// The new interface's forms, for texts of up to kMaxBytesLength bytes: the
// token of text into out (the same token as encryptText's for the same
// text), and the text of a token into out: the bytes of its whole decrypted
// block up to the first NUL.
constexpr std::size_t kMaxBytesLength = 1u << 20;
void encryptBytes(const Cipher &c, std::string_view text, bool nameSafe, std::string &out);
void decryptBytes(const Cipher &c, std::string_view token, std::string &out);

}  // namespace zqb
