// Appending a group with its value and selecting it. The group just appended
// is the last start tag of its name inside the current element, so it is
// where repeated next-sibling searches from the first match would end.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/xml_chars.h"
#include "navigation/select.h"

namespace zqb {
namespace {

// Ordinal of the start tag at matchPos among the start tags of name inside
// entry level, counted as the sibling search counts them: across descendants
// (by XML's rules among the children).
int32_t ordinalAt(Document &d, const char *name, int level, int32_t matchPos) {
    int32_t ordinal = 0;
    for (int32_t at = nextMatch(d, name, level, firstMatchFrom(d, level)); at >= 0 && at <= matchPos;
         at = nextMatch(d, name, level, afterMatch(d, level, at)))
        ++ordinal;
    return ordinal;
}

// The length of a name of letters, digits, '_', '-', '.' and ':' only, 0
// for any other name: its new group's start tag holds nothing but the name,
// so the value lookup in it finds the empty text right behind the start tag.
struct PlainNameBytes {
    bool plain[256] = {};
    constexpr PlainNameBytes() {
        for (int c = 0; c < 256; ++c)
            plain[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.' || c == ':';
    }
};
constexpr PlainNameBytes kPlainNameBytes;

std::size_t plainNameLength(const char *name) {
    const char *p = name;
    for (; *p; ++p)
        if (!kPlainNameBytes.plain[static_cast<unsigned char>(*p)]) return 0;
    return static_cast<std::size_t>(p - name);
}

// A plain name that XML's rules take too: it begins with a letter, '_' or ':'.
bool startsXmlName(const char *name) {
    const unsigned char c = static_cast<unsigned char>(*name);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// Selects the group just inserted with its value (encoded, length bytes)
// at groupStart, as the sibling searches that end at it would, and the
// value span the lookup in it would give.
uint8_t selectNewGroup(Document &d, const char *name, std::size_t n, int parent, int32_t groupStart,
                       std::size_t length, bool stepBack) {
    const int32_t valueAt = groupStart + static_cast<int32_t>(n) + 2;
    const int32_t close = valueAt + static_cast<int32_t>(length);
    if (stepBack) {
        // Selected and dropped again at once (with ordinal 0, so no match is
        // recorded): the entries below the current element empty, its
        // ordinal 0, the level below marked as a selection of its kind.
        for (int e = parent + 1; e < d.levelsInUse; ++e) d.levelTable[e] = LevelEntry();
        d.levelsInUse = std::max(d.levelsInUse, parent + 2);
        d.levelTable[parent].childOrdinal = 0;
        const uint32_t bit = 1u << (parent + 1);
        d.anyDepthLevels = (d.anyDepthLevels & (bit - 1)) | (d.childSearch() ? 0 : bit);
        d.depth = parent;
    } else {
        // The end tag just written: "</", the name, '>'.
        selectGroupSpan(d, name, parent, groupStart, close, close + static_cast<int32_t>(n) + 3,
                        ordinalAt(d, name, parent, groupStart), close);
    }
    // What the sibling searches that end at the new group would leave.
    if (d.mode.successMessages) reportGroupNotFound(d, "any more groups", std::string_view(name, n));
    d.valueStart = d.valueEnd = valueAt;
    return 1;
}

}  // namespace

bool plainGroupValue(Document &d, const char *name, std::string_view value, std::size_t most, PlainGroupValue &plain) {
    const int populated = currentLevel(d) + 1;
    if (populated == 0 || populated == kLevelCount || !hasDocument(d)) return false;
    const int parent = populated - 1;
    const std::size_t n = plainNameLength(name);
    if (n == 0 || n > kMaxNameLength || value.size() > most || !plainTextValue(value) ||
        (d.mode.xmlRules && !startsXmlName(name)) || d.staleEntry >= 0 || parent < 1 || d.depth != parent ||
        !describesElement(d, d.levelTable[parent]))
        return false;
    plain.parent = parent;
    plain.nameLength = n;
    return true;
}

uint8_t insertPlainGroupValue(Document &d, const char *name, std::string_view value, bool stepBack,
                              const PlainGroupValue &plain) {
    int32_t groupStart = 0;
    insertCheckedGroup(d, name, plain.nameLength, true, plain.parent, &groupStart, value);
    return selectNewGroup(d, name, plain.nameLength, plain.parent, groupStart, value.size(), stepBack);
}

uint8_t newGroupPutValue(Document &d, const char *name, std::string_view value, bool stepBack, std::size_t most) {
    // The group goes in with its value at once.
    PlainGroupValue plain;
    if (plainGroupValue(d, name, value, most, plain)) return insertPlainGroupValue(d, name, value, stepBack, plain);

    const int populated = currentLevel(d) + 1;
    if (populated == 0 || populated == kLevelCount) return reportError(d, ZQB_ERR_ARGUMENT, "Too deep! Limit %d", kMaxLevel);
    if (!hasDocument(d)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    const int parent = populated - 1;
    const std::size_t n = plainNameLength(name);

    // By XML's rules a value that will be refused is refused before the
    // group goes in: a failed call changes nothing.
    if (d.mode.xmlRules) {
        const std::size_t wrong = firstNonXmlChar(value);
        if (wrong != std::string_view::npos)
            return reportError(d, ZQB_ERR_ARGUMENT, "Grp %s value: byte %zu (0x%02X) is not part of an XML character in UTF-8",
                               name, wrong, static_cast<unsigned>(static_cast<unsigned char>(value[wrong])));
    }

    // A value that will be accepted goes in with its group in one splice, at
    // the span the lookup would give, with the level table moved once: what
    // the insertion and the write one after the other give.
    std::string &encoded = d.encodedValue;
    const ValueSpelling spelling = d.mode.xmlRules ? ValueSpelling::text : ValueSpelling::flat;
    if (n != 0 && encodeEntities(value, most, encoded, spelling) && valueWritable(encoded) && d.staleEntry < 0) {
        int32_t groupStart = 0;
        if (!insertItem(d, name, "Grp", &groupStart, encoded)) return 0;
        return selectNewGroup(d, name, n, parent, groupStart, encoded.size(), stepBack);
    }

    int32_t groupStart = 0;
    if (!insertItem(d, name, "Grp", &groupStart)) return 0;

    // The group's end tag follows its start tag, so the selection cannot fail.
    // A group dropped again at once needs no ordinal: its parent's becomes 0.
    selectGroupAt(d, name, parent, groupStart, stepBack ? 0 : ordinalAt(d, name, parent, groupStart));
    reportGroupNotFound(d, "any more groups", name);
    if (!putItemValue(d, name, value, "Grp", most)) {
        // Refused, the new group stays selected with the ordinal of its match.
        if (stepBack) selectGroupAt(d, name, parent, groupStart, ordinalAt(d, name, parent, groupStart));
        return 0;
    }
    if (stepBack) deProfundis(d);
    return 1;
}

}  // namespace zqb
