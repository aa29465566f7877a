// Direct transcription of the root search: the first plain "<" + name followed
// by '>' or a byte of 0x20 or less, then the first "</" + name + ">" from there
// on, both scans one position at a time. By XML's rules the end tag is the one
// that matches the start tag: each start tag of the name behind it counts one
// level in, each end tag of the name (blanks allowed before its '>') one out.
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

// The length of the end tag "</" + name, blanks, '>' at p, or 0.
inline int closeTagLength(const std::string &text, int p, const std::string &name) {
    const std::string e = "</" + name;
    if (text.compare(static_cast<std::size_t>(p), e.size(), e) != 0) return 0;
    std::size_t q = static_cast<std::size_t>(p) + e.size();
    while (q < text.size() && (text[q] == ' ' || text[q] == '\t' || text[q] == '\n' || text[q] == '\r')) ++q;
    return q < text.size() && text[q] == '>' ? static_cast<int>(q + 1) - p : 0;
}

inline RootEntries findRootByXmlRules(const std::string &text, const std::string &rootName) {
    RootEntries r = findRoot(text, rootName);
    r.root.closeStart = r.root.closeEnd = r.span.closeStart = r.span.closeEnd = 0;
    if (r.root.nameEnd == 0) return findRoot(text, rootName);
    const std::string s = "<" + rootName;
    const int length = static_cast<int>(text.size());
    int depth = 0;
    for (int p = r.root.openStart + 1; p < length; ++p) {
        if (const int close = closeTagLength(text, p, rootName)) {
            if (depth == 0) {
                r.root.closeStart = p;
                r.root.closeEnd = p + close;
                r.span.closeStart = r.span.closeEnd = p + close;
                break;
            }
            --depth;
        } else if (text.compare(static_cast<std::size_t>(p), s.size(), s) == 0 && p + static_cast<int>(s.size()) < length) {
            const unsigned char after = static_cast<unsigned char>(text[static_cast<std::size_t>(p) + s.size()]);
            if (after == '>' || after <= 0x20) ++depth;
        }
    }
    return r;
}

}  // namespace oracle
