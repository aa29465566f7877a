// pugixml with its default parse and save options.
#include <pugixml.hpp>

#include "driver.h"

namespace peer {
namespace {

Outcome loadFailed(const pugi::xml_parse_result &r) { return failed(std::string("load: ") + r.description()); }

// A document that is never torn down: no driver's time includes that.
pugi::xml_document &newDocument() { return *new pugi::xml_document; }

}  // namespace

Outcome loadSave(const char *in, const char *out) {
    pugi::xml_document &doc = newDocument();
    const pugi::xml_parse_result r = doc.load_file(in);
    // The result converts to true only for a successful parse, so a file that cannot be opened
    // ends here as well.
    if (!r) return loadFailed(r);
    if (!doc.save_file(out)) return failed("save");
    return {};
}

Outcome editMiddle(const char *in, const char *out, int middle, const char *newId) {
    pugi::xml_document &doc = newDocument();
    const pugi::xml_parse_result r = doc.load_file(in);
    if (!r) return loadFailed(r);
    // A missing node comes back as an empty handle, and a lookup on that gives another empty one,
    // so the chain needs no test in between.
    pugi::xml_node group = doc.child("config").child("group");
    // middle counts from 0, so 2 stops at the third group.
    for (int i = 0; i < middle && group; ++i) group = group.next_sibling("group");
    // set_value returns false on an empty attribute handle, so a group without an id gets the same
    // message as a missing group.
    if (!group || !group.attribute("id").set_value(newId)) return failed("no middle group");
    if (!doc.save_file(out)) return failed("save");
    return {};
}

Outcome readIds(const char *in) {
    pugi::xml_document &doc = newDocument();
    const pugi::xml_parse_result r = doc.load_file(in);
    if (!r) return loadFailed(r);
    Outcome o;
    for (pugi::xml_node group : doc.child("config").children("group")) {
        ++o.count;
        // A missing id reads as 0: the group is counted and the sum stays as it was.
        o.sum += group.attribute("id").as_llong();
    }
    return o;
}

Outcome build(int items, const char *out) {
    pugi::xml_document &doc = newDocument();
    pugi::xml_node root = doc.append_child("config");
    char value[32];
    for (int i = 0; i < items; ++i) {
        itemValue(i, value, sizeof value);
        // pugixml copies the text, so the buffer can be used again for the next item.
        root.append_child("item").text().set(value);
    }
    if (!doc.save_file(out)) return failed("save");
    return {};
}

Outcome crypt(int, int) { return unsupported(); }

}  // namespace peer
