// Direct transcription of the markup walk by XML's rules, one byte at a time:
// from the start, each '>' between tags is masked; a '<' opens a comment
// (through the first "-->"), a CDATA section (through the first "]]>"), a
// processing instruction (through the first "?>"), a declaration (through
// the first '>' outside quotes, brackets, comments and processing
// instructions) or, before a name's first byte or '/', a tag, whose values
// between double or single quotes are masked; any other '<' is masked as
// text. An opening whose close is missing hides nothing, and no later one of
// its kind closes either. Quotes between tags pair with nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace oracle {

inline void maskXmlMarkup(std::string &t) {
    const std::size_t n = t.size();
    const auto mask = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) t[i] = static_cast<char>(t[i] | 0x80);
    };
    const auto at = [&](std::size_t i, const std::string &s) { return t.compare(i, s.size(), s) == 0; };
    // The first position at or after from that starts s, or n.
    const auto find = [&](const std::string &s, std::size_t from) {
        for (std::size_t p = from; p + s.size() <= n; ++p)
            if (at(p, s)) return p;
        return n;
    };
    const auto findByte = [&](char c, std::size_t from) {
        std::size_t p = from;
        while (p < n && t[p] != c) ++p;
        return p;
    };
    bool comments = true, sections = true, instructions = true, declarations = true;
    const auto hidden = [&](std::size_t i, std::size_t opening, const std::string &close, bool &closes) {
        const std::size_t end = closes ? find(close, i + opening) : n;
        if (end == n) {
            closes = false;
            return i + 1;
        }
        mask(i, end + close.size());
        return end + close.size();
    };
    const auto declaration = [&](std::size_t i) {
        if (!declarations) return i + 1;
        int brackets = 0;
        for (std::size_t p = i + 2; p < n; ++p) {
            const char c = t[p];
            const std::string close = at(p, "<!--") ? "-->" : at(p, "<?") ? "?>" : "";
            if (!close.empty()) {
                const std::size_t end = find(close, p + 2);
                if (end == n) break;
                p = end + close.size() - 1;
            } else if (c == '"' || c == '\'') {
                p = findByte(c, p + 1);
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                mask(i, p + 1);
                return p + 1;
            }
        }
        declarations = false;
        return i + 1;
    };
    const auto tag = [&](std::size_t i) {
        for (std::size_t p = i + 1; p < n; ++p) {
            const char c = t[p];
            if (c == '>') return p + 1;
            if (c != '"' && c != '\'') continue;
            const std::size_t close = findByte(c, p + 1);
            if (close >= n) return n;
            mask(p + 1, close);
            p = close;
        }
        return n;
    };
    std::size_t i = 0;
    while (i < n) {
        if (t[i] == '>') {
            mask(i, i + 1);
            ++i;
            continue;
        }
        if (t[i] != '<') {
            ++i;
            continue;
        }
        const unsigned char first = i + 1 < n ? static_cast<unsigned char>(t[i + 1]) : 0;
        if (first == '!' && at(i, "<!--")) {
            i = hidden(i, 4, "-->", comments);
        } else if (first == '!' && at(i, "<![CDATA[")) {
            i = hidden(i, 9, "]]>", sections);
        } else if (first == '!') {
            i = declaration(i);
        } else if (first == '?') {
            i = hidden(i, 2, "?>", instructions);
        } else if (first == '/' || first == ':' || first == '_' || first >= 0x80 || (first >= 'a' && first <= 'z') ||
                   (first >= 'A' && first <= 'Z')) {
            i = tag(i);
        } else {
            mask(i, i + 1);
            ++i;
        }
    }
}

// A construct as a caller of the tag walk kernel takes one, in the bytes
// *text (a std::vector<char>): a comment through the first "-->" behind its
// "<!--", any other from its '<' through the next '>' behind it, masked,
// where the walk goes on; where that close is missing, nothing is masked and
// the walk goes on behind the '<'.
inline std::size_t takeUpToClose(void *text, std::size_t at) {
    std::vector<char> &t = *static_cast<std::vector<char> *>(text);
    const bool comment = at + 3 < t.size() && t[at + 1] == '!' && t[at + 2] == '-' && t[at + 3] == '-';
    for (std::size_t p = at + (comment ? 6 : 2); p < t.size(); ++p) {
        if (t[p] != '>' || (comment && (t[p - 1] != '-' || t[p - 2] != '-'))) continue;
        for (std::size_t k = at; k <= p; ++k) t[k] = static_cast<char>(t[k] | 0x80);
        return p + 1;
    }
    return at + 1;
}

}  // namespace oracle
