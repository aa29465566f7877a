// Paths against libxml2's XPath: the input's first line is a path, the rest a
// document. For any document libxml2 reads as well-formed (no DTD, no
// namespaces) and any path the library takes that is also XPath (no child
// predicates: XPath compares a child's whole string value), both select the
// same number of groups, on the same lines, in the same order; asked for
// the first only, the library finds the same first one. Any bytes at all:
// no crash, and a success always leaves a current group.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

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
    std::fprintf(stderr, "\n*** zqbdll fuzz check failed: paths: %s\n", what);
    std::abort();
}

size_t lineOf(zqb_doc *doc) {
    size_t line = 0;
    check(zqb_group_line(doc, &line) == ZQB_OK, "a match has no line");
    return line;
}

// The lines of the nodes libxml2's XPath selects, or false when it refuses
// the expression or selects anything but elements.
bool xpathLines(xmlDocPtr parsed, const std::string &path, std::vector<long> &lines) {
    const std::string expression = path[0] == '/' ? path : "/" + path;
    xmlXPathContextPtr context = xmlXPathNewContext(parsed);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
    bool ok = result && result->type == XPATH_NODESET;
    if (ok && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr && ok; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            ok = node->type == XML_ELEMENT_NODE;
            lines.push_back(xmlGetLineNo(node));
        }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return ok;
}

bool plainXPath(const std::string &path) {
    // A child predicate: a '[' followed by a name (not a digit, @ or last()).
    for (size_t at = path.find('['); at != std::string::npos; at = path.find('[', at + 1)) {
        size_t p = at + 1;
        while (p < path.size() && (path[p] == ' ' || path[p] == '\t')) ++p;
        if (p < path.size() && !(path[p] >= '0' && path[p] <= '9') && path[p] != '@' && path.compare(p, 6, "last()") != 0)
            return false;
    }
    // Prefixes need namespaces; a final text() or @NAME selects no element.
    return path.find(':') == std::string::npos && path.find("text()") == std::string::npos &&
           path.find("/@") == std::string::npos;
}

// libxml2 gives an element the line its start tag ends on and counts line
// ends its own way: only texts whose tags stand on one line, without CR,
// are compared by line. The text is well-formed (libxml2 read it): a '>' in a
// quoted value does not end its tag, and comments, CDATA sections and
// processing instructions are stepped over whole.
bool linesComparable(const std::string &text) {
    if (text.find('\r') != std::string::npos) return false;
    static const struct { const char *open, *close; } kSkipped[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
        bool skipped = false;
        for (const auto &s : kSkipped)
            if (text.compare(at, std::strlen(s.open), s.open) == 0) {
                const size_t close = text.find(s.close, at + std::strlen(s.open));
                if (close == std::string::npos) return false;
                at = close + std::strlen(s.close);
                skipped = true;
                break;
            }
        if (skipped) continue;
        char quote = 0;
        for (++at; at < text.size() && (quote || text[at] != '>'); ++at) {
            if (text[at] == '\n') return false;
            if (quote ? text[at] == quote : (text[at] == '"' || text[at] == '\'')) quote = quote ? 0 : text[at];
        }
    }
    return true;
}

void quiet(void *, const char *, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t newline = input.find('\n');
    if (newline == std::string::npos || newline > 300) return 0;
    const std::string path = input.substr(0, newline);
    const std::string text = input.substr(newline + 1);
    zqb_doc *doc = zqb_doc_new(0);
    check(doc != nullptr, "no document object");
    if (zqb_doc_load_text(doc, text.data(), text.size(), nullptr) != ZQB_OK) {
        zqb_doc_free(doc);
        return 0;
    }
    size_t count = 0;
    const zqb_status status = zqb_select_path(doc, path.data(), path.size(), &count);
    check((status == ZQB_OK) == (count > 0), "a count without a success");
    std::vector<size_t> lines;
    for (size_t i = 0; i < count; ++i) {
        check(zqb_select_match(doc, i) == ZQB_OK, "a match cannot be selected");
        check(zqb_select_level(doc) >= 1, "a match leaves no current group");
        lines.push_back(lineOf(doc));
    }
    if (count > 0) {
        check(zqb_select_match(doc, count) == ZQB_ERR_NOT_FOUND, "a match past the last");
        check(zqb_select_path(doc, path.data(), path.size(), nullptr) == ZQB_OK, "the first only is not found");
        check(lineOf(doc) == lines[0], "the first only is another group");
    }
    zqb_doc_free(doc);

    if (status == ZQB_ERR_ARGUMENT || !plainXPath(path) || text.find('\0') != std::string::npos ||
        text.find("<!DOCTYPE") != std::string::npos || text.find("xmlns") != std::string::npos || !linesComparable(text))
        return 0;
    xmlSetGenericErrorFunc(nullptr, quiet);
    xmlDocPtr parsed = xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!parsed) return 0;
    std::vector<long> expected;
    const bool utf8 = parsed->encoding == nullptr || xmlStrcasecmp(parsed->encoding, BAD_CAST "UTF-8") == 0;
    if (utf8 && xpathLines(parsed, path, expected)) {
        check(expected.size() == count, "the number of matches differs from libxml2's");
        for (size_t i = 0; i < count; ++i)
            check(static_cast<long>(lines[i]) == expected[i], "a match stands on another line than libxml2's");
    }
    xmlFreeDoc(parsed);
    return 0;
}
