// The combined group calls as their definition reads: append the group, then
// run the next-sibling search again and again until it fails, which leaves
// the last match (the new group) selected; write its value; for the poke form
// drop that selection again.
#pragma once

#include <cstdint>

#include "flat/flat_state.h"
#include "frame/errors.h"
#include "frame/state.h"
#include "navigation/select.h"
#include "zqbdll.h"

namespace oracle {

inline int populatedRun() {
    const zqb::Document &s = zqb::flatDocument();
    int n = 0;
    while (n < zqb::kLevelCount && s.levelTable[n].populated()) ++n;
    return n;
}

inline uint8_t newGrpPutVal(const char *name, const char *value) {
    const int n = populatedRun();
    if (n == 0 || n == zqb::kLevelCount) return zqb::reportError(zqb::flatDocument(), ZQB_ERR_ARGUMENT, "Too deep! Limit %d", zqb::kMaxLevel);
    if (!ZQB_newGroup(name)) return 0;
    const int m = n - 1;
    while (zqb::findNextGroup(zqb::flatDocument(), name, m)) {
    }
    return ZQB_putGroup(name, value);
}

inline uint8_t pokeNewGrpPutVal(const char *name, const char *value) {
    if (!newGrpPutVal(name, value)) return 0;
    zqb::Document &s = zqb::flatDocument();
    const int n = populatedRun();
    s.levelTable[n - 1] = zqb::LevelEntry();
    s.levelTable[n - 2].childOrdinal = 0;
    --s.depth;
    return 1;
}

}  // namespace oracle
