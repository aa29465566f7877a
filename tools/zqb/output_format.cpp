/*
 * Turns values into text that a script can split or parse again. escapedField replaces just the
 * backslash and the bytes that would break a tab-separated line. jsonString copies valid UTF-8
 * sequences whole and treats what remains byte by byte.
 */
#include "output_format.h"

#include <cstdio>

namespace zqbtool {
namespace {

// The buffer holds a backslash, 'u', four digits and the final zero, so value must fit in four hex
// digits; callers pass single bytes.
std::string unicodeEscape(unsigned value) {
    char text[7];
    std::snprintf(text, sizeof text, "\\u%04x", value);
    return text;
}

// The length of the UTF-8 sequence at s[i], 0 when none valid starts there.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    unsigned lowest;
    if (c < 0x80) return 1;
    if (c >= 0xc2 && c <= 0xdf) n = 2, lowest = 0x80;
    else if (c >= 0xe0 && c <= 0xef) n = 3, lowest = 0x800;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, lowest = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    // The mask keeps the payload bits of the first byte: 0x1f, 0x0f or 0x07 for n of 2, 3 or 4.
    // 0xc3 0xa9 gives 3 << 6 | 0x29, which is 0xe9.
    unsigned code = c & (0x7fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char more = static_cast<unsigned char>(s[i + k]);
        if ((more & 0xc0) != 0x80) return 0;
        code = code << 6 | (more & 0x3f);
    }
    // Refuses codes written longer than needed (0xe0 0x80 0x80 gives 0, below 0x800), surrogates
    // and values beyond Unicode's end.
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return n;
}

}  // namespace

std::string escapedField(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string jsonString(std::string_view value) {
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        const std::size_t n = utf8Length(value, i);
        // Lengths 0 (invalid) and 1 (ASCII) both go on below as a single byte.
        if (n > 1) {
            out.append(value.substr(i, n));
            i += n;
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c >= 0x7f) out += unicodeEscape(c);
                else out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace zqbtool
