/*
 * Checks made before an edit touches the text, and the masking of bytes it inserts; the level and
 * name checks report their own errors, so callers just return.
 */
#include "editing/current_element.h"

#include "frame/document.h"
#include "frame/errors.h"

namespace zqb {

bool describesElement(Document &d, const LevelEntry &e) {
    return entryInText(d, e) && e.openStart < e.nameEnd && e.nameEnd <= e.closeStart;
}

int editableLevel(Document &d) {
    const int level = currentLevel(d);
    if (level >= 0 && isStaleEntry(d, level)) {
        reportError(d, ZQB_ERR_STATE, "%s", kStaleGroup);
        return -1;
    }
    // Level 1 is the root, so 0 is refused too; testing level first keeps a negative one from
    // indexing the table.
    if (level < 1 || !describesElement(d, d.levelTable[level])) {
        reportError(d, ZQB_ERR_NO_DOCUMENT, "%s", kNoDocument);
        return -1;
    }
    return level;
}

bool nameAccepted(Document &d, const char *name, const char *kind, bool (*refused)(char)) {
    for (const char *p = name; *p; ++p) {
        if (refused(*p)) return reportError(d, ZQB_ERR_ARGUMENT, "%s %s chars not all printable", kind, name);
        if (*p == '<' || *p == '>') return reportError(d, ZQB_ERR_ARGUMENT, "%s %s contains < or >", kind, name);
    }
    return true;
}

void appendMasked(std::string &out, std::string_view bytes) {
    // '<' (0x3C) becomes 0xBC; a byte already high stays unchanged, so newComment records those
    // offsets separately.
    for (const char c : bytes) out.push_back(static_cast<char>(c | 0x80));
}

}  // namespace zqb
