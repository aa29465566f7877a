/*
 * Converts between UTF-8 bytes and code points, and tests code points against XML's character and
 * name ranges. The two string checks walk their text one sequence at a time: decodeUtf8 gives a
 * code point and its length, a range test judges the code point, and the length leads to the next
 * sequence. Malformed input decodes to -1, which lies in none of the ranges, so both checks stop
 * there without an error test of their own.
 */
#include "frame/xml_chars.h"

namespace zqb {

// text[at] is read before any bounds test, so at must lie inside text; both loops below ensure
// that.
int32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t *length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(at);
    *length = 1;
    if (b < 0x80) return b;
    std::size_t n;
    uint32_t c;
    uint32_t least;
    if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    if (at + n > text.size()) return -1;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return -1;
        c = c << 6 | (byte(at + k) & 0x3F);
    }
    // The value can be judged only once all its bits are in: C0 80 gives 0, below its least of
    // 0x80, and F4 90 80 80 gives 0x110000, past the top.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    *length = n;
    return static_cast<int32_t>(c);
}

// Each later byte carries six bits, high bits first: 0xE9 becomes C3 A9. The range of c is not
// checked here.
void appendUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool xmlChar(int32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::size_t firstNonXmlChar(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length;
        if (!xmlChar(decodeUtf8(text, at, &length))) return at;
        at += length;
    }
    return std::string_view::npos;
}

namespace {

bool nameStart(int32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool nameChar(int32_t c) {
    return nameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

bool xmlName(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t at = 0; at < name.size();) {
        std::size_t length;
        const int32_t c = decodeUtf8(name, at, &length);
        // Position decides the test: "a-1" passes, while "-a" fails at offset 0.
        if (!(at == 0 ? nameStart(c) : nameChar(c))) return false;
        at += length;
    }
    return true;
}

}  // namespace zqb
