// The combined group calls as their definition reads: append the group, then
// run the next-sibling search again and again until it fails, which leaves
// the last match (the new group) selected; write its value; for the poke form
// drop that selection again.
#pragma once

#include <cstdint>
#include <string_view>

#include "editing/edit.h"
#include "flat/flat_state.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/state.h"
#include "frame/xml_chars.h"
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

// The same on any document, by its own rules, in the engine's routines: the
// group inserted empty, selected by the repeated sibling search, its value
// written by the value call, the selection dropped again for stepBack. By
// XML's rules a value that holds no XML text is refused before anything
// changes. reached, when given, tells whether the sibling search ended at the
// group inserted: in a text that is no well-formed document it may not (an
// element before it that never ends, a start tag that runs into its end tag),
// and the definition then writes the value elsewhere.
inline uint8_t groupValueByParts(zqb::Document &d, const char *name, std::string_view value, bool stepBack,
                                 std::size_t most, bool *reached = nullptr) {
    int n = 0;
    while (n < zqb::kLevelCount && d.levelTable[n].populated()) ++n;
    if (n == 0 || n == zqb::kLevelCount) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Too deep! Limit %d", zqb::kMaxLevel);
    if (!zqb::hasDocument(d)) return zqb::reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", zqb::kNoDocument);
    if (d.mode.xmlRules) {
        const std::size_t wrong = zqb::firstNonXmlChar(value);
        if (wrong != std::string_view::npos)
            return zqb::reportError(d, ZQB_ERR_ARGUMENT,
                                    "Grp %s value: byte %zu (0x%02X) is not part of an XML character in UTF-8", name,
                                    wrong, static_cast<unsigned>(static_cast<unsigned char>(value[wrong])));
    }
    int32_t groupStart = 0;
    if (!zqb::insertItem(d, name, "Grp", &groupStart)) return 0;
    while (zqb::findNextGroup(d, name, n - 1)) {
    }
    if (reached) *reached = d.depth == n && d.levelTable[n].openStart == groupStart;
    if (!zqb::putItemValue(d, name, value, "Grp", most)) return 0;
    if (stepBack) {
        int m = 0;
        while (m < zqb::kLevelCount && d.levelTable[m].populated()) ++m;
        d.levelTable[m - 1] = zqb::LevelEntry();
        d.levelTable[m - 2].childOrdinal = 0;
        --d.depth;
    }
    return 1;
}

}  // namespace oracle
