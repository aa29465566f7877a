// What a document made from caller text takes from that text, one position at
// a time as the definition reads: the root name runs from position 1 to the
// first '>' or blank below the length; the content runs from behind the start
// tag to the first position below the length at which the root's end tag
// stands in the caller's text (the tag itself may reach past the length; the
// comparison stops at the text's NUL). The start tag's attributes go into the
// new root's start tag, and a start tag closed by "/>" leaves the root empty.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace oracle {

struct StreamParts {
    std::string rootName;
    std::string attributes;  // from the blank behind the name to the '>' (or "/>"), excluded
    std::string content;
};

inline bool standsInText(const char *text, std::size_t p, const std::string &pattern) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (text[p + k] == '\0') return false;
        if (text[p + k] != pattern[k]) return false;
    }
    return true;
}

// n is the length in force (at least 8, at most the text's string length).
inline StreamParts streamParts(const char *text, std::size_t n) {
    StreamParts parts;
    std::size_t i = 1;
    while (i < n && text[i] != '>' && text[i] != ' ') ++i;
    bool emptyRoot = i < n && i > 1 && text[i] == '>' && text[i - 1] == '/';
    parts.rootName.assign(text + 1, i - 1 - (emptyRoot ? 1 : 0));
    std::size_t contentStart = i < n && text[i] == '>' ? i + 1 : i;
    if (i < n && text[i] == ' ') {
        // The first '>' outside double quotes closes the start tag.
        std::size_t close = i;
        bool quoted = false;
        while (close < n && (quoted || text[close] != '>')) {
            if (text[close] == '"') quoted = !quoted;
            ++close;
        }
        if (close < n) {
            emptyRoot = text[close - 1] == '/';
            parts.attributes.assign(text + i, close - i - (emptyRoot ? 1 : 0));
            contentStart = close + 1;
        }
    }
    if (emptyRoot) return parts;
    const std::string endTag = "</" + parts.rootName + ">";
    std::size_t p = contentStart;
    while (p < n && !standsInText(text, p, endTag)) ++p;
    if (p > contentStart) parts.content.assign(text + contentStart, p - contentStart);
    return parts;
}

}  // namespace oracle
