// The root search: the first start tag of the root's name, then the first end
// tag of that name behind it (nesting is not counted).
#include "document/root.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "document/text_search.h"
#include "frame/document.h"

namespace zqb {

namespace {

// The length of the end tag that stands at at: close, or by XML's rules
// close with blanks in front of its '>'; 0 when none stands there.
std::size_t closeLength(std::string_view text, std::size_t at, std::string_view close) {
    const std::size_t name = close.size() - 1;
    if (text.compare(at, name, close.substr(0, name)) != 0) return 0;
    std::size_t end = at + name;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\n' || text[end] == '\r')) ++end;
    return end < text.size() && text[end] == '>' ? end + 1 - at : 0;
}

// The end tag that matches the start tag open at from (each further start
// tag of the name counted, and each end tag), or npos. Only tags of the
// root's own name change the count, so the walk goes from one '<' followed
// by the name's first byte (or by '/' and it) to the next, by the vector
// search; every other tag is passed over. A name of two bytes or more is
// searched by them: the pair is rarer than '<' and the first, and its
// search is the cheaper one (where neither is '<' or '/', the '<' or "</"
// in front of a pair tells the one tag it can begin).
std::size_t matchingClose(std::string_view text, std::size_t from, std::string_view open, std::string_view close) {
    const char first = open.size() > 1 ? open[1] : '\0';
    const char second = open.size() > 2 ? open[2] : '\0';
    const bool byPair = second != '\0' && first != '<' && first != '/' && second != '<' && second != '/';
    const auto candidate = [&](std::size_t at) {
        if (at >= text.size()) return std::string_view::npos;
        if (first == '\0') return findByte(text, at, '<');
        if (byPair) {
            // A pair at q stands behind the '<' of a tag at q - 1, or of an
            // end tag at q - 2: the pairs from at + 1 on give the tags from
            // at on.
            for (std::size_t q = findPair(text, at + 1, first, second); q != std::string_view::npos;
                 q = findPair(text, q + 1, first, second)) {
                if (text[q - 1] == '<') return q - 1;
                if (q >= at + 2 && text[q - 1] == '/' && text[q - 2] == '<') return q - 2;
            }
            return std::string_view::npos;
        }
        const std::size_t n = text.size() - at;
        const std::size_t hit = findTagCandidate(text.data() + at, n, first);
        return hit == n ? std::string_view::npos : at + hit;
    };
    std::size_t depth = 0;
    for (std::size_t at = candidate(from + 1); at != std::string_view::npos; at = candidate(at + 1)) {
        if (closeLength(text, at, close) > 0) {
            if (depth == 0) return at;
            --depth;
        } else if (text.compare(at, open.size(), open) == 0 && at + open.size() < text.size()) {
            const unsigned char after = static_cast<unsigned char>(text[at + open.size()]);
            if (after == '>' || after <= 0x20) ++depth;
        }
    }
    return std::string_view::npos;
}

}  // namespace

void findRoot(Document &d, const char *rootName) {
    Document &s = d;
    const std::string_view text(s.docText.flat(), s.docText.size());
    const int32_t length = static_cast<int32_t>(text.size());
    const std::string open = std::string("<") + rootName;
    const int32_t n = static_cast<int32_t>(open.size());
    LevelEntry &span = s.levelTable[0];
    LevelEntry &root = s.levelTable[1];
    s.levelsInUse = std::max(s.levelsInUse, 2);

    // The start tag's name must be followed by '>' or a byte of 0x20 or less.
    const int32_t limit = length - n - 1;
    int32_t from = limit > 0 ? limit : 0;
    for (std::size_t j = text.find(open); j != std::string_view::npos && static_cast<int32_t>(j) < limit;
         j = text.find(open, j + 1)) {
        const unsigned char after = static_cast<unsigned char>(text[j + static_cast<std::size_t>(n)]);
        if (after == '>' || after <= 0x20) {
            from = static_cast<int32_t>(j);
            span.openStart = span.nameEnd = root.openStart = from;
            root.nameEnd = from + n;
            break;
        }
    }

    const std::string close = std::string("</") + rootName + ">";
    // Keyed on "</" and the name's first byte, so the other end tags are
    // passed over by the vector search.
    const auto nextClose = [&](std::size_t at) {
        if (!*rootName) return findEndTagOpen(text, at);
        for (std::size_t slash = findPair(text, at + 1, '/', rootName[0]); slash != std::string_view::npos;
             slash = findPair(text, slash + 1, '/', rootName[0]))
            if (text[slash - 1] == '<') return slash - 1;
        return std::string_view::npos;
    };
    // By XML's rules the root ends at its matching end tag: same-name
    // elements inside it are counted, start tags and end tags in order.
    std::size_t p;
    if (d.mode.xmlRules && root.nameEnd != 0) {
        p = matchingClose(text, static_cast<std::size_t>(from), open, close);
    } else {
        p = nextClose(static_cast<std::size_t>(from));
        while (p != std::string_view::npos && text.compare(p, close.size(), close) != 0) p = nextClose(p + 1);
    }
    if (p != std::string_view::npos) {
        const int32_t end = static_cast<int32_t>(p + (d.mode.xmlRules ? closeLength(text, p, close) : close.size()));
        root.closeStart = static_cast<int32_t>(p);
        root.closeEnd = end;
        span.closeStart = span.closeEnd = end;
    }

    s.depth = 1;
    span.childOrdinal = 1;
}

std::string firstElementName(Document &d) {
    const std::string_view t(d.docText.flat(), d.docText.size());
    for (std::size_t at = t.find('<'); at != std::string_view::npos; at = t.find('<', at + 1)) {
        const unsigned char next = at + 1 < t.size() ? static_cast<unsigned char>(t[at + 1]) : 0;
        if (next == '?' || next == '!' || next == '/' || next <= 0x20 || next == '>') continue;
        std::size_t end = at + 1;
        while (end < t.size() && static_cast<unsigned char>(t[end]) > 0x20 && t[end] != '>' && t[end] != '/') ++end;
        return std::string(t.substr(at + 1, end - at - 1));
    }
    return std::string();
}

}  // namespace zqb
