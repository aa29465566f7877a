#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/document.h"
#include "frame/errors.h"
#include "frame/guard.h"
#include "navigation/select.h"
#include "frame/text_scan.h"

namespace zqb {

namespace {

constexpr int32_t kMaxValueLength = 255;

// White space, control bytes and masked bytes all read as "blank" here.
bool blankLike(unsigned char c) { return static_cast<signed char>(c) <= 0x20; }

// The value of attribute name in the start tag that runs from nameEnd to
// the first plain '>' below limit (to limit when there is none), read in one
// pass: the tag's end is where the pass meets its '>'. The name must be
// preceded by a byte that reads as blank; its '=' is the first one behind
// it in the tag.
template <class Bytes>
bool scanAttribute(const Bytes &t, std::string_view name, int32_t nameEnd, int32_t limit, bool xmlRules, Span &value) {
    const int32_t n = static_cast<int32_t>(name.size());
    const unsigned char first = n > 0 ? static_cast<unsigned char>(name[0]) : 0;
    int32_t p = nameEnd;
    for (;; ++p) {
        // The name's first byte rules most positions out: the scan goes from
        // one to the next, or to the tag's end.
        if (n > 0) p = t.findEither(p, limit, first, '>');
        if (p >= limit || t[p] == '>') return false;  // no attribute of that name
        // The byte in front must exist: a name at offset 0 has none.
        if (p >= 1 && blankLike(t[p - 1]) && (blankLike(t[p + n]) || t[p + n] == '=') && t.bytesAt(p, name)) break;
    }
    // No '>' lies in front of p: the first one from p on ends the tag.
    for (; p < limit && t[p] != '='; ++p)
        if (t[p] == '>') return false;  // no '=' in the tag: no value in it
    if (p >= limit) return false;
    int32_t start = p + 1;
    while (start < limit && blankLike(t[start])) ++start;
    // Only the double quote delimits a value by the flat rules; by XML's,
    // the single quote too. A value must start inside the tag.
    if (start >= limit || t[start] == '>') return false;
    unsigned char terminator = ' ';
    if (t[start] == '"' || (xmlRules && t[start] == '\'')) {
        terminator = t[start];
        ++start;
        if (start >= limit || t[start] == '>') return false;
    }
    value = {start, t.findValueEnd(start, limit, terminator)};
    return true;
}

}  // namespace

bool attributeValue(const Document &d, std::string_view name, const LevelEntry &entry, Span &value) {
    const int32_t limit = entry.closeStart;
    // The pass reads from the byte in front of nameEnd to n bytes behind limit.
    return withBytes(d, std::max(entry.nameEnd - 1, 0), int64_t(limit) + int64_t(name.size()), [&](const auto &t) {
        return scanAttribute(t, name, entry.nameEnd, limit, d.mode.xmlRules, value);
    });
}

namespace {

// The text of the first child element called name anywhere inside entry e
// (the element itself included): the text behind the last markup in front of
// its end tag.
bool childText(Document &d, std::string_view name, const LevelEntry &e, Span &value) {
    const int32_t n = static_cast<int32_t>(name.size());
    std::string pattern;
    pattern.reserve(name.size() + 2);
    pattern.append("<").append(name.data(), name.size()).push_back('>');
    int32_t textStart = 0;
    int32_t open = -1;
    int32_t searchFrom = findBytes(d, pattern, e.openStart, e.closeStart);
    if (searchFrom >= 0) {
        open = searchFrom;
        textStart = searchFrom + n + 2;
    } else {
        // No "<name>" lies in the element, so the start-tag test here only
        // takes a name followed by white space or a control byte.
        const int32_t match = findStartTag(d, name, e.openStart, e.closeStart);
        if (match < 0) return false;
        open = match;
        searchFrom = findByte(d, '>', match, e.closeStart);
        if (searchFrom < 0) return false;
        textStart = searchFrom + 1;
    }
    const int32_t endTag = d.mode.xmlRules ? findMatchingEndTag(d, name, open, e.closeStart + 1)
                                           : findEndTag(d, name, searchFrom, e.closeStart + 1);
    if (endTag < 0) return false;
    int32_t start = textStart;
    for (int32_t q = endTag - 1; q >= textStart; --q) {
        if (byteAt(d, q) == '>') {
            start = q + 1;
            break;
        }
    }
    // An end tag inside the start tag (a name holding '<') gives an empty value.
    value = {std::min(start, endTag), endTag};
    return true;
}

// A child's text that is one CDATA section with nothing but bytes up to
// 0x20 around it reads as the section's content: no markers, no entity
// decoding. False for any other text; otherwise out holds the content.
bool readSection(const Document &d, const Span &text, std::string &out) {
    constexpr std::string_view kOpen = "<![CDATA[";
    constexpr std::string_view kClose = "]]>";
    const int32_t length = text.end - text.start;
    if (length < static_cast<int32_t>(kOpen.size() + kClose.size())) return false;
    // The text's first bytes other than blanks tell: only a section's text is copied.
    const TextReader t(d);
    int32_t first = text.start;
    while (first < text.end && (t[first] & 0x7F) <= 0x20) ++first;
    for (std::size_t k = 0; k < kOpen.size(); ++k)
        if ((t[first + static_cast<int32_t>(k)] & 0x7F) != static_cast<unsigned char>(kOpen[k])) return false;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    copyUnmasked(d, text.start, text.end, &bytes[0]);
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    const auto open = std::find_if_not(bytes.begin(), bytes.end(), blank) - bytes.begin();
    if (bytes.compare(static_cast<std::size_t>(open), kOpen.size(), kOpen) != 0) return false;
    const std::size_t from = static_cast<std::size_t>(open) + kOpen.size();
    const std::size_t close = bytes.find(kClose, from);
    if (close == std::string::npos) return false;
    if (!std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(close + kClose.size()), bytes.end(), blank))
        return false;
    out.assign(bytes, from, close - from);
    return true;
}

}  // namespace

int32_t startTagEnd(const Document &d, const LevelEntry &e) {
    const int32_t p = findByte(d, '>', e.nameEnd, e.closeStart);
    return p >= 0 ? p : std::max(e.nameEnd, e.closeStart);
}

bool attributeNameAt(const Document &d, const LevelEntry &e, std::size_t index, Span &name) {
    const TextReader t(d);
    const int32_t end = startTagEnd(d, e);
    const auto blank = [&](int32_t p) { return t[p] <= 0x20; };
    std::size_t count = 0;
    for (int32_t p = e.nameEnd; p < end;) {
        while (p < end && blank(p)) ++p;
        const int32_t start = p;
        while (p < end && !blank(p) && t[p] != '=' && t[p] != '/') ++p;
        if (p == start) {
            ++p;  // a '/' or '=' on its own
            continue;
        }
        const int32_t nameEnd = p;
        while (p < end && blank(p)) ++p;
        if (p < end && t[p] == '=') {
            ++p;
            while (p < end && blank(p)) ++p;
            const unsigned char quote = t[p];
            if (quote == '"' || (d.mode.xmlRules && quote == '\'')) {
                ++p;
                while (p < end && t[p] != quote) ++p;
                ++p;
            } else {
                while (p < end && !blank(p)) ++p;
            }
        }
        if (count++ == index) {
            name = {start, nameEnd};
            return true;
        }
    }
    return false;
}

namespace {

// findValue once the document test and the name's length have passed. In
// line: the flat read of a value runs it once an item.
[[gnu::always_inline]] inline bool locateValue(Document &d, std::string_view name, ValueSpan &value) {
    const int current = currentLevel(d);
    if (current >= 0 && isStaleEntry(d, current)) return reportError(d, ZQB_ERR_STATE, "%s", kStaleGroup);
    if (current < 0 || !entryInText(d, d.levelTable[current])) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);

    const LevelEntry &e = d.levelTable[current];
    // The span is the whole raw text in either case, so a put replaces it.
    value.inStartTag = attributeValue(d, name, e, value.span);
    if (!value.inStartTag && !childText(d, name, e, value.span))
        return reportError(d, ZQB_ERR_NOT_FOUND, "Can't find attribute %.*s", static_cast<int>(name.size()), name.data());
    return true;
}

// What a copied value holds that its reading must look at: an '&' (an
// entity or reference to decode) and a byte up to CR (a line end or tab
// that XML's rules normalize).
constexpr unsigned kAmpersand = 1;
constexpr unsigned kLineOrTab = 2;

// copyValue's copy for any range: through copyUnmasked's general form.
[[gnu::noinline]] unsigned copyValueAnywhere(const Document &d, int32_t from, int32_t to, char *out, bool lineOrTab) {
    copyUnmaskedAnywhere(d, from, to, out);
    const std::size_t n = static_cast<std::size_t>(std::max(to - from, 0));
    const auto upToCr = [](char c) { return static_cast<unsigned char>(c) <= '\r'; };
    return (std::memchr(out, '&', n) ? kAmpersand : 0) |
           (lineOrTab && std::any_of(out, out + n, upToCr) ? kLineOrTab : 0);
}

// copyUnmasked into out, with what the bytes hold (kAmpersand, and
// kLineOrTab when kLineOrTab asks): mostly a short value in front of the gap
// of a text without incoming bit-7 bytes, copied and looked at in one pass.
template <bool kLineOrTabToo>
[[gnu::always_inline]] inline unsigned copyValue(const Document &d, int32_t from, int32_t to, char *out) {
    constexpr int32_t kShort = 64;
    const std::string_view before = d.docText.beforeGap();
    if (from >= 0 && from < to && to - from <= kShort && static_cast<std::size_t>(to) <= before.size() &&
        d.highBytes.empty()) {
        // A byte at a time, with no setup a few bytes would not pay for;
        // what each holds by a table when both are asked for.
        static constexpr auto kHolds = [] {
            std::array<unsigned char, 128> table{};
            for (unsigned c = 0; c <= '\r'; ++c) table[c] = kLineOrTab;
            table['&'] = kAmpersand;
            return table;
        }();
        const unsigned char *in = reinterpret_cast<const unsigned char *>(before.data()) + from;
        const int32_t n = to - from;
        unsigned holds = 0;
        int32_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Eight bytes at a time while the text holds them, the last few
        // from one word too: an '&' and a byte up to CR are told by the
        // high bits of the bytes that hold them (a borrow runs only upward
        // from a byte that does, so a word's low bytes are told exactly).
        constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
        const auto holdsIn = [&](uint64_t word, uint64_t bytes) {
            const uint64_t amp = word ^ (kOnes * '&');
            unsigned found = (((amp - kOnes) & ~amp & kHigh) & bytes) ? kAmpersand : 0;
            if (kLineOrTabToo && (((word - kOnes * ('\r' + 1)) & ~word & kHigh) & bytes)) found |= kLineOrTab;
            return found;
        };
        const std::size_t room = before.size() - static_cast<std::size_t>(from);
        for (; static_cast<std::size_t>(i) + 8 <= room && i < n; i += 8) {
            uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            word &= ~kHigh;
            const int32_t left = n - i;
            if (left >= 8) {
                std::memcpy(out + i, &word, sizeof word);
                holds |= holdsIn(word, ~uint64_t(0));
                continue;
            }
            holds |= holdsIn(word, (uint64_t(1) << (8 * left)) - 1);
            char *at = out + i;
            if (left & 4) {
                std::memcpy(at, &word, 4);
                word >>= 32;
                at += 4;
            }
            if (left & 2) {
                std::memcpy(at, &word, 2);
                word >>= 16;
                at += 2;
            }
            if (left & 1) *at = static_cast<char>(word);
            return holds;
        }
#endif
        for (; i < n; ++i) {
            const unsigned char c = in[i] & 0x7F;
            out[i] = static_cast<char>(c);
            holds |= kLineOrTabToo ? kHolds[c] : unsigned(c == '&');
        }
        return holds;
    }
    return copyValueAnywhere(d, from, to, out, kLineOrTabToo);
}

// A value read by XML's rules that holds a tab or line end, as a parser
// reads it: every line end one LF, and in an attribute every tab and line
// end a blank, before the references are decoded. Apart from the values
// that are read once an item.
[[gnu::noinline]] void normalizeValue(std::string &out, bool attribute, bool references) {
    const std::size_t length = out.size();
    // The bytes in front of the first tab or line end stay as they are.
    std::size_t read = 0;
    while (read < length && static_cast<unsigned char>(out[read]) > '\r') ++read;
    std::size_t write = read;
    for (; read < length; ++read) {
        char c = out[read];
        if (c == '\r') {
            if (read + 1 < length && out[read + 1] == '\n') ++read;
            c = '\n';
        }
        if (attribute && (c == '\n' || c == '\t')) c = ' ';
        out[write++] = c;
    }
    if (references)
        out.resize(decodeReferences(&out[0], write));
    else if (write < length)
        out.resize(write);
}

}  // namespace

bool findValue(Document &d, std::string_view name, ValueSpan &value) {
    if (!hasDocument(d)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    if (name.size() > kMaxNameLength) return reportError(d, ZQB_ERR_TOO_LONG, "%s", kNameTooLong);
    return locateValue(d, name, value);
}

namespace {

// readValue's work, in line in the get that finds and reads a value at once.
[[gnu::always_inline]] inline void readFound(const Document &d, const ValueSpan &value, std::size_t most,
                                             std::string &out) {
    if (!value.inStartTag && readSection(d, value.span, out)) {
        if (out.size() > most) out.resize(most);
        return;
    }
    std::size_t length = std::min(static_cast<std::size_t>(value.span.end - value.span.start), most);
    // Mostly as long as the value read before: no call then.
    if (out.size() != length) out.resize(length);
    // Most values hold no reference, line end or tab at all.
    const int32_t from = value.span.start, to = value.span.start + static_cast<int32_t>(length);
    const unsigned holds =
        d.mode.xmlRules ? copyValue<true>(d, from, to, &out[0]) : copyValue<false>(d, from, to, &out[0]);
    const bool references = (holds & kAmpersand) != 0;
    if (!d.mode.xmlRules) {
        if (references) out.resize(decodeEntities(&out[0], length));
        return;
    }
    if (!(holds & kLineOrTab)) {
        if (references) out.resize(decodeReferences(&out[0], length));
        return;
    }
    normalizeValue(out, value.inStartTag, references);
}

}  // namespace

void readValue(const Document &d, const ValueSpan &value, std::size_t most, std::string &out) {
    readFound(d, value, most, out);
}

bool getValue(Document &d, std::string_view name, std::string &out) {
    if (!hasDocument(d)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    if (name.size() > kMaxNameLength) return reportError(d, ZQB_ERR_TOO_LONG, "%s", kNameTooLong);
    ValueSpan value;
    if (!locateValue(d, name, value)) return false;
    readFound(d, value, static_cast<std::size_t>(-1), out);
    // The span is set once nothing can fail any more.
    d.valueStart = value.span.start;
    d.valueEnd = value.span.end;
    return true;
}

bool readAttribute(const Document &d, const LevelEntry &entry, std::string_view name, std::string &out) {
    ValueSpan value;
    value.inStartTag = attributeValue(d, name, entry, value.span);
    if (value.inStartTag) readValue(d, value, static_cast<std::size_t>(-1), out);
    return value.inStartTag;
}

std::string tagName(const Document &d, const LevelEntry &entry) {
    std::string name(static_cast<std::size_t>(entry.nameEnd - entry.openStart - 1), '\0');
    copyUnmasked(d, entry.openStart + 1, entry.nameEnd, &name[0]);
    return name;
}

bool readOwnText(Document &d, const LevelEntry &entry, std::string &out) {
    const std::string name = tagName(d, entry);
    ValueSpan value;
    if (!childText(d, name, entry, value.span)) return false;
    readValue(d, value, static_cast<std::size_t>(-1), out);
    return true;
}

uint8_t getAttribute(Document &d, std::string_view name, char *buffer) {
    if (!hasDocument(d)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    if (name.size() > kMaxNameLength) return reportError(d, ZQB_ERR_TOO_LONG, "%s", kNameTooLong);
    if (!buffer) return reportError(d, ZQB_ERR_ARGUMENT, "Null buffer for attribute %.*s", static_cast<int>(name.size()),
                                      name.data());
    ValueSpan value;
    if (!locateValue(d, name, value)) return 0;
    // The flat calls' buffer holds 255 bytes and a NUL. The span is set once
    // nothing can fail any more.
    if (value.inStartTag && !d.mode.xmlRules) {
        // An attribute value as readValue reads it by the flat rules, copied
        // straight into the buffer: unmasked, the five entities decoded.
        // Nothing here can fail.
        const int32_t length = std::min(value.span.end - value.span.start, kMaxValueLength);
        const bool references =
            (copyValue<false>(d, value.span.start, value.span.start + length, buffer) & kAmpersand) != 0;
        buffer[references ? decodeEntities(buffer, static_cast<std::size_t>(length)) : std::size_t(length)] = '\0';
        d.valueStart = value.span.start;
        d.valueEnd = value.span.end;
        return 1;
    }
    std::string &text = d.valueText;
    readValue(d, value, kMaxValueLength, text);
    d.valueStart = value.span.start;
    d.valueEnd = value.span.end;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return 1;
}

}  // namespace zqb
