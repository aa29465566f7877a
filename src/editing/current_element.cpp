#include "editing/current_element.h"

#include "frame/document.h"
#include "frame/errors.h"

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
    const std::string &text = state().docText;
    int32_t p = e.nameEnd;
    while (p < e.closeStart && text[static_cast<std::size_t>(p)] != '>') ++p;
    return p;
}

void appendMasked(std::string &out, std::string_view bytes) {
    for (const char c : bytes) out.push_back(static_cast<char>(c | 0x80));
}

}  // namespace zqb
