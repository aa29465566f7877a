// TEMPORARY literal version until the selection helpers land.
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "navigation/select.h"

namespace zqb {

uint8_t newGroupPutValue(const char *name, const char *value, bool stepBack) {
    const int populated = currentLevel() + 1;
    if (populated == 0 || populated == kLevelCount) return reportError("Too deep! Limit %d", kMaxLevel);
    if (!hasDocument()) return reportError("%s", kNoDocument);
    if (!insertItem(name, "Grp")) return 0;
    const int parent = populated - 1;
    while (findNextGroup(name, parent)) {
    }
    if (!putItemValue(name, value, "Grp")) return 0;
    if (stepBack) {
        LibraryState &s = state();
        const int n = currentLevel() + 1;
        s.levelTable[n - 1] = LevelEntry();
        s.levelTable[n - 2].childOrdinal = 0;
        --s.depth;
    }
    return 1;
}

}  // namespace zqb
