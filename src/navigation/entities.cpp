#include <cstring>
#include <string>

#include "frame/xml_chars.h"
#include "navigation/select.h"

namespace zqb {
namespace {

// The character reference "&#N;" or "&#xH;" at text[at]: its code point and
// length, or -1 when none stands there or it names no XML character.
int32_t characterReference(const char *text, std::size_t at, std::size_t length, std::size_t &size) {
    std::size_t p = at + 2;
    if (p >= length || text[at + 1] != '#') return -1;
    const bool hex = text[p] == 'x';
    if (hex) ++p;
    uint32_t value = 0;
    const std::size_t first = p;
    for (; p < length && text[p] != ';'; ++p) {
        const char c = text[p];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        if (value > 0x10FFFF) return -1;
    }
    if (p == first || p >= length || !xmlChar(static_cast<int32_t>(value))) return -1;
    size = p + 1 - at;
    return static_cast<int32_t>(value);
}

// The byte text[0] stands for (one of the five named entities, or itself)
// into out; the number of bytes it takes.
std::size_t namedEntity(const char *text, std::size_t length, char &out) {
    struct Entity {
        const char *text;
        std::size_t length;
        char character;
    };
    static const Entity kEntities[] = {
        {"&lt;", 4, '<'}, {"&amp;", 5, '&'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
    };
    if (text[0] == '&')
        for (const Entity &entity : kEntities)
            if (length >= entity.length && std::memcmp(text, entity.text, entity.length) == 0) {
                out = entity.character;
                return entity.length;
            }
    out = text[0];
    return 1;
}

}  // namespace

std::size_t decodeReferences(char *text, std::size_t length) {
    // One pass, the five named entities and the character references: what a
    // reference gives is never looked at again, and never longer than the
    // reference, so the decoding stays in place.
    std::size_t read = 0, write = 0;
    std::string utf8;
    while (read < length) {
        std::size_t size = 0;
        const int32_t c = text[read] == '&' ? characterReference(text, read, length, size) : -1;
        if (c >= 0) {
            utf8.clear();
            appendUtf8(utf8, static_cast<uint32_t>(c));
            std::memcpy(text + write, utf8.data(), utf8.size());
            write += utf8.size();
            read += size;
            continue;
        }
        const std::size_t named = namedEntity(text + read, length - read, text[write]);
        write += 1;
        read += named;
    }
    return write;
}

std::size_t decodeEntities(char *text, std::size_t length) {
    // One pass: a character a replacement produces is never looked at again.
    std::size_t read = 0;
    std::size_t write = 0;
    while (read < length) read += namedEntity(text + read, length - read, text[write++]);
    return write;
}

}  // namespace zqb
