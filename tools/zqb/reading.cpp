/*
 * Carries out the commands that read a file and change nothing in it. Each checks its arguments,
 * loads the document and collects its whole output in one string, so a failure midway leaves no
 * partial output. get, test and list move the library's selection and read values at it, while ls
 * reads the markup through groupOffset and readOutline. Something not found is thrown as a Failure
 * with kNotFound, which get and test catch to turn into a result where the command allows it.
 */
#include "reading.h"

#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "group_path.h"
#include "names.h"
#include "outline.h"
#include "output_format.h"
#include "selection.h"

namespace zqbtool {
namespace {

// The value a get or test reads, and the path it reads it from.
struct ValueQuery {
    GroupPath path;
    std::string name;
    // True also when PATH names just a group and no name is given. It only chooses the wording of
    // the not-found messages.
    bool ownText;  // the group's own text, read through its own name
};

// args[1] is PATH and, with nameGiven, args[2] is the name. The value can be named in one place
// only: a/b/@id together with a NAME is refused.
ValueQuery valueQuery(const CommandLine &line, bool nameGiven) {
    ValueQuery query{parsePath(line.args[1]), std::string(), false};
    if (nameGiven) {
        if (query.path.target != GroupPath::kGroup)
            throw UsageError("PATH " + line.args[1] + ": with NAME given, PATH names a group (no @NAME or text() at its end)");
        query.name = line.args[2];
    } else {
        query.name = query.path.valueName;
        query.ownText = query.path.target != GroupPath::kValue;
    }
    return query;
}

// Reads from the group selected at the moment, so the caller selects first. A name given apart
// from PATH is looked up by readValue; in the other cases the path's own ending decides, through
// readTarget.
std::optional<std::string> valueOf(Document &doc, const ValueQuery &q) {
    return q.path.target == GroupPath::kGroup && !q.name.empty() ? readValue(doc, q.name) : readTarget(doc);
}

[[noreturn]] void noValue(Document &doc, const ValueQuery &q) {
    const std::string place = q.path.group + lineNote(doc);
    if (q.ownText)
        throw Failure(kNotFound, doc.shownName() + ": " + place + " has no text");
    throw Failure(kNotFound, doc.shownName() + ": " + place + " has no attribute or child group " + q.name);
}

// The values of every group the path's last step selects that has one.
std::vector<std::string> allValues(Document &doc, const ValueQuery &q) {
    std::vector<std::string> values;
    const std::size_t count = selectAll(doc, q.path);
    for (std::size_t i = 0; i < count; ++i) {
        // The first match is read as selectAll leaves it; the later ones have to be selected by
        // index. Matches without a value are left out, so the result can be shorter than count.
        if (i > 0) selectMatch(doc, i);
        if (const std::optional<std::string> value = valueOf(doc, q)) values.push_back(*value);
    }
    return values;
}

std::string attributesShown(const GroupOutline &g) {
    std::string out;
    for (const AttributeText &a : g.attributes) {
        out += " " + a.name;
        // Puts back the quotes the file uses. A value without quotes is shown bare, and an
        // attribute with no value shows its name alone.
        if (a.quote) out += std::string("=") + a.quote + a.value + a.quote;
        else if (!a.value.empty()) out += "=" + a.value;
    }
    return out;
}

// The index appears only where siblings share the name: the second of two port groups becomes
// server/port[2], a single host stays server/host.
std::string childPath(const std::string &parent, const GroupOutline &child) {
    std::string path = parent + "/" + child.name;
    if (child.sameName > 1) path += "[" + std::to_string(child.ordinal) + "]";
    return path;
}

// group points into the outline being listed, which must stay alive and unchanged while the list
// is in use.
struct Listed {
    std::string path;
    const GroupOutline *group;
};

// Adds each group before its own children, which gives the order of the text.
void collect(const std::string &parentPath, const GroupOutline &parent, bool recursive, std::vector<Listed> &out) {
    for (const GroupOutline &child : parent.children) {
        const std::string path = childPath(parentPath, child);
        out.push_back({path, &child});
        if (recursive) collect(path, child, true, out);
    }
}

}  // namespace

int runGet(const CommandLine &line) {
    // Three arguments mean FILE, PATH and NAME. PATH is parsed before the file is loaded, so a
    // wrong path is reported whatever the file holds.
    const ValueQuery q = valueQuery(line, line.args.size() == 3);
    Document doc;
    doc.load(line.args[0], "");
    std::vector<std::string> values;
    try {
        if (line.all) {
            values = allValues(doc, q);
            if (values.empty())
                throw Failure(kNotFound, doc.shownName() + ": no " + q.path.group +
                                             (q.ownText ? std::string(" has a text") : " has an attribute or child group " + q.name));
        } else {
            selectGroup(doc, q.path);
            const std::optional<std::string> value = valueOf(doc, q);
            if (!value) noValue(doc, q);
            values.push_back(*value);
        }
    } catch (const Failure &f) {
        // Only a missing group or value can be excused. Loading stands outside the try, so its
        // failures are always reported.
        if (f.status != kNotFound || !line.allowMissing) throw;
        if (line.json) writeOut(line.all ? "[]\n" : "null\n");
        return kSuccess;
    }
    std::string out;
    if (line.json) {
        if (line.all) out += "[";
        // Without --all there is exactly one value here and no brackets around it.
        for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + jsonString(values[i]);
        out += line.all ? "]\n" : "\n";
    } else {
        // Values go out unescaped, so one that holds a line end can only be told apart with the
        // zero byte as separator.
        for (const std::string &value : values) out += value + (line.null ? '\0' : '\n');
    }
    writeOut(out);
    return kSuccess;
}

int runTest(const CommandLine &line) {
    // false, because a third argument of test is the value to compare with, not a name.
    const ValueQuery q = valueQuery(line, false);
    Document doc;
    doc.load(line.args[0], "");
    try {
        selectGroup(doc, q.path);
    } catch (const Failure &f) {
        // A missing group is an answer here, given by the status alone; other failures go on to
        // the caller.
        if (f.status == kNotFound) return kNotFound;
        throw;
    }
    const bool valueAsked = line.args.size() == 3 || q.path.target == GroupPath::kValue;
    if (!valueAsked) return kSuccess;
    const std::optional<std::string> value = valueOf(doc, q);
    // Without a third argument it is enough that the value exists; with one, it must be equal byte
    // for byte.
    return value && (line.args.size() < 3 || *value == line.args[2]) ? kSuccess : kNotFound;
}

int runList(const CommandLine &line) {
    const GroupPath path = parsePath(line.args[1]);
    if (path.target != GroupPath::kGroup) throw UsageError("PATH " + line.args[1] + ": list looks inside a group");
    const std::string &group = line.args[2];
    if (!nameProblem(group).empty()) throw UsageError("GROUP " + group + ": " + nameProblem(group));
    const std::vector<std::string> names(line.args.begin() + 3, line.args.end());
    Document doc;
    doc.load(line.args[0], "");
    selectGroup(doc, path);
    // Taken before the loop, since select_first and select_next move the selection; both must get
    // the level of the group PATH names.
    const int level = zqb_select_level(doc.handle());
    std::string out = line.json ? "[" : "";
    int ordinal = 0;
    for (zqb_status status = zqb_select_first(doc.handle(), group.c_str(), level); status != ZQB_ERR_NOT_FOUND;
         status = zqb_select_next(doc.handle(), group.c_str(), level)) {
        if (status != ZQB_OK) failWithLibraryMessage(doc, status);
        ++ordinal;
        if (line.json) {
            out += std::string(ordinal > 1 ? "," : "") + "{\"index\":" + std::to_string(ordinal) +
                   ",\"path\":" + jsonString(path.group + "/" + group + "[" + std::to_string(ordinal) + "]") +
                   ",\"values\":{";
        } else {
            // With null set, the ordinal and each value end in a zero byte and no line end
            // follows, so a record has one field more than there are names.
            out += std::to_string(ordinal) + (line.null ? '\0' : '\t');
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A value that is not there becomes null in JSON but an empty field in the other two
            // forms, where it looks the same as an empty value.
            const std::optional<std::string> value = readValue(doc, names[i]);
            if (line.json) out += (i ? "," : "") + jsonString(names[i]) + ":" + (value ? jsonString(*value) : "null");
            else if (line.null) out += (value ? *value : std::string()) + '\0';
            else out += (value ? escapedField(*value) : std::string()) + (i + 1 < names.size() ? "\t" : "");
        }
        if (line.json) out += "}}";
        else if (!line.null) {
            // The tab was written before it was known whether fields follow: with no names, "1\t"
            // becomes "1".
            if (names.empty()) out.pop_back();  // the tab behind the ordinal
            out += '\n';
        }
    }
    if (line.json) out += "]\n";
    writeOut(out);
    return kSuccess;
}

int runLs(const CommandLine &line) {
    GroupPath path;
    const bool pathGiven = line.args.size() == 2;
    if (pathGiven) {
        path = parsePath(line.args[1]);
        if (path.target != GroupPath::kGroup) throw UsageError("PATH " + line.args[1] + ": ls lists groups");
    }
    Document doc;
    doc.load(line.args[0], "");
    if (pathGiven) selectGroup(doc, path);
    // Offset and outline both come from doc.text(), so the document must not change between the
    // two calls.
    const std::size_t offset = groupOffset(doc, pathGiven ? &path : nullptr);
    if (offset == std::string::npos)
        throw Failure(kRefused, doc.shownName() + ": cannot tell where " + (pathGiven ? path.group : "the root") +
                                    " stands in the text");
    const GroupOutline group = readOutline(doc.text(), offset, line.recursive);
    // Listed paths begin with PATH as the user wrote it, or with the root's own name when none was
    // given.
    const std::string top = pathGiven ? path.group : group.name;
    std::vector<Listed> listed;
    if (line.self) listed.push_back({top, &group});
    else collect(top, group, line.recursive, listed);

    std::string out = line.json ? "[" : "";
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const GroupOutline &g = *listed[i].group;
        if (line.json) {
            out += std::string(i ? "," : "") + "{\"path\":" + jsonString(listed[i].path) + ",\"name\":" +
                   jsonString(g.name) + ",\"line\":" + std::to_string(g.line) + ",\"attributes\":{";
            // Values come from the markup as written, so &amp; stays &amp; in this output.
            for (std::size_t k = 0; k < g.attributes.size(); ++k)
                out += (k ? "," : "") + jsonString(g.attributes[k].name) + ":" + jsonString(g.attributes[k].value);
            out += "},\"children\":" + std::to_string(g.childCount) + "}";
        } else if (line.null) {
            out += listed[i].path + '\0';
        } else {
            out += listed[i].path + attributesShown(g) + "\n";
        }
    }
    if (line.json) out += "]\n";
    writeOut(out);
    return kSuccess;
}

// Writes the text as the loaded document holds it and adds nothing, not even a final line end.
int runCat(const CommandLine &line) {
    Document doc;
    doc.load(line.args[0], "");
    writeOut(doc.text());
    return kSuccess;
}

}  // namespace zqbtool
