// Keys and texts from the input. Any bytes as a token decrypt to what the
// literal decoding (groups of four symbols, a two- or three-symbol tail word)
// and the block cipher give; every text of up to 260 bytes gives the literal
// token, and decrypting that token (with or without its '_') gives the text
// back, zero bytes up to the block size, and the zero word behind it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "flat/flat_state.h"
#include "crypto/block_tea.h"
#include "frame/state.h"
#include "fuzz_support.h"
#include "oracle/token_oracle.h"
#include "zqbdll.h"

using namespace zqbfuzz;

namespace {

std::vector<unsigned char> countedBytes(const char *p, std::size_t n) {
    return std::vector<unsigned char>(reinterpret_cast<const unsigned char *>(p),
                                      reinterpret_cast<const unsigned char *>(p) + n);
}

std::string asString(const std::vector<unsigned char> &v) { return std::string(v.begin(), v.end()); }

// The decrypted block of a token, literally: decode, count the words up to
// the first zero word, decrypt those.
oracle::DecodedToken literalDecrypt(const std::string &token) {
    oracle::DecodedToken d = oracle::decodeToken(token);
    const int32_t words = static_cast<int32_t>(d.bytes.size() / 4);
    std::vector<uint32_t> v(static_cast<std::size_t>(words));
    zqb::wordsFromBytes(d.bytes.data(), words, v.data());
    int32_t n = 0;
    while (n < words && v[static_cast<std::size_t>(n)] != 0) ++n;
    zqb::teaDecryptWords(zqb::flatCipher().key, v.data(), n);
    zqb::bytesFromWords(v.data(), n, d.bytes.data());
    return d;
}

void decryptAnyToken(const std::string &token) {
    // The library reads tokens of up to 348 characters; a longer one is the empty token.
    const std::size_t length = std::strlen(token.c_str());
    const oracle::DecodedToken expected = literalDecrypt(length > 348 ? std::string() : token.substr(0, length));
    const char *plain = XMLteaDecrypt(token.c_str());
    requireEqual(countOf(plain), expected.count, "count of a decrypted token");
    requireEqual(asString(countedBytes(plain, expected.bytes.size())), asString(expected.bytes),
                 "decrypted block and the zero word");
}

void roundTrip(const std::string &text, bool valueForm) {
    const std::size_t length = text.size();
    const int32_t n = length <= 8 ? 2 : static_cast<int32_t>((length + 3) / 4);
    std::vector<unsigned char> block(4 * static_cast<std::size_t>(n), 0);
    std::memcpy(block.data(), text.data(), length);
    std::vector<uint32_t> words(static_cast<std::size_t>(n));
    zqb::wordsFromBytes(block.data(), n, words.data());
    zqb::teaEncryptWords(zqb::flatCipher().key, words.data(), n);
    bool zeroWord = false;
    for (uint32_t w : words) zeroWord = zeroWord || w == 0;
    zqb::bytesFromWords(words.data(), n, block.data());

    const std::string expected = oracle::encodeToken(block, !valueForm);
    const char *token = valueForm ? XMLteaEncryptValu(text.c_str()) : XMLteaEncrypt(text.c_str());
    requireEqual(countOf(token), static_cast<int64_t>(std::strlen(token)), "token count");
    requireEqual(std::string(token), expected, "token");
    require(zqb::flatCipher().nameSafeFlag, "the name-safe flag is set after every encoding");

    const std::string copy(token);
    const char *plain = XMLteaDecrypt(copy.c_str());
    // A cipher word that happens to be 0 ends the block early: the text is
    // then lost, as the token carries no length.
    if (zeroWord) return;
    requireEqual(countOf(plain), 4 * n, "count of a decrypted text");
    std::string back(text);
    back.resize(4 * static_cast<std::size_t>(n) + 4, '\0');
    requireEqual(asString(countedBytes(plain, back.size())), back, "decrypted text, zero bytes and zero word");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    zqb::resetFlatState();
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        uint32_t key[4];
        for (uint32_t &word : key) word = in.ConsumeIntegral<uint32_t>();
        XMLteaCryptKey(key);
    }
    const int mode = in.ConsumeIntegralInRange(0, 2);
    if (mode == 0) {
        decryptAnyToken(in.ConsumeRemainingBytesAsString());
        return 0;
    }
    // Texts stop at their NUL; up to 260 bytes, so every block size is reached.
    std::string text = in.ConsumeRemainingBytesAsString();
    text = text.substr(0, std::min<std::size_t>(std::strlen(text.c_str()), 260));
    roundTrip(text, mode == 2);
    return 0;
}
