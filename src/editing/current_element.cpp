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

bool nameAccepted(const char *name, const char *kind, bool (*refused)(char)) {
    for (const char *p = name; *p; ++p) {
        if (refused(*p)) return reportError("%s %s chars not all printable", kind, name);
        if (*p == '<' || *p == '>') return reportError("%s %s contains < or >", kind, name);
    }
    return true;
}

void appendMasked(std::string &out, std::string_view bytes) {
    for (const char c : bytes) out.push_back(static_cast<char>(c | 0x80));
}

}  // namespace zqb
