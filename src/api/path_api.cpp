// The new interface: groups named by paths, and what a path reads.
#include <algorithm>

#include "api/api_call.h"
#include "navigation/select.h"

using zqb::Document;

namespace {

// Fills path from the caller's text and returns true, or reports ZQB_ERR_ARGUMENT and returns
// false. With relative set, the path is parsed as one that starts inside a group.
bool parsedPath(Document &d, const char *text, std::size_t length, bool relative, zqb::Path &path) {
    std::string_view view;
    // The separate null test refuses a null text whatever textView makes of it.
    if (!zqb::textView(text, length, view) || !text) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null path");
    std::string why;
    if (zqb::parsePath(view, d.mode.xmlRules, relative, path, why)) return true;
    // The message holds as much of the path as leaves room for the reason.
    const std::string shown(view.substr(0, std::min<std::size_t>(view.size(), 160)));
    // A path of 200 bytes is shown as its first 160 and "...", while one of exactly 160 is shown
    // whole.
    return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Path %s%s: %s", shown.c_str(), view.size() > 160 ? "..." : "",
                            why.c_str());
}

// The last path's matches, while the text is the one they were found in.
bool currentMatches(zqb_doc *doc) {
    const zqb::PathMatches &m = doc->path;
    // Both tests are needed: valid is cleared when another path is parsed, and the counters differ
    // once the text has changed since the search.
    return (m.valid && m.textChanges == doc->document.textChanges) ||
           zqb::reportError(doc->document, ZQB_ERR_STATE, "No path's matches: the text changed, or no path was selected");
}

// Points the results at valueText, which owns the bytes, so they hold only until valueText is next
// changed. When nothing was found the results stay untouched and the caller reports the error.
bool readInto(Document &d, bool found, const char **value, std::size_t *length) {
    if (!found) return false;
    *value = d.valueText.c_str();
    *length = d.valueText.size();
    return true;
}

// Sets level to an index into levelTable that is at least 1 and not stale; the calls below that
// read the selected group rely on this before they use the entry.
bool currentGroup(Document &d, int &level) {
    if (!zqb::documentLoaded(d)) return false;
    level = zqb::currentLevel(d);
    if (level < 1 || zqb::isStaleEntry(d, level)) return zqb::reportError(d, ZQB_ERR_STATE, "%s", zqb::kStaleGroup);
    return true;
}

}  // namespace

extern "C" {

zqb_status ZQB_CALL zqb_path_check(zqb_doc *doc, const char *path, size_t length) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        // The new path is parsed over the one the saved matches belong to, so those matches are
        // dropped first, even if the new path turns out faulty.
        doc->path.valid = false;
        doc->path.stepsMatched = 0;
        return parsedPath(d, path, length, false, doc->path.path);
    });
}

namespace {

// The matches of path from the root (from: 0) or inside the group at level from.
zqb_status selectPath(zqb_doc *doc, int from, const char *path, std::size_t length, std::size_t *count) {
    // Zeroed before anything can fail, so no failure leaves an old number in it.
    if (count) *count = 0;
    // A path that matches nothing leaves the selection as it was.
    return zqb::onDocument<zqb::CallKind::search>(doc, [&](Document &d) -> uint8_t {
        zqb::PathMatches &m = doc->path;
        m.valid = false;
        m.stepsMatched = 0;
        // A null count asks for the first match only, and zqb_select_match finds the rest if they
        // are wanted. The parser must succeed first, since the search reads m.path.
        if (!parsedPath(d, path, length, from > 0, m.path) || !zqb::findPathMatches(d, count != nullptr, from, m))
            return 0;
        if (count) *count = m.results.size();
        return 1;
    });
}

}  // namespace

zqb_status ZQB_CALL zqb_select_path(zqb_doc *doc, const char *path, size_t length, size_t *count) {
    return selectPath(doc, 0, path, length, count);
}

zqb_status ZQB_CALL zqb_select_path_from(zqb_doc *doc, int level, const char *path, size_t length, size_t *count) {
    // Level 0 has to be refused here, because selectPath takes 0 as the root and would search from
    // there instead of inside a group.
    if (level < 1) {
        if (count) *count = 0;
        return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
            return zqb::reportError(d, ZQB_ERR_ARGUMENT, "No group is selected at level %d", level);
        });
    }
    return selectPath(doc, level, path, length, count);
}

zqb_status ZQB_CALL zqb_select_match(zqb_doc *doc, size_t index) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        zqb::PathMatches &m = doc->path;
        if (!currentMatches(doc)) return 0;
        // Only the first was looked for: the rest are found now.
        if (index > 0 && !m.complete) {
            // From the group the path started in, whatever was selected since.
            zqb::selectPathNode(d, m, m.from - 1);
            // This search asks for all the matches and fills the same m, so the index is tested
            // below against the full list.
            if (!zqb::findPathMatches(d, true, m.from, m)) return 0;
        }
        // The index counts from 0 and the message from 1: index 3 with three matches gives "No
        // match 4".
        if (index >= m.results.size()) return zqb::reportError(d, ZQB_ERR_NOT_FOUND, "No match %zu", index + 1);
        zqb::selectPathNode(d, m, m.results[index]);
        return 1;
    });
}

// Still readable after a failed selection. A path the parser refuses gives 0, as selectPath resets
// the number before parsing.
size_t ZQB_CALL zqb_path_steps_matched(const zqb_doc *doc) { return doc ? doc->path.stepsMatched : 0; }

// Tells what the last parsed path reads. The name points into the document's path, so it holds
// only until another path is parsed; name and length may each be null.
int ZQB_CALL zqb_path_target(const zqb_doc *doc, const char **name, size_t *length) {
    static const char kNone[] = "";
    const bool value = doc && doc->path.path.target == zqb::Path::kValue;
    if (name) *name = value ? doc->path.path.valueName.c_str() : kNone;
    if (length) *length = value ? doc->path.path.valueName.size() : 0;
    if (!doc) return ZQB_PATH_GROUP;
    return doc->path.path.target == zqb::Path::kText ? ZQB_PATH_TEXT : value ? ZQB_PATH_VALUE : ZQB_PATH_GROUP;
}

zqb_status ZQB_CALL zqb_get_text(zqb_doc *doc, const char **value, size_t *length) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        if (!value || !length) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null result pointer");
        int level = 0;
        if (!currentGroup(d, level)) return 0;
        // The argument readOwnText is evaluated first, so valueText is filled before readInto
        // takes its address and size.
        return readInto(d, zqb::readOwnText(d, d.levelTable[level], d.valueText), value, length) ||
               zqb::reportError(d, ZQB_ERR_NOT_FOUND, "The group has no end tag");
    });
}

// The last path parsed decides what is read, even if zqb_path_check parsed it and selected
// nothing.
zqb_status ZQB_CALL zqb_get_target(zqb_doc *doc, const char **value, size_t *length) {
    if (doc && doc->path.path.target == zqb::Path::kValue)
        return zqb_get(doc, doc->path.path.valueName.c_str(), value, length);
    return zqb_get_text(doc, value, length);
}

zqb_status ZQB_CALL zqb_group_name(zqb_doc *doc, const char **name, size_t *length) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        if (!name || !length) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null result pointer");
        int level = 0;
        if (!currentGroup(d, level)) return 0;
        // The name is copied into valueText, the buffer zqb_get_text and zqb_group_path also
        // return, so the next of these calls replaces it.
        d.valueText = zqb::tagName(d, d.levelTable[level]);
        *name = d.valueText.c_str();
        *length = d.valueText.size();
        return 1;
    });
}

zqb_status ZQB_CALL zqb_group_path(zqb_doc *doc, const char **path, size_t *length) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        if (!path || !length) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null result pointer");
        int level = 0;
        if (!currentGroup(d, level)) return 0;
        // The cursor is kept in the zqb_doc, so it carries over from one call to the next.
        if (!zqb::groupPath(d, level, doc->groupPathCursor, d.valueText))
            return zqb::reportError(d, ZQB_ERR_STATE, "The group is not inside the root");
        *path = d.valueText.c_str();
        *length = d.valueText.size();
        return 1;
    });
}

zqb_status ZQB_CALL zqb_group_line(zqb_doc *doc, size_t *line) {
    return zqb::onDocument(doc, [&](Document &d) -> uint8_t {
        if (!line) return zqb::reportError(d, ZQB_ERR_ARGUMENT, "Null result pointer");
        int level = 0;
        if (!currentGroup(d, level)) return 0;
        const int32_t at = d.levelTable[level].openStart;
        // Line ends are counted in an unmasked copy of all the text before the group, so time and
        // memory grow with the group's offset.
        std::string before(static_cast<std::size_t>(at), '\0');
        zqb::copyUnmasked(d, 0, at, &before[0]);
        // A line ends with LF, CR LF or a CR alone.
        std::size_t count = 1;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i] == '\n' || (before[i] == '\r' && (i + 1 == before.size() || before[i + 1] != '\n'))) ++count;
        *line = count;
        return 1;
    });
}

}  // extern "C"
