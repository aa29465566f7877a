#include "crypto/token.h"

#include <cstring>

#include "crypto/text_length.h"
#include "frame/state.h"

namespace zqb {

namespace {

// Values 0 to 11 are the characters that may not begin an XML name. This order
// is part of the token format: every installation must use the same one.
constexpr char kAlphabet[] = "0123456789-.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kFirstNameStart = 12;
constexpr char kNamePrefix = '_';

struct DecodeTable {
    unsigned char value[128] = {};  // codes outside the alphabet, '_' among them, are symbol 0
};

constexpr DecodeTable makeDecodeTable() {
    DecodeTable table;
    for (unsigned char symbol = 0; symbol < 64; ++symbol)
        table.value[static_cast<unsigned char>(kAlphabet[symbol])] = symbol;
    return table;
}

constexpr DecodeTable kDecode = makeDecodeTable();

inline unsigned symbolOf(char c) {
    const unsigned char code = static_cast<unsigned char>(c);
    return code < 128 ? kDecode.value[code] : 0;
}

}  // namespace

const char *teaEncodeToken(const unsigned char *block, int32_t n) noexcept {
    LibraryState &s = state();
    char *out = s.tokenText.text();
    uint32_t length = 0;
    if (s.nameSafeFlag && (block[0] & 63u) < kFirstNameStart) out[length++] = kNamePrefix;
    s.nameSafeFlag = true;

    // Groups of three bytes give four symbols; the last symbol holds the 2 or
    // 4 bits left over when the block does not end on a group.
    uint32_t bits = 0;
    int width = 0;
    for (int32_t i = 0; i < 4 * n; ++i) {
        bits |= uint32_t(block[i]) << width;
        for (width += 8; width >= 6; width -= 6, bits >>= 6) out[length++] = kAlphabet[bits & 63];
    }
    if (width > 0) out[length++] = kAlphabet[bits & 63];
    out[length] = '\0';
    return s.tokenText.publish(length);
}

const char *teaDecodeToken(const char *token) noexcept {
    auto &plain = state().plainText;
    std::size_t length = boundedLength(token, kMaxTokenLength + 1);
    if (length > kMaxTokenLength) length = 0;  // read as the empty token
    // The token may be the text of the last decryption, in the buffer about to be filled.
    char work[kMaxTokenLength + 1];
    std::memcpy(work, token, length);
    work[length] = '\0';
    token = work;
    std::memset(plain.bytes, 0, sizeof plain.bytes);

    // Only a '_' before a symbol that may not begin a name is a prefix; the
    // test is on the signed byte, so bytes from 0x80 up count as such symbols.
    if (token[0] == kNamePrefix && static_cast<signed char>(token[1]) <= '9') {
        ++token;
        --length;
    }
    const std::size_t groups = length / 4;
    const std::size_t used = length % 4 == 1 ? length - 1 : length;  // a lone last symbol holds no byte

    // Four symbols give three bytes; two or three left over give the bytes
    // of a tail word whose unused high bits are zero.
    unsigned char *out = reinterpret_cast<unsigned char *>(plain.text());
    std::size_t at = 0;
    uint32_t bits = 0;
    int width = 0;
    for (std::size_t i = 0; i < used; ++i) {
        bits |= symbolOf(token[i]) << width;
        for (width += 6; width >= 8; width -= 8, bits >>= 8) out[at++] = static_cast<unsigned char>(bits);
    }
    if (width > 0) out[at] = static_cast<unsigned char>(bits);

    const std::size_t blockSize = (3 * groups + 3) & ~std::size_t(3);
    std::memset(out + blockSize, 0, 4);  // the zero word, over any tail bytes past the block
    return plain.publish(static_cast<uint32_t>(blockSize));
}

}  // namespace zqb
