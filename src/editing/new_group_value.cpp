// Appending a group with its value and selecting it. The group just appended
// is the last start tag of its name inside the current element, so it is
// where repeated next-sibling searches from the first match would end.
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "navigation/select.h"

namespace zqb {
namespace {

// Ordinal of the start tag at matchPos among the start tags of name inside
// entry level, counted as the sibling search counts them: across descendants.
int32_t ordinalAt(const char *name, int level, int32_t matchPos) {
    int32_t ordinal = 0;
    const int32_t limit = matchPos + 1;
    for (int32_t at = findStartTag(name, state().levelTable[level].nameEnd, limit); at >= 0;
         at = findStartTag(name, at + 1, limit))
        ++ordinal;
    return ordinal;
}

}  // namespace

uint8_t newGroupPutValue(const char *name, const char *value, bool stepBack) {
    const int populated = currentLevel() + 1;
    if (populated == 0 || populated == kLevelCount) return reportError("Too deep! Limit %d", kMaxLevel);
    if (!hasDocument()) return reportError("%s", kNoDocument);
    int32_t groupStart = 0;
    if (!insertItem(name, "Grp", &groupStart)) return 0;

    // The group's end tag follows its start tag, so the selection cannot fail.
    // A group dropped again at once needs no ordinal: its parent's becomes 0.
    const int parent = populated - 1;
    selectGroupAt(name, parent, groupStart, stepBack ? 0 : ordinalAt(name, parent, groupStart));
    reportGroupNotFound("any more groups", name);
    if (!putItemValue(name, value, "Grp")) {
        // Refused, the new group stays selected with the ordinal of its match.
        if (stepBack) selectGroupAt(name, parent, groupStart, ordinalAt(name, parent, groupStart));
        return 0;
    }
    if (stepBack) deProfundis();
    return 1;
}

}  // namespace zqb
