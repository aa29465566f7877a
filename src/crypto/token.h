// Tokens: cipher blocks written with 64 characters that XML allows in names and
// values, six bits each, least significant bits first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/cipher.h"

namespace zqb {

constexpr int32_t kMaxBlockWords = 65;     // the block of a 260-byte text
constexpr std::size_t kMaxTokenLength = 348;  // its 347 symbols and the '_'

// Writes the token of the 4n block bytes (n from 2 to kMaxBlockWords) into
// tokenText, with a leading '_' when nameSafeFlag is set and the first
// symbol may not begin a name; leaves nameSafeFlag set. Returns tokenText.
const char *teaEncodeToken(Cipher &c, const unsigned char *block, int32_t n) noexcept;

// Turns the symbols of a token back into block bytes in plainText: its count
// is the block size W, a zero word follows the block and every byte the token
// does not provide is 0. A token longer than kMaxTokenLength gives the empty
// block. Returns plainText.
const char *teaDecodeToken(Cipher &c, const char *token) noexcept;

// The same without bounds, for the new interface: the token of the 4n
// bytes, appended to out; the block bytes of length symbols, appended to out
// (W of them, then the zero word).
void encodeSymbols(const unsigned char *block, std::size_t bytes, bool nameSafe, std::string &out);
void decodeSymbols(const char *token, std::size_t length, std::string &out);

}  // namespace zqb
