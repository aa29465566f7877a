// Writing a value: entity-encoded, checked, masked, and put over the span the
// value lookup found.
#include <cstring>
#include <string>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/text_scan.h"
#include "navigation/select.h"

namespace zqb {
namespace {

const char *entityFor(char c) {
    switch (c) {
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '&': return "&amp;";
        case '"': return "&quot;";
        case '\'': return "&apos;";
        default: return nullptr;
    }
}

bool valueAccepted(const char *encoded, int32_t length, const char *name, const char *value, const char *kind) {
    if (valueWritable(encoded, length)) return true;
    reportError("%s %s value %s chars not all printable", kind, name, value);
    return false;
}

// An attribute value lies inside the start tag; a quoted one has its opening
// double quote in front (a value in single quotes reads as unquoted).
bool unquotedAttributeValue(const LevelEntry &element, int32_t valueStart, int32_t valueEnd) {
    return valueEnd <= startTagEnd(element) && byteAt(valueStart - 1) != '"';
}

}  // namespace

bool valueWritable(const char *encoded, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (unwritableByte(encoded[i])) return false;
    return true;
}

int32_t encodeEntities(const char *value, char *buffer) {
    // One pass writes, a byte that needs no entity straight: the buffer holds
    // 255 bytes and a NUL, so the write stops where the value gets too long.
    std::size_t length = 0;
    for (const char *p = value; *p; ++p) {
        const char *entity = entityFor(*p);
        const std::size_t n = entity ? std::strlen(entity) : 1;
        if (length + n >= kTextBufferSize) return -1;
        if (entity)
            std::memcpy(buffer + length, entity, n);
        else
            buffer[length] = *p;
        length += n;
    }
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}

uint8_t putItemValue(const char *name, const char *value, const char *kind) {
    char encoded[kTextBufferSize];
    const int32_t length = encodeEntities(value, encoded);
    if (length < 0) return reportError("Supplied train too big");
    const int level = editableLevel();
    if (level < 0) return 0;
    char scratch[kTextBufferSize];
    if (!getAttribute(name, scratch)) return 0;
    if (!valueAccepted(encoded, length, name, value, kind)) return 0;

    LibraryState &s = state();
    const int32_t start = s.valueStart;
    const int32_t end = s.valueEnd;
    if (start < 1 || end < start || end > static_cast<int32_t>(s.docText.size())) return reportError("%s", kNoDocument);

    // Written without quotes, a masked value would be passed over when it is
    // read back; an unquoted value gets plain double quotes around it.
    const bool addQuotes = unquotedAttributeValue(s.levelTable[level], start, end);
    std::string bytes;
    if (addQuotes) bytes += '"';
    appendMasked(bytes, std::string_view(encoded, static_cast<std::size_t>(length)));
    if (addQuotes) bytes += '"';

    const int32_t delta = static_cast<int32_t>(bytes.size()) - (end - start);
    if (delta == 0) {
        writeInPlace(start, bytes);
        return 1;
    }
    spliceText(start, end, bytes);
    shiftLevels(start, end, delta);
    return 1;
}

}  // namespace zqb
