// Writing a value: entity-encoded, checked, masked, and put over the span the
// value lookup found.
#include <algorithm>
#include <string>
#include <vector>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/text_scan.h"
#include "frame/xml_chars.h"
#include "navigation/select.h"

namespace zqb {
namespace {

std::string_view entityFor(char c, ValueSpelling spelling) {
    switch (c) {
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '&': return "&amp;";
        case '"': return "&quot;";
        case '\'': return "&apos;";
        // A parser turns these into blanks in an attribute, and a CR in
        // text into a line feed: references keep them as they were given.
        case '\t': return spelling == ValueSpelling::attribute ? "&#9;" : std::string_view();
        case '\n': return spelling == ValueSpelling::attribute ? "&#10;" : std::string_view();
        case '\r': return spelling == ValueSpelling::flat ? std::string_view() : "&#13;";
        default: return {};
    }
}

bool valueAccepted(Document &d, std::string_view encoded, const char *name, std::string_view value, const char *kind) {
    if (d.mode.xmlRules) {
        const std::size_t wrong = firstNonXmlChar(value);
        if (wrong == std::string_view::npos) return true;
        reportError(d, ZQB_ERR_ARGUMENT, "%s %s value: byte %zu (0x%02X) is not part of an XML character in UTF-8",
                    kind, name, wrong, static_cast<unsigned>(static_cast<unsigned char>(value[wrong])));
        return false;
    }
    if (valueWritable(encoded)) return true;
    reportError(d, ZQB_ERR_ARGUMENT, "%s %s value %.*s chars not all printable", kind, name,
                static_cast<int>(value.size()), value.data());
    return false;
}

// An attribute value lies inside the start tag; a quoted one has its opening
// double quote in front (a value in single quotes reads as unquoted).
bool unquotedAttributeValue(const Document &d, const LevelEntry &element, int32_t valueStart, int32_t valueEnd) {
    const unsigned char before = byteAt(d, valueStart - 1);
    return valueEnd <= startTagEnd(d, element) && before != '"' && !(d.mode.xmlRules && before == '\'');
}

}  // namespace

namespace {

struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes() {
        for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '<' && c != '>' && c != '&' && c != '"' && c != '\'';
        plain[static_cast<unsigned char>('\t')] = true;
    }
};
constexpr PlainBytes kPlainBytes;

}  // namespace

bool plainTextValue(std::string_view value) {
    // One table look-up a byte, no branch: values are short.
    bool plain = true;
    for (const char c : value) plain &= kPlainBytes.plain[static_cast<unsigned char>(c)];
    return plain;
}

bool valueWritable(std::string_view encoded) {
    for (const char c : encoded)
        if (unwritableByte(c)) return false;
    return true;
}

bool encodeEntities(std::string_view value, std::size_t most, std::string &out, ValueSpelling spelling) {
    out.clear();
    // Every byte gives one byte at least.
    if (value.size() > most) return false;
    // Most values hold no byte that may need an entity: they go in whole.
    const auto plain = [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != '<' && c != '>' && c != '&' && c != '"' && c != '\'';
    };
    if (std::all_of(value.begin(), value.end(), plain)) {
        out.assign(value.data(), value.size());
        return true;
    }
    // Runs of bytes that need no entity go in at once.
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string_view entity = entityFor(value[i], spelling);
        if (entity.empty()) continue;
        if (out.size() + (i - run) + entity.size() + (value.size() - i - 1) > most) return false;
        out.append(value.data() + run, i - run).append(entity);
        run = i + 1;
    }
    out.append(value.data() + run, value.size() - run);
    return true;
}

uint8_t putItemValue(Document &d, const char *name, std::string_view value, const char *kind, std::size_t most) {
    // The document's own buffer: once it has grown, values cost no allocation.
    // By XML's rules an attribute's spelling is the longer one, so it sets
    // the bound; a text's follows once the lookup tells which it is.
    std::string &encoded = d.encodedValue;
    const ValueSpelling spelling = d.mode.xmlRules ? ValueSpelling::attribute : ValueSpelling::flat;
    if (!encodeEntities(value, most, encoded, spelling))
        return reportError(d, ZQB_ERR_TOO_LONG, "Supplied train too big");
    const int level = editableLevel(d);
    if (level < 0) return 0;
    ValueSpan found;
    if (!findValue(d, name, found)) return 0;
    if (d.mode.xmlRules && !found.inStartTag) encodeEntities(value, most, encoded, ValueSpelling::text);
    d.valueStart = found.span.start;
    d.valueEnd = found.span.end;
    if (!valueAccepted(d, encoded, name, value, kind)) return 0;

    const int32_t start = found.span.start;
    const int32_t end = found.span.end;
    if (start < 1 || end < start || end > static_cast<int32_t>(d.docText.size()))
        return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);

    // Written without quotes, a masked value would be passed over when it is
    // read back; an unquoted value gets plain double quotes around it.
    const bool addQuotes = unquotedAttributeValue(d, d.levelTable[level], start, end);
    std::string bytes;
    bytes.reserve(encoded.size() + 2);
    if (addQuotes) bytes += '"';
    appendMasked(bytes, encoded);
    if (addQuotes) bytes += '"';

    // The value's own non-ASCII bytes (by XML's rules) keep their bit 7 on
    // output: the record lists them, so they go in by the splice.
    std::vector<int32_t> high = highByteOffsets(encoded);
    for (int32_t &offset : high) offset += addQuotes ? 1 : 0;
    const int32_t delta = static_cast<int32_t>(bytes.size()) - (end - start);
    // The value as it stands, byte for byte: nothing changes (a document
    // that kept its text says so).
    if (delta == 0 && bytesAt(d, start, bytes)) {
        std::vector<int32_t> standing;
        d.highBytes.forEachIn(start, end, [&](int32_t offset) { standing.push_back(offset - start); });
        if (standing == high) return 1;
    }
    if (delta == 0 && high.empty()) {
        writeInPlace(d, start, bytes);
        return 1;
    }
    spliceText(d, start, end, bytes, high.empty() ? nullptr : &high);
    shiftLevels(d, start, end, delta);
    return 1;
}

}  // namespace zqb
