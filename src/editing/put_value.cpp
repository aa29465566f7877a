// Writing a value: entity-encoded, checked, masked, and put over the span the
// value lookup found.
#include <string>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/text_scan.h"
#include "navigation/select.h"

namespace zqb {
namespace {

std::string_view entityFor(char c) {
    switch (c) {
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '&': return "&amp;";
        case '"': return "&quot;";
        case '\'': return "&apos;";
        default: return {};
    }
}

bool valueAccepted(Document &d, std::string_view encoded, const char *name, std::string_view value, const char *kind) {
    if (valueWritable(encoded)) return true;
    reportError(d, ZQB_ERR_ARGUMENT, "%s %s value %.*s chars not all printable", kind, name,
                static_cast<int>(value.size()), value.data());
    return false;
}

// An attribute value lies inside the start tag; a quoted one has its opening
// double quote in front (a value in single quotes reads as unquoted).
bool unquotedAttributeValue(const Document &d, const LevelEntry &element, int32_t valueStart, int32_t valueEnd) {
    return valueEnd <= startTagEnd(d, element) && byteAt(d, valueStart - 1) != '"';
}

}  // namespace

bool valueWritable(std::string_view encoded) {
    for (const char c : encoded)
        if (unwritableByte(c)) return false;
    return true;
}

bool encodeEntities(std::string_view value, std::size_t most, std::string &out) {
    out.clear();
    for (const char c : value) {
        const std::string_view entity = entityFor(c);
        const std::size_t n = entity.empty() ? 1 : entity.size();
        if (out.size() + n > most) return false;
        if (entity.empty())
            out.push_back(c);
        else
            out.append(entity);
    }
    return true;
}

uint8_t putItemValue(Document &d, const char *name, std::string_view value, const char *kind, std::size_t most) {
    std::string encoded;
    // Room for the flat calls' longest value up front: they allocate no more.
    encoded.reserve(most < kTextBufferSize ? most : value.size());
    if (!encodeEntities(value, most, encoded)) return reportError(d, ZQB_ERR_TOO_LONG, "Supplied train too big");
    const int level = editableLevel(d);
    if (level < 0) return 0;
    ValueSpan found;
    if (!findValue(d, name, found)) return 0;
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

    const int32_t delta = static_cast<int32_t>(bytes.size()) - (end - start);
    if (delta == 0) {
        writeInPlace(d, start, bytes);
        return 1;
    }
    spliceText(d, start, end, bytes);
    shiftLevels(d, start, end, delta);
    return 1;
}

}  // namespace zqb
