#include "editing/current_element.h"

#include <algorithm>

#include "frame/document.h"
#include "frame/errors.h"
#include "frame/text_scan.h"

namespace zqb {

bool describesElement(const LevelEntry &e) {
    return entryInText(e) && e.openStart < e.nameEnd && e.nameEnd <= e.closeStart;
}

int editableLevel() {
    const int level = currentLevel();
    if (level >= 0 && isStaleEntry(level)) {
        reportError("%s", kStaleGroup);
        return -1;
    }
    if (level < 1 || !describesElement(state().levelTable[level])) {
        reportError("%s", kNoDocument);
        return -1;
    }
    return level;
}

int32_t startTagEnd(const LevelEntry &e) {
    const int32_t p = findByte('>', e.nameEnd, e.closeStart);
    return p >= 0 ? p : std::max(e.nameEnd, e.closeStart);
}

void appendMasked(std::string &out, std::string_view bytes) {
    for (const char c : bytes) out.push_back(static_cast<char>(c | 0x80));
}

}  // namespace zqb
