// tinyxml2 with its default options (entities processed, white space kept).
#include <tinyxml2.h>

#include "driver.h"

namespace peer {
namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// A document that is never torn down: no driver's time includes that.
XMLDocument &newDocument() { return *new XMLDocument; }

// Returns a default Outcome on success, which the callers test as Outcome::Done. On failure the
// parser's own error text is added to the message.
Outcome load(XMLDocument &doc, const char *in) {
    if (doc.LoadFile(in) != tinyxml2::XML_SUCCESS) return failed(std::string("load: ") + doc.ErrorStr());
    return {};
}

}  // namespace

Outcome loadSave(const char *in, const char *out) {
    XMLDocument &doc = newDocument();
    Outcome o = load(doc, in);
    if (o.kind != Outcome::Done) return o;
    if (doc.SaveFile(out) != tinyxml2::XML_SUCCESS) return failed("save");
    return {};
}

Outcome editMiddle(const char *in, const char *out, int middle, const char *newId) {
    XMLDocument &doc = newDocument();
    Outcome o = load(doc, in);
    if (o.kind != Outcome::Done) return o;
    XMLElement *root = doc.FirstChildElement("config");
    XMLElement *group = root ? root->FirstChildElement("group") : nullptr;
    // Counts from zero: middle 0 keeps the first group, middle 2 steps twice to the third. A
    // missing root or too few groups leaves group null, which the check below reports.
    for (int i = 0; i < middle && group; ++i) group = group->NextSiblingElement("group");
    if (!group) return failed("no middle group");
    group->SetAttribute("id", newId);
    if (doc.SaveFile(out) != tinyxml2::XML_SUCCESS) return failed("save");
    return {};
}

Outcome readIds(const char *in) {
    XMLDocument &doc = newDocument();
    Outcome o = load(doc, in);
    if (o.kind != Outcome::Done) return o;
    XMLElement *root = doc.FirstChildElement("config");
    if (!root) return failed("no root");
    // The outcome that load returned also carries the totals. Int64Attribute gives 0 for a missing
    // or non-numeric id, so ids 3, none and 4 make a count of 3 and a sum of 7.
    for (XMLElement *g = root->FirstChildElement("group"); g; g = g->NextSiblingElement("group")) {
        ++o.count;
        o.sum += g->Int64Attribute("id");
    }
    return o;
}

Outcome build(int items, const char *out) {
    XMLDocument &doc = newDocument();
    XMLElement *root = doc.NewElement("config");
    doc.InsertEndChild(root);
    char value[32];
    for (int i = 0; i < items; ++i) {
        itemValue(i, value, sizeof value);
        XMLElement *item = doc.NewElement("item");
        // SetText copies the string, so the one buffer can serve each item in turn.
        item->SetText(value);
        root->InsertEndChild(item);
    }
    if (doc.SaveFile(out) != tinyxml2::XML_SUCCESS) return failed("save");
    return {};
}

// Both arguments are ignored, as tinyxml2 has no cipher to measure.
Outcome crypt(int, int) { return unsupported(); }

}  // namespace peer
