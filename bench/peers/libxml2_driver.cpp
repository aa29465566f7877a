// libxml2 with its default parse options and its plain save.
#include <cstdlib>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "driver.h"

namespace peer {
namespace {

const xmlChar *x(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// The type is tested first because the line breaks and comments between groups are sibling nodes
// too.
bool named(const xmlNode *n, const char *name) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

// Tests n itself before moving on, so a caller passes group->next to advance. Null gives null.
xmlNode *nextGroup(xmlNode *n) {
    while (n && !named(n, "group")) n = n->next;
    return n;
}

xmlNode *firstGroup(xmlDoc *doc) {
    xmlNode *root = xmlDocGetRootElement(doc);
    return root ? nextGroup(root->children) : nullptr;
}

Outcome save(xmlDoc *doc, const char *out) {
    const bool ok = xmlSaveFile(out, doc) >= 0;
    return ok ? Outcome{} : failed("save");
}

}  // namespace

Outcome loadSave(const char *in, const char *out) {
    xmlDoc *doc = xmlReadFile(in, nullptr, 0);
    if (!doc) return failed("load");
    return save(doc, out);
}

Outcome editMiddle(const char *in, const char *out, int middle, const char *newId) {
    xmlDoc *doc = xmlReadFile(in, nullptr, 0);
    if (!doc) return failed("load");
    xmlNode *group = firstGroup(doc);
    // middle counts from 0: 2 takes two steps to the third group. Running off the end leaves null,
    // which is reported below.
    for (int i = 0; i < middle && group; ++i) group = nextGroup(group->next);
    if (!group) return failed("no middle group");
    xmlSetProp(group, x("id"), x(newId));
    return save(doc, out);
}

Outcome readIds(const char *in) {
    xmlDoc *doc = xmlReadFile(in, nullptr, 0);
    if (!doc) return failed("load");
    Outcome o;
    for (xmlNode *g = firstGroup(doc); g; g = nextGroup(g->next)) {
        xmlChar *id = xmlGetProp(g, x("id"));
        // A group without an id is counted but adds nothing to the sum.
        ++o.count;
        if (id) o.sum += std::atoll(reinterpret_cast<const char *>(id));
        // xmlGetProp hands back a copy that the caller owns.
        xmlFree(id);
    }
    return o;
}

Outcome build(int items, const char *out) {
    xmlDoc *doc = xmlNewDoc(x("1.0"));
    xmlNode *root = xmlNewNode(nullptr, x("config"));
    xmlDocSetRootElement(doc, root);
    // Room for "value-" and any 32-bit number.
    char value[32];
    for (int i = 0; i < items; ++i) {
        itemValue(i, value, sizeof value);
        // xmlNewChild reads entity references in its content, so a value with a bare "&" would
        // need escaping; these hold none.
        xmlNewChild(root, nullptr, x("item"), x(value));
    }
    return save(doc, out);
}

Outcome crypt(int, int) { return unsupported(); }

}  // namespace peer
