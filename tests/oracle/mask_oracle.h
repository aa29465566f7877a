// Direct transcription of the four masking passes, one step at a time as the
// text describes them (the empty-tag rewrite is one splice per tag and every
// backward search starts afresh), to check the one-pass code against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/state.h"

namespace oracle {

struct MaskModel {
    std::string text;
    std::vector<bool> high;  // per byte: came in with bit 7 set
    zqb::LevelEntry table[zqb::kLevelCount];
};

inline bool standsAt(const std::string &t, int p, const char *pattern) {
    return t.compare(static_cast<std::size_t>(p), std::char_traits<char>::length(pattern), pattern) == 0;
}

inline void mask(std::string &t, int from, int to) {
    for (int p = from; p <= to; ++p) t[p] = static_cast<char>(t[p] | 0x80);
}

inline void maskComments(MaskModel &m) {
    std::string &t = m.text;
    const int n = static_cast<int>(t.size());
    int i = 0;
    while (i < n - 7) {
        if (standsAt(t, i, "<!--")) {
            int j = i + 4;
            while (j < n - 3 && !standsAt(t, j, "-->")) ++j;
            if (j < n - 3) {
                mask(t, i, j + 2);
                i = j + 3;
                continue;
            }
        } else if (standsAt(t, i, "<![CDATA[")) {
            int j = i + 9;
            while (j <= n - 3 && !standsAt(t, j, "]]>")) ++j;
            if (j <= n - 3) {
                mask(t, i, j + 2);
                i = j + 3;
                continue;
            }
        }
        ++i;
    }
}

inline void maskQuotedText(MaskModel &m) {
    std::string &t = m.text;
    const int n = static_cast<int>(t.size());
    int j = 0;
    while (j < n - 1) {
        if (t[j] == '"') {
            int q = j + 1;
            while (q < n && t[q] != '"') ++q;
            if (q == n) return;
            if (q > j + 1) mask(t, j + 1, q - 1);
            j = q + 1;
            continue;
        }
        ++j;
    }
}

// Returns false when the text grows past maxLength (a rewrite that repeats).
// A "/>" is taken with at least `behind` bytes behind it. With kept, each
// rewritten tag's '<' (0 when none) and the '>' written over its '/' are
// appended there, as the document keeping its empty tags records them.
inline bool expandEmptyTags(MaskModel &m, std::size_t maxLength, int behind = 1,
                            std::vector<int32_t> *kept = nullptr) {
    std::string &t = m.text;
    for (int j = 0; j + 2 + behind <= static_cast<int>(t.size()); ++j) {
        if (t[j] != '/' || t[j + 1] != '>') continue;
        int k = 0;
        for (int p = j - 1; p >= 1; --p)
            if (t[p] == '<') {
                k = p;
                break;
            }
        int e = k + 1;
        while (e < j && static_cast<unsigned char>(t[e]) > 0x20) ++e;
        const int length = e - (k + 1);
        // Empty names, names over 255 bytes and names that end in '/' (all
        // slashes among them) stay unexpanded.
        if (length < 1 || length > 255 || t[e - 1] == '/') continue;

        if (kept) {
            kept->push_back(k);
            kept->push_back(j);
        }
        const std::string name = t.substr(k + 1, length);
        const std::vector<bool> nameHigh(m.high.begin() + k + 1, m.high.begin() + e);
        t.replace(j, 2, "></" + name + ">");
        m.high.erase(m.high.begin() + j, m.high.begin() + j + 2);
        std::vector<bool> inserted(3, false);
        inserted.insert(inserted.end(), nameHigh.begin(), nameHigh.end());
        inserted.push_back(false);
        m.high.insert(m.high.begin() + j, inserted.begin(), inserted.end());
        for (zqb::LevelEntry &entry : m.table) {
            if (entry.openStart >= k + 1) entry.openStart += length + 2;
            if (entry.nameEnd >= k + 1) entry.nameEnd += length + 2;
            if (entry.closeStart >= j) entry.closeStart += length + 2;
            if (entry.closeEnd >= j) entry.closeEnd += length + 2;
        }
        if (t.size() > maxLength) return false;
    }
    return true;
}

inline void maskElementText(MaskModel &m) {
    std::string &t = m.text;
    const int n = static_cast<int>(t.size());
    int j = 0;
    while (j < n - 4) {
        if (t[j] == '<' && t[j + 1] == '/') {
            if (j >= 1) {
                int g = j - 1;
                while (g >= 0 && t[g] != '>') --g;
                if (g >= 0 && g + 1 <= j - 1) mask(t, g + 1, j - 1);
            }
            j += 5;
            continue;
        }
        ++j;
    }
}

inline bool maskText(MaskModel &m, std::size_t maxLength) {
    maskComments(m);
    maskQuotedText(m);
    if (!expandEmptyTags(m, maxLength)) return false;
    maskElementText(m);
    return true;
}

}  // namespace oracle
