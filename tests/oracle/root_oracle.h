// Direct transcription of the root search: the first plain "<" + name followed
// by '>' or a byte of 0x20 or less, then the first "</" + name + ">" from there
// on, both scans one position at a time.
#pragma once

#include <string>

#include "frame/state.h"

namespace oracle {

struct RootEntries {
    zqb::LevelEntry span;  // entry 0
    zqb::LevelEntry root;  // entry 1
};

inline RootEntries findRoot(const std::string &text, const std::string &rootName) {
    RootEntries r;
    const int length = static_cast<int>(text.size());
    const std::string s = "<" + rootName;
    const int n = static_cast<int>(s.size());
    int j = 0;
    bool found = false;
    for (; j < length - n - 1; ++j) {
        const unsigned char after = static_cast<unsigned char>(text[static_cast<std::size_t>(j + n)]);
        if ((after == '>' || after <= 0x20) && text.compare(static_cast<std::size_t>(j), s.size(), s) == 0) {
            found = true;
            break;
        }
    }
    if (found) {
        r.span.openStart = r.span.nameEnd = r.root.openStart = j;
        r.root.nameEnd = j + n;
    }
    const std::string e = "</" + rootName + ">";
    const int m = static_cast<int>(e.size());
    for (int p = j; p < length; ++p) {
        if (text.compare(static_cast<std::size_t>(p), e.size(), e) == 0) {
            r.root.closeStart = p;
            r.root.closeEnd = p + m;
            r.span.closeStart = r.span.closeEnd = p + m;
            break;
        }
    }
    r.span.childOrdinal = 1;
    return r;
}

}  // namespace oracle
