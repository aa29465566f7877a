// Appending a group with its value and selecting it. The group just appended
// is the last start tag of its name inside the current element, so it is
// where repeated next-sibling searches from the first match would end.
#include <cstring>
#include <string>
#include <string_view>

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

// A name of letters, digits, '_', '-', '.' and ':' only: its new group's
// start tag holds nothing but the name, so the value lookup in it finds the
// empty text right behind the start tag.
bool plainName(const char *name) {
    if (!*name) return false;
    for (const char *p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '_' && c != '-' && c != '.' && c != ':') return false;
    }
    return true;
}

}  // namespace

uint8_t newGroupPutValue(Document &d, const char *name, std::string_view value, bool stepBack, std::size_t most) {
    const int populated = currentLevel(d) + 1;
    if (populated == 0 || populated == kLevelCount) return reportError(d, ZQB_ERR_ARGUMENT, "Too deep! Limit %d", kMaxLevel);
    if (!hasDocument(d)) return reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
    const int parent = populated - 1;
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
    if (encodeEntities(value, most, encoded, spelling) && valueWritable(encoded) && plainName(name) &&
        d.staleEntry < 0) {
        for (char &c : encoded) c = static_cast<char>(c | 0x80);
        int32_t groupStart = 0;
        if (!insertItem(d, name, "Grp", &groupStart, encoded)) return 0;
        const int32_t n = static_cast<int32_t>(std::strlen(name));
        const int32_t valueAt = groupStart + n + 2;
        const int32_t close = valueAt + static_cast<int32_t>(encoded.size());
        // The end tag just written: "</", the name, '>'.
        selectGroupSpan(d, name, parent, groupStart, close, close + n + 3,
                        stepBack ? 0 : ordinalAt(d, name, parent, groupStart), close);
        // What the sibling searches that end at the new group would leave.
        if (d.mode.successMessages) reportGroupNotFound(d, "any more groups", std::string_view(name, n));
        d.valueStart = d.valueEnd = valueAt;
        if (stepBack) deProfundis(d);
        return 1;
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
