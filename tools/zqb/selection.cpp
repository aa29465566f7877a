/*
 * Moves the document's current group to what a path names and reads values from there. The
 * selection is kept behind the document's handle, so each read answers for whatever was selected
 * last, and selectMatch picks from the groups of an earlier selectAll. Reads turn "not found" into
 * an empty optional, while other failures go to failWithLibraryMessage.
 */
#include "selection.h"

namespace zqbtool {
namespace {

// A null count asks for the first match and makes "none" a Failure; otherwise the number of
// matches is returned, 0 included.
std::size_t select(Document &doc, const GroupPath &path, std::size_t *count) {
    const zqb_status status = zqb_select_path(doc.handle(), path.text.data(), path.text.size(), count);
    if (status == ZQB_OK) return count ? *count : 1;
    if (status != ZQB_ERR_NOT_FOUND) failWithLibraryMessage(doc, status);
    // No step matched, so the root itself may be the wrong one. A path starting with "//" can
    // begin at any depth and has no root name to compare.
    if (zqb_path_steps_matched(doc.handle()) == 0 && path.group.rfind("//", 0) != 0) {
        // Climbs to level 1 to read the root's name; the guard ends the loop after 64 steps at
        // most.
        for (int guard = 0; guard < 64 && zqb_select_level(doc.handle()) > 1; ++guard) zqb_select_up(doc.handle());
        // "config/server[2]" gives "config".
        const std::string first = path.group.substr(0, path.group.find_first_of("/["));
        const std::string root = zqb_select_level(doc.handle()) == 1 ? groupName(doc) : std::string();
        // With equal names, as when a predicate on the root fails, this is an ordinary "not
        // found".
        if (root != first)
            throw Failure(kFileFailed, doc.shownName() + ": no root group " + first +
                                           (root.empty() ? std::string() : " (its root is " + root + ")"));
    }
    if (count) return 0;
    // "No group config/server[2]": the steps up to the one that found nothing.
    const std::string message = doc.libraryMessage();
    throw Failure(kNotFound, doc.shownName() + ": no group " + message.substr(message.find("group ") + 6));
}

}  // namespace

void selectGroup(Document &doc, const GroupPath &path) { select(doc, path, nullptr); }

std::size_t selectAll(Document &doc, const GroupPath &path) {
    std::size_t count = 0;
    return select(doc, path, &count);
}

void selectMatch(Document &doc, std::size_t index) {
    const zqb_status status = zqb_select_match(doc.handle(), index);
    if (status != ZQB_OK) failWithLibraryMessage(doc, status);
}

namespace {

// What a reading call gave: nothing where there is no such value.
std::optional<std::string> valueRead(Document &doc, zqb_status status, const char *value, std::size_t length) {
    // Tested before value is used, since the callers start it as null.
    if (status == ZQB_ERR_NOT_FOUND) return std::nullopt;
    if (status != ZQB_OK) failWithLibraryMessage(doc, status);
    return std::string(value, length);
}

}  // namespace

std::optional<std::string> readValue(Document &doc, const std::string &name) {
    const char *value = nullptr;
    std::size_t length = 0;
    const zqb_status status = zqb_get(doc.handle(), name.c_str(), &value, &length);
    return valueRead(doc, status, value, length);
}

std::optional<std::string> readTarget(Document &doc) {
    const char *value = nullptr;
    std::size_t length = 0;
    const zqb_status status = zqb_get_target(doc.handle(), &value, &length);
    return valueRead(doc, status, value, length);
}

std::string groupName(Document &doc) {
    const char *name = nullptr;
    std::size_t length = 0;
    const zqb_status status = zqb_group_name(doc.handle(), &name, &length);
    if (status != ZQB_OK) failWithLibraryMessage(doc, status);
    return std::string(name, length);
}

std::string lineNote(Document &doc) {
    std::size_t line = 0;
    if (zqb_group_line(doc.handle(), &line) != ZQB_OK) return std::string();
    return " (line " + std::to_string(line) + ")";
}

}  // namespace zqbtool
