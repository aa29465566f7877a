// Direct transcription of the token coding: the encoder cuts the block into
// groups of three bytes (four symbols each) and a tail of one or two bytes,
// the decoder takes groups of four symbols (three bytes each) and a tail of
// two or three symbols written as one little-endian word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

constexpr char kTokenAlphabet[] = "0123456789-.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

inline std::string encodeToken(const std::vector<unsigned char> &block, bool nameSafe) {
    std::vector<unsigned> symbols;
    const std::size_t groups = block.size() / 3;
    for (std::size_t g = 0; g < groups; ++g) {
        const unsigned b0 = block[3 * g], b1 = block[3 * g + 1], b2 = block[3 * g + 2];
        symbols.push_back(b0 & 63);
        symbols.push_back((b0 >> 6) + ((b1 & 15) << 2));
        symbols.push_back((b1 >> 4) + ((b2 & 3) << 4));
        symbols.push_back(b2 >> 2);
    }
    const std::size_t left = block.size() - 3 * groups;
    if (left == 2) {
        const unsigned b0 = block[3 * groups], b1 = block[3 * groups + 1];
        symbols.push_back(b0 & 63);
        symbols.push_back((b0 >> 6) + ((b1 & 15) << 2));
        symbols.push_back(b1 >> 4);
    } else if (left == 1) {
        const unsigned b0 = block[3 * groups];
        symbols.push_back(b0 & 63);
        symbols.push_back(b0 >> 6);
    }
    std::string token;
    if (nameSafe && (block[0] & 63) < 12) token += '_';
    for (unsigned s : symbols) token += kTokenAlphabet[s];
    return token;
}

inline unsigned symbolValue(char c) {
    for (unsigned v = 0; v < 64; ++v)
        if (kTokenAlphabet[v] == c) return v;
    return 0;
}

struct DecodedToken {
    std::vector<unsigned char> bytes;  // the block and the zero word behind it
    uint32_t count = 0;                // the block size W
};

// Bytes the token does not provide are 0.
inline DecodedToken decodeToken(const std::string &token) {
    std::string t = token;
    if (t.size() >= 1 && t[0] == '_' && static_cast<signed char>(t.size() > 1 ? t[1] : '\0') <= 0x39) t.erase(0, 1);
    const std::size_t length = t.size();
    std::vector<unsigned> s;
    for (char c : t) s.push_back(symbolValue(c) & 63);
    const std::size_t groups = length / 4;
    std::vector<unsigned char> out(3 * groups + 8, 0);
    for (std::size_t g = 0; g < groups; ++g) {
        const uint32_t v = s[4 * g] + 64 * s[4 * g + 1] + 4096 * s[4 * g + 2] + 262144 * s[4 * g + 3];
        for (int b = 0; b < 3; ++b) out[3 * g + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    const std::size_t left = length - 4 * groups;
    if (left >= 2) {
        uint32_t v = s[4 * groups] + 64 * s[4 * groups + 1];
        if (left == 3) v += 4096 * s[4 * groups + 2];
        for (int b = 0; b < 4; ++b) out[3 * groups + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    const std::size_t w = (3 * groups + 3) / 4 * 4;
    out.resize(w + 4);
    for (int b = 0; b < 4; ++b) out[w + b] = 0;
    return {out, static_cast<uint32_t>(w)};
}

}  // namespace oracle
