#include "crypto/value_cipher.h"

#include <algorithm>
#include <cstring>

#include "crypto/block_tea.h"
#include "crypto/text_length.h"
#include "crypto/token.h"
#include "frame/state.h"

namespace zqb {

const char *encryptText(const char *text) noexcept {
    LibraryState &s = state();
    const std::size_t length = boundedLength(text, kMaxTextLength + 1);
    if (length > kMaxTextLength) {
        s.nameSafeFlag = true;
        s.tokenText = {};
        return s.tokenText.text();
    }
    // The text padded with zero bytes to whole words, two words at least.
    const int32_t n = std::max<int32_t>(2, static_cast<int32_t>((length + 3) / 4));
    unsigned char block[4 * kMaxBlockWords] = {};
    std::memcpy(block, text, length);
    uint32_t words[kMaxBlockWords];
    wordsFromBytes(block, n, words);
    teaEncryptWords(words, n);
    bytesFromWords(words, n, block);
    return teaEncodeToken(block, n);
}

const char *decryptToken(const char *token) noexcept {
    const char *plain = teaDecodeToken(token);
    // The words up to the first zero word are the cipher block (the decoded
    // block is followed by one): a token carries no length, so a cipher word
    // that happens to be zero shortens it.
    constexpr int32_t kPlainWords = (sizeof(LibraryState::plainText) - 4) / 4;
    unsigned char *block = reinterpret_cast<unsigned char *>(state().plainText.text());
    uint32_t words[kPlainWords];
    wordsFromBytes(block, kPlainWords, words);
    int32_t n = 0;
    while (n < kPlainWords && words[n] != 0) ++n;
    teaDecryptWords(words, n);
    bytesFromWords(words, n, block);
    return plain;
}

}  // namespace zqb
