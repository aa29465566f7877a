/*
 * Carries out the editing commands on a loaded document. Each apply function parses PATH, checks
 * its arguments, makes the group current with selectGroup and only then calls the library, whose
 * edits work from that current group; wrong arguments thus fail before the selection moves.
 * outcome() captures the library's status and message together, and checkEdit() turns them into a
 * Failure. Setting, adding and commenting first refuse texts beyond ASCII when the document
 * declares another encoding. The changes stay in memory; saving is left to the caller.
 */
#include "edits.h"

#include <set>

#include "group_path.h"
#include "names.h"
#include "selection.h"

namespace zqbtool {
namespace {

std::string quoted(const std::string &text) { return "'" + text + "'"; }

// A PATH of the wrong kind is a usage error (status 2), whereas a bad name in requireName is a
// refusal (status 4).
void requireGroupPath(const GroupPath &path, const std::string &text, const char *why) {
    if (path.target != GroupPath::kGroup) throw UsageError("PATH " + text + ": " + why);
}

void requireName(const std::string &name, const char *what) {
    const std::string problem = nameProblem(name);
    if (!problem.empty()) throw Failure(kRefused, std::string("cannot write the ") + what + " " + quoted(name) + ": " + problem);
}

// Where the current group stands, for messages: "config/server[2] (line 5)".
std::string groupPlace(Document &doc, const GroupPath &path) { return path.group + lineNote(doc); }

// A library call's status with its message, taken before anything else
// (a line number looked up for the message) is asked of the document.
struct Outcome {
    zqb_status status;
    std::string message;
};

Outcome outcome(Document &doc, zqb_status status) {
    return {status, status == ZQB_OK ? std::string() : doc.libraryMessage()};
}

// The tool's words for a refused edit; what: "cannot set port of config/server (line 4)".
void checkEdit(Document &doc, const Outcome &result, const std::string &what, const std::string &value = std::string()) {
    const zqb_status status = result.status;
    if (status == ZQB_OK) return;
    // The library says which byte of a value XML does not allow, behind "value: ".
    const std::size_t reason = result.message.find(" value: ");
    // Only a call that passes a value gets this short form. The 8 is the length of " value: ", so
    // a message ending in "value: REASON" is cut down to REASON.
    if (status == ZQB_ERR_ARGUMENT && !value.empty() && reason != std::string::npos)
        throw Failure(kRefused, doc.shownName() + ": " + what + ": " + result.message.substr(reason + 8));
    if (status == ZQB_ERR_TOO_LONG) throw Failure(kRefused, doc.shownName() + ": " + what + ": too long");
    if (status == ZQB_ERR_MEMORY) throw Failure(kRefused, "out of memory");
    const ExitStatus code = status == ZQB_ERR_NOT_FOUND ? kNotFound : kRefused;
    throw Failure(code, doc.shownName() + ": " + what + ": refused: " + result.message);
}

// Values are written in UTF-8: in a file of another encoding a byte beyond
// ASCII would read as another character, so only ASCII texts are written.
void requireEncodable(Document &doc, const std::vector<std::string> &texts, const std::string &what) {
    // For example, é is the bytes C3 A9 in UTF-8, which ISO-8859-1 reads as two characters. The
    // cast matters where char is signed: C3 would be negative there and pass the test. Callers
    // come here only when otherEncoding() is not empty, as the message names it.
    for (const std::string &text : texts)
        for (const char c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                throw Failure(kRefused, doc.shownName() + ": " + what + ": the file's encoding is " +
                                            doc.otherEncoding() +
                                            ", and a text beyond ASCII can be written only into a UTF-8 file");
}

}  // namespace

// The parsed path is dropped; only the exception for a malformed one counts. editFromWords calls
// this so that a bad PATH shows up before a file is loaded. With empty args, at() throws
// std::out_of_range, not UsageError, so the argument count is checked first there.
void checkEditPath(const std::vector<std::string> &args) { parsePath(args.at(0)); }

void applySet(Document &doc, const std::vector<std::string> &args, const CommandLine &) {
    const GroupPath path = parsePath(args[0]);
    std::string name;
    // The value comes last in both forms, PATH VALUE and PATH NAME VALUE: "config/server port
    // 8080" sets the attribute port, "config/server 8080" the text of server.
    const std::string &value = args.back();
    if (args.size() == 3) {
        requireGroupPath(path, args[0], "with NAME given, PATH names a group (no @NAME or text() at its end)");
        name = args[1];
        requireName(name, "name");
    } else {
        name = path.valueName;
    }
    selectGroup(doc, path);
    const bool ownText = args.size() == 2 && path.target != GroupPath::kValue;
    // Must follow selectGroup, since groupName asks the document for its current group.
    if (ownText) name = groupName(doc);
    if (!doc.otherEncoding().empty())
        requireEncodable(doc, {name, value},
                         "cannot set " + (ownText ? std::string("the text") : name) + " of " + groupPlace(doc, path));
    const Outcome result = outcome(doc, ownText ? zqb_put(doc.handle(), name.c_str(), value.data(), value.size())
                                                : zqb_set_attribute(doc.handle(), name.c_str(), value.data(), value.size()));
    // Tested here although checkEdit tests it too, so that groupPlace, which looks up a line
    // number in the document, runs only for a failure.
    if (result.status != ZQB_OK)
        checkEdit(doc, result, "cannot set " + (ownText ? std::string("the text") : name) + " of " + groupPlace(doc, path),
                  value);
}

void applyAdd(Document &doc, const std::vector<std::string> &args, const CommandLine &line) {
    const GroupPath path = parsePath(args[0]);
    requireGroupPath(path, args[0], "a group is added inside a group (no @NAME or text() at its end)");
    const std::string &group = args[1];
    requireName(group, "group name");
    std::vector<std::pair<std::string, std::string>> attributes;
    std::set<std::string> names;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string &pair = args[i];
        // Splits at the first '=', so the value may hold more of them: query=a=b gives the name
        // query and the value a=b, and x= gives an empty value.
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) throw UsageError("NAME=VALUE expected, not " + pair);
        attributes.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        requireName(attributes.back().first, "attribute name");
        // XML allows an attribute name once in an element, so a repeat is reported instead of
        // being passed on to the library as a second setting.
        if (!names.insert(attributes.back().first).second)
            throw UsageError("attribute " + attributes.back().first + " given twice");
    }
    selectGroup(doc, path);
    // Built without groupPlace because the text is also used after the insertion, when the current
    // group is the new one and the line note would be about that one.
    const std::string what = "cannot add " + group + " to " + path.group;
    if (!doc.otherEncoding().empty()) {
        std::vector<std::string> texts{group, line.text};
        for (const auto &attribute : attributes) {
            texts.push_back(attribute.first);
            texts.push_back(attribute.second);
        }
        requireEncodable(doc, texts, what);
    }
    // The new group becomes the current one, for its attributes.
    checkEdit(doc, outcome(doc, zqb_insert_group_value(doc.handle(), group.c_str(), line.text.data(), line.text.size(), 1)),
              what, line.text);
    // A refusal here comes when the group is already in the document. The file still keeps its old
    // text, because editOneFile is then left before it reaches finish().
    for (const auto &attribute : attributes)
        checkEdit(doc,
                  outcome(doc, zqb_set_attribute(doc.handle(), attribute.first.c_str(), attribute.second.data(),
                                                 attribute.second.size())),
                  what + ": attribute " + attribute.first, attribute.second);
}

void applyRm(Document &doc, const std::vector<std::string> &args, const CommandLine &line) {
    const GroupPath path = parsePath(args[0]);
    std::string attribute;
    if (args.size() == 2) {
        requireGroupPath(path, args[0], "with NAME given, PATH names a group (no @NAME or text() at its end)");
        attribute = args[1];
    } else if (path.target == GroupPath::kValue) {
        attribute = path.valueName;
    } else if (path.target == GroupPath::kText) {
        throw UsageError("PATH " + args[0] + ": rm deletes groups and attributes; set the text to '' instead");
    }
    try {
        selectGroup(doc, path);
    } catch (const Failure &f) {
        // Only a missing group is forgiven; the bare throw passes other failures on with their
        // type and status.
        if (f.status == kNotFound && line.allowMissing) return;
        throw;
    }
    if (attribute.empty()) {
        if (zqb_select_level(doc.handle()) == 1)
            throw Failure(kRefused, "cannot delete the root group " + groupName(doc) + ": a document needs one");
        const Outcome result = outcome(doc, zqb_delete_group(doc.handle(), groupName(doc).c_str()));
        if (result.status != ZQB_OK) checkEdit(doc, result, "cannot delete " + groupPlace(doc, path));
        return;
    }
    const Outcome result = outcome(doc, zqb_delete_attribute(doc.handle(), attribute.c_str()));
    const zqb_status status = result.status;
    // Handled before checkEdit so that a missing attribute gets plain words, or is no error at all
    // with allowMissing.
    if (status == ZQB_ERR_NOT_FOUND) {
        if (line.allowMissing) return;
        throw Failure(kNotFound, doc.shownName() + ": " + groupPlace(doc, path) + " has no attribute " + attribute);
    }
    // The library finds a value by its name: an attribute, else a child's text.
    if (status == ZQB_ERR_ARGUMENT)
        throw Failure(kRefused, doc.shownName() + ": " + attribute + " in " + groupPlace(doc, path) +
                                    " is a child group, not an attribute: rm FILE " + path.group + "/" +
                                    attribute + " deletes it");
    if (status != ZQB_OK) checkEdit(doc, result, "cannot delete " + attribute + " of " + groupPlace(doc, path));
}

void applyComment(Document &doc, const std::vector<std::string> &args, const CommandLine &) {
    const GroupPath path = parsePath(args[0]);
    requireGroupPath(path, args[0], "a comment goes above a group (no @NAME or text() at its end)");
    const std::string &text = args[1];
    // XML forbids "--" inside a comment, and a '-' at the end would run into the closing mark and
    // make "--->".
    if (text.find("--") != std::string::npos || (!text.empty() && text.back() == '-'))
        throw Failure(kRefused, "cannot write the comment " + quoted(text) + ": a comment cannot hold '--' or end with '-'");
    selectGroup(doc, path);
    if (!doc.otherEncoding().empty())
        requireEncodable(doc, {text}, "cannot write a comment above " + groupPlace(doc, path));
    const Outcome result = outcome(doc, zqb_insert_comment(doc.handle(), text.data(), text.size()));
    if (result.status != ZQB_OK) checkEdit(doc, result, "cannot write a comment above " + groupPlace(doc, path), text);
}

void applyRmComment(Document &doc, const std::vector<std::string> &args, const CommandLine &) {
    const GroupPath path = parsePath(args[0]);
    requireGroupPath(path, args[0], "the comments above a group are deleted (no @NAME or text() at its end)");
    selectGroup(doc, path);
    // No text is written, so the encoding does not matter here. allowMissing is not looked at:
    // ZQB_ERR_NOT_FOUND from the library ends with status 1 through checkEdit.
    const Outcome result = outcome(doc, zqb_delete_comment(doc.handle(), groupName(doc).c_str()));
    if (result.status != ZQB_OK) checkEdit(doc, result, "cannot delete the comments above " + groupPlace(doc, path));
}

}  // namespace zqbtool
