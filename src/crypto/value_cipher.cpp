#include "crypto/value_cipher.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/block_tea.h"
#include "crypto/text_length.h"
#include "crypto/token.h"

namespace zqb {

const char *encryptText(Cipher &s, const char *text) noexcept {
    const std::size_t length = boundedLength(text, kMaxPlainLength + 1);
    if (length > kMaxPlainLength) {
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
    teaEncryptWords(s.key, words, n);
    bytesFromWords(words, n, block);
    return teaEncodeToken(s, block, n);
}

const char *decryptToken(Cipher &c, const char *token) noexcept {
    const char *plain = teaDecodeToken(c, token);
    // The words up to the first zero word are the cipher block (the decoded
    // block is followed by one): a token carries no length, so a cipher word
    // that happens to be zero shortens it.
    constexpr int32_t kPlainWords = (sizeof(Cipher::plainText) - 4) / 4;
    unsigned char *block = reinterpret_cast<unsigned char *>(c.plainText.text());
    uint32_t words[kPlainWords];
    wordsFromBytes(block, kPlainWords, words);
    int32_t n = 0;
    while (n < kPlainWords && words[n] != 0) ++n;
    teaDecryptWords(c.key, words, n);
    bytesFromWords(words, n, block);
    return plain;
}

void encryptBytes(const Cipher &c, std::string_view text, bool nameSafe, std::string &out) {
    const std::size_t n = std::max<std::size_t>(2, (text.size() + 3) / 4);
    std::vector<unsigned char> block(4 * n, 0);
    std::memcpy(block.data(), text.data(), text.size());
    std::vector<uint32_t> words(n);
    wordsFromBytes(block.data(), static_cast<int32_t>(n), words.data());
    teaEncryptWords(c.key, words.data(), static_cast<int32_t>(n));
    bytesFromWords(words.data(), static_cast<int32_t>(n), block.data());
    out.clear();
    encodeSymbols(block.data(), block.size(), nameSafe, out);
}

void decryptBytes(const Cipher &c, std::string_view token, std::string &out) {
    out.clear();
    decodeSymbols(token.data(), token.size(), out);
    // Every word the token gives is the block's: a cipher word that happens
    // to be zero does not shorten it here.
    const std::size_t n = (out.size() - 4) / 4;
    std::vector<uint32_t> words(n);
    unsigned char *block = reinterpret_cast<unsigned char *>(&out[0]);
    wordsFromBytes(block, static_cast<int32_t>(n), words.data());
    teaDecryptWords(c.key, words.data(), static_cast<int32_t>(n));
    bytesFromWords(words.data(), static_cast<int32_t>(n), block);
    out.resize(std::min(out.find('\0'), 4 * n));
}

}  // namespace zqb
