// Direct transcription of the attribute lookup in a start tag, one step
// after the other over a plain copy of the text: the tag's end is searched
// first, then the name from the tag's name on, then its '=', then the value.
// Bytes outside the text read as NUL.
#pragma once

#include <cstdint>
#include <string>

namespace oracle {

struct AttributeSpan {
    bool found = false;
    int32_t start = 0;
    int32_t end = 0;
};

inline AttributeSpan attributeValue(const std::string &text, const std::string &name, int32_t nameEnd,
                                    int32_t closeStart, bool xmlRules) {
    const auto at = [&](int64_t i) -> unsigned char {
        return i >= 0 && i < int64_t(text.size()) ? static_cast<unsigned char>(text[std::size_t(i)]) : 0;
    };
    const auto blank = [](unsigned char c) { return static_cast<signed char>(c) <= 0x20; };
    const int32_t n = int32_t(name.size());
    // The tag ends at the first plain '>' from nameEnd below closeStart.
    int32_t tagEnd = -1;
    for (int32_t p = nameEnd; p < closeStart && tagEnd < 0; ++p)
        if (at(p) == '>') tagEnd = p;
    if (tagEnd < 0) tagEnd = closeStart > nameEnd ? closeStart : nameEnd;
    // The name: behind a blank-like byte, followed by one or by '='.
    int32_t equals = tagEnd;
    for (int32_t p = nameEnd; p < tagEnd; ++p) {
        bool same = true;
        for (int32_t k = 0; k < n && same; ++k) same = at(p + k) == static_cast<unsigned char>(name[std::size_t(k)]);
        if (p >= 1 && blank(at(p - 1)) && (blank(at(p + n)) || at(p + n) == '=') && same) {
            for (int32_t q = p; q < tagEnd; ++q)
                if (at(q) == '=') {
                    equals = q;
                    break;
                }
            break;
        }
    }
    int32_t start = equals + 1;
    while (start < tagEnd && blank(at(start))) ++start;
    unsigned char terminator = ' ';
    if (at(start) == '"' || (xmlRules && at(start) == '\'')) {
        terminator = at(start);
        ++start;
    }
    AttributeSpan value;
    if (start >= tagEnd) return value;
    int32_t end = start;
    while (end < tagEnd && at(end) > 0x20 && at(end) != terminator && at(end) != '>') ++end;
    value.found = true;
    value.start = start;
    value.end = end;
    return value;
}

}  // namespace oracle
