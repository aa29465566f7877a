// The new interface's XML rules against a real parser: for any input that
// libxml2 reads as a well-formed document, the library loads it, gives it
// back byte for byte, finds as many children of each name under the root as
// libxml2 does, and after each of a few edits (a value put, an attribute and
// a child added, a comment line, a deletion) the text is still well-formed
// and the children counts moved as the edit says.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zqb.h"

namespace {

void check(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "\n*** zqbdll fuzz check failed: xml rules: %s\n", what);
    std::abort();
}

xmlDocPtr parse(const std::string &text) {
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
}

// The root's element children called name, counted by libxml2.
int childCount(xmlDocPtr doc, const std::string &name) {
    int count = 0;
    for (xmlNodePtr child = xmlDocGetRootElement(doc)->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && !child->ns && name == reinterpret_cast<const char *>(child->name))
            ++count;
    return count;
}

int selectedCount(zqb_doc *doc, const std::string &name) {
    int count = 0;
    for (zqb_status s = zqb_select_first(doc, name.c_str(), 1); s == ZQB_OK; s = zqb_select_next(doc, name.c_str(), 1))
        ++count;
    zqb_select_up(doc);
    return count;
}

std::string textOf(zqb_doc *doc) {
    const char *text = nullptr;
    size_t length = 0;
    check(zqb_doc_text(doc, &text, &length) == ZQB_OK, "no text");
    return std::string(text, length);
}

// The text is well-formed and its root's children called name number count.
void expectChildren(zqb_doc *doc, const std::string &name, int count, const char *after) {
    const std::string text = textOf(doc);
    xmlDocPtr parsed = parse(text);
    if (!parsed) std::fprintf(stderr, "after %s:\n%s\n", after, text.c_str());
    check(parsed != nullptr, "an edit left a text that is not well-formed");
    check(childCount(parsed, name) == count, "an edit changed the children by more or less than it said");
    xmlFreeDoc(parsed);
    check(selectedCount(doc, name) == count, "the selections disagree after an edit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    // Only ASCII-compatible documents: libxml2 reads UTF-16 too.
    if (text.find('\0') != std::string::npos) return 0;
    xmlDocPtr parsed = parse(text);
    if (!parsed) return 0;
    xmlNodePtr root = xmlDocGetRootElement(parsed);
    const bool ascii = parsed->encoding == nullptr || xmlStrcasecmp(parsed->encoding, BAD_CAST "UTF-8") == 0;
    std::vector<std::string> names;
    for (xmlNodePtr child = root ? root->children : nullptr; child; child = child->next)
        // Names keep the library's bounds: 256 bytes, 255 in an empty tag.
        if (child->type == XML_ELEMENT_NODE && !child->ns && xmlStrlen(child->name) <= 255)
            names.emplace_back(reinterpret_cast<const char *>(child->name));
    std::vector<int> counts;
    for (const std::string &name : names) counts.push_back(childCount(parsed, name));
    // An empty tag's name longer than 255 bytes is left as it is written,
    // so such a root has no end tag to be found by.
    const bool usable = root && ascii && xmlStrlen(root->name) <= 255;
    xmlFreeDoc(parsed);
    if (!usable) return 0;

    zqb_doc *doc = zqb_doc_new(0);
    check(zqb_doc_load_text(doc, text.data(), text.size(), nullptr) == ZQB_OK, "a well-formed text does not load");
    check(textOf(doc) == text, "an unedited text does not come back byte for byte");
    for (std::size_t k = 0; k < names.size(); ++k)
        check(selectedCount(doc, names[k]) == counts[k], "the selections find other children than libxml2");

    if (!names.empty()) {
        const std::string &name = names[size % names.size()];
        const int count = counts[size % names.size()];
        const std::string value = "v&<>\"'\t\n\xC3\xA9";
        if (zqb_select_last(doc, name.c_str(), 1) == ZQB_OK) {
            check(zqb_set_attribute(doc, "zq", value.data(), value.size()) == ZQB_OK, "an attribute is refused");
            check(zqb_insert_comment(doc, "note", 4) == ZQB_OK, "a comment is refused");
            zqb_select_up(doc);
            expectChildren(doc, name, count, "an attribute and a comment");
            check(zqb_select_first(doc, name.c_str(), 1) == ZQB_OK, "the first child is gone");
            check(zqb_delete_group(doc, name.c_str()) == ZQB_OK, "a child is not deleted");
            zqb_select_up(doc);
            expectChildren(doc, name, count - 1, "a deletion");
        }
    }
    const int before = selectedCount(doc, "zqnew");
    check(zqb_insert_group_value(doc, "zqnew", "1 < 2", 5, 0) == ZQB_OK, "a child is not inserted");
    expectChildren(doc, "zqnew", before + 1, "an insertion");
    zqb_doc_free(doc);
    return 0;
}
