/*
 * Checks a path with the library, on an empty throwaway document, then cuts the text into the part
 * that names groups and the ending that asks for a text or a value.
 */
#include "group_path.h"

#include <memory>

#include "failure.h"
#include "zqb.h"

namespace zqbtool {

GroupPath parsePath(const std::string &text) {
    const std::unique_ptr<zqb_doc, decltype(&zqb_doc_free)> doc(zqb_doc_new(0), zqb_doc_free);
    if (!doc) throw Failure(kRefused, "out of memory");
    if (zqb_path_check(doc.get(), text.data(), text.size()) != ZQB_OK) {
        // "Path TEXT: why": the tool names PATH itself.
        const std::string message = zqb_doc_error(doc.get());
        const std::string prefix = "Path " + text + ": ";
        throw UsageError("PATH " + text + ": " + (message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message));
    }
    GroupPath path;
    path.text = text;
    const char *name = nullptr;
    std::size_t length = 0;
    const int target = zqb_path_target(doc.get(), &name, &length);
    path.target = target == ZQB_PATH_VALUE ? GroupPath::kValue : target == ZQB_PATH_TEXT ? GroupPath::kText : GroupPath::kGroup;
    path.valueName.assign(name, length);
    // Length of the ending to cut off: two characters for "/@" plus the name, or seven for
    // "/text()". So a/b/@id loses 2 + 2 characters and leaves a/b.
    const std::size_t tail = path.target == GroupPath::kValue ? 2 + length : path.target == GroupPath::kText ? 7 : 0;
    // Shown as the tool shows paths: from the root's name on.
    const std::size_t from = text.size() > 1 && text[0] == '/' && text[1] != '/' ? 1 : 0;
    // A single leading '/' goes too, but a leading "//" stays.
    path.group = text.substr(from, text.size() - tail - from);
    return path;
}

}  // namespace zqbtool
