#include "crypto/token.h"

#include <algorithm>
#include <cstring>

#include "crypto/text_length.h"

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

// The symbols of the block's bits, least significant first: groups of three
// bytes give four symbols; the last symbol holds the 2 or 4 bits left over
// when the block does not end on a group.
template <class Put>
void forEachSymbol(const unsigned char *block, std::size_t bytes, Put put) {
    uint32_t bits = 0;
    int width = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        bits |= uint32_t(block[i]) << width;
        for (width += 8; width >= 6; width -= 6, bits >>= 6) put(kAlphabet[bits & 63]);
    }
    if (width > 0) put(kAlphabet[bits & 63]);
}

bool needsPrefix(const unsigned char *block) { return (block[0] & 63u) < kFirstNameStart; }

// Only a '_' before a symbol that may not begin a name is a prefix; the test
// is on the signed byte, so bytes from 0x80 up count as such symbols.
bool hasPrefix(const char *token, std::size_t length) {
    return length >= 1 && token[0] == kNamePrefix && static_cast<signed char>(length >= 2 ? token[1] : '\0') <= '9';
}

// Four symbols give three bytes; two or three left over give the bytes of a
// tail word whose unused high bits are zero; a lone last symbol holds none.
// Returns the block size: the group bytes rounded up to whole words.
template <class Put>
std::size_t forEachDecodedByte(const char *token, std::size_t length, Put put) {
    const std::size_t groups = length / 4;
    const std::size_t used = length % 4 == 1 ? length - 1 : length;
    uint32_t bits = 0;
    int width = 0;
    for (std::size_t i = 0; i < used; ++i) {
        bits |= symbolOf(token[i]) << width;
        for (width += 6; width >= 8; width -= 8, bits >>= 8) put(static_cast<unsigned char>(bits));
    }
    if (width > 0) put(static_cast<unsigned char>(bits));
    return (3 * groups + 3) & ~std::size_t(3);
}

}  // namespace

const char *teaEncodeToken(Cipher &s, const unsigned char *block, int32_t n) noexcept {
    char *out = s.tokenText.text();
    uint32_t length = 0;
    if (s.nameSafeFlag && needsPrefix(block)) out[length++] = kNamePrefix;
    s.nameSafeFlag = true;
    forEachSymbol(block, 4 * static_cast<std::size_t>(n), [&](char symbol) { out[length++] = symbol; });
    out[length] = '\0';
    return s.tokenText.publish(length);
}

void encodeSymbols(const unsigned char *block, std::size_t bytes, bool nameSafe, std::string &out) {
    out.reserve(out.size() + (bytes * 4 + 2) / 3 + 1);
    if (nameSafe && bytes > 0 && needsPrefix(block)) out.push_back(kNamePrefix);
    forEachSymbol(block, bytes, [&](char symbol) { out.push_back(symbol); });
}

const char *teaDecodeToken(Cipher &c, const char *token) noexcept {
    auto &plain = c.plainText;
    std::size_t length = boundedLength(token, kMaxTokenLength + 1);
    if (length > kMaxTokenLength) length = 0;  // read as the empty token
    // The token may be the text of the last decryption, in the buffer about to be filled.
    char work[kMaxTokenLength + 1];
    std::memcpy(work, token, length);
    work[length] = '\0';
    token = work;
    std::memset(plain.bytes, 0, sizeof plain.bytes);
    if (hasPrefix(token, length)) {
        ++token;
        --length;
    }
    unsigned char *out = reinterpret_cast<unsigned char *>(plain.text());
    std::size_t at = 0;
    const std::size_t blockSize = forEachDecodedByte(token, length, [&](unsigned char byte) { out[at++] = byte; });
    std::memset(out + blockSize, 0, 4);  // the zero word, over any tail bytes past the block
    return plain.publish(static_cast<uint32_t>(blockSize));
}

void decodeSymbols(const char *token, std::size_t length, std::string &out) {
    if (hasPrefix(token, length)) {
        ++token;
        --length;
    }
    const std::size_t base = out.size();
    out.reserve(base + length * 3 / 4 + 8);
    const std::size_t blockSize = forEachDecodedByte(token, length, [&](unsigned char byte) { out.push_back(static_cast<char>(byte)); });
    // Tail bytes past the block are covered by the zero word, as above.
    out.resize(base + blockSize + 4, '\0');
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(base + blockSize), out.end(), '\0');
}

}  // namespace zqb
