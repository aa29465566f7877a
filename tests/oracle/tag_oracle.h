// Plain readings of the tag tests over a copy of the text, one byte at a
// time, the end of the text read as NUL.
#pragma once

#include <cstdint>
#include <string>

namespace oracle {

inline unsigned char byteIn(const std::string &text, int64_t i) {
    return i >= 0 && i < int64_t(text.size()) ? static_cast<unsigned char>(text[std::size_t(i)]) : 0;
}

// '<' and name at pos, followed by '>' or a byte of 0x20 or less.
inline bool startTagAt(const std::string &text, int64_t pos, const std::string &name) {
    if (byteIn(text, pos) != '<') return false;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (byteIn(text, pos + 1 + int64_t(k)) != static_cast<unsigned char>(name[k])) return false;
    const unsigned char after = byteIn(text, pos + 1 + int64_t(name.size()));
    return after == '>' || after <= 0x20;
}

// The length of "</name>" at pos (by XML's rules blanks before the '>'), or 0.
inline int32_t endTagLength(const std::string &text, int64_t pos, const std::string &name, bool xmlRules) {
    if (byteIn(text, pos) != '<' || byteIn(text, pos + 1) != '/') return 0;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (byteIn(text, pos + 2 + int64_t(k)) != static_cast<unsigned char>(name[k])) return 0;
    int64_t end = pos + 2 + int64_t(name.size());
    if (xmlRules)
        while (byteIn(text, end) == ' ' || byteIn(text, end) == '\t' || byteIn(text, end) == '\n' ||
               byteIn(text, end) == '\r')
            ++end;
    return byteIn(text, end) == '>' ? int32_t(end + 1 - pos) : 0;
}

}  // namespace oracle
