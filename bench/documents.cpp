/*
 * Builds XML texts from nothing but the requested size and form, so equal arguments give equal
 * bytes. Both generators append whole pieces until a running count reaches the target. That count
 * is kept as if each piece were in its short, unedited form, so the expanded or edited variant
 * stops at the same item. A caller can thus generate an input and the expected output separately.
 */
#include "documents.h"

namespace bench {
namespace {

// "/>" closing an empty tag, or its expanded form for the element name.
std::string emptyEnd(const char *name, bool expanded) { return expanded ? std::string("></") + name + ">" : "/>"; }

}  // namespace

std::string configDocument(std::size_t bytes, int &groups, const DocumentForm &form) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- generated configuration for the benchmark ============================== -->\n"
        "<config version=\"3\">\n";
    const std::string pathEnd = emptyEnd("path", form.expanded);
    // The size as written decides when to stop, so every form has the same groups.
    std::size_t written = text.size();
    groups = 0;
    while (written < bytes) {
        const int g = groups++;
        const std::string n = std::to_string(g);
        const std::string id = g == form.editedGroup ? form.editedId : n;
        std::string piece;
        piece += "  <!-- service " + n + " -->\n";
        piece += "  <group name=\"service-" + n + "\" id=\"" + id + "\" enabled=\"true\">\n";
        piece += "    <host>node-" + n + ".example.net</host>\n";
        // groups is already incremented here: group 0 gets port 8001 and group 999 gets 8000.
        piece += "    <port>" + std::to_string(8000 + groups % 1000) + "</port>\n";
        piece += "    <path value=\"/var/lib/service/" + n + "\"" + pathEnd + "\n";
        piece += "    <timeout unit=\"s\">30</timeout>\n";
        piece += "  </group>\n";
        // Takes off what the form added: an expanded path end is 8 bytes instead of 2, and the id
        // "edited-5" in place of "5" adds 7. A shorter id also works, since the unsigned
        // arithmetic wraps back.
        written += piece.size() - (id.size() - n.size()) - (pathEnd.size() - 2);
        text += piece;
    }
    return text + "</config>\n";
}

std::string emptyTagDocument(std::size_t bytes, bool expanded) {
    std::string text = "<?xml version=\"1.0\"?>\n<!-- empty tags -->\n<config>\n";
    const std::string itemEnd = emptyEnd("item", expanded);
    const std::string flag = expanded ? "<flag></flag>" : "<flag/>";
    std::size_t written = text.size();
    for (int i = 0; written < bytes; ++i) {
        const std::string piece = "  <item name=\"i" + std::to_string(i) + "\" on=\"1\"" + itemEnd + flag + "\n";
        written += piece.size() - (itemEnd.size() - 2) - (flag.size() - 7);
        text += piece;
    }
    return text + "</config>\n";
}

}  // namespace bench
