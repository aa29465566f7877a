// Any bytes as a file. The text a load stores (and its record of incoming
// non-ASCII bytes) equals the literal 500-byte window's, masked and expanded
// by the literal passes; the root is the literal root search's (and, on the
// same text, the literal nesting count's by XML's rules); a save writes
// that text as the host sees it (with the file's CR LF line ends when it had
// them), and ZQB_getStream returns it from behind the first comment.
#include <cstddef>
#include <cstdint>
#include <string>

#include "flat/flat_state.h"
#include "document/file_text.h"
#include "document/root.h"
#include "frame/state.h"
#include "fuzz_support.h"
#include "oracle/mask_oracle.h"
#include "oracle/root_oracle.h"
#include "oracle/window_reader.h"
#include "zqbdll.h"

using namespace zqbfuzz;

namespace {

// The name of the text's first start tag, so most inputs get past the root
// search; "cfg" when there is none.
std::string rootNameOf(const std::string &text) {
    const std::size_t open = text.find('<');
    if (open == std::string::npos) return "cfg";
    std::size_t end = open + 1;
    while (end < text.size() && end - open <= 64) {
        const unsigned char c = static_cast<unsigned char>(text[end]);
        if (c <= 0x20 || c >= 0x80 || c == '>' || c == '<' || c == '/') break;
        ++end;
    }
    return end > open + 1 ? text.substr(open + 1, end - open - 1) : "cfg";
}

// The bytes a save writes: the host text, every LF as CR LF when the file's
// first line end was a CR LF pair.
std::string fileBytes(const std::string &raw, const std::string &host) {
    const std::size_t end = raw.find_first_of("\r\n");
    if (end == std::string::npos || raw.compare(end, 2, "\r\n") != 0) return host;
    std::string out;
    for (char c : host) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    zqb::resetFlatState();
    const std::string raw(reinterpret_cast<const char *>(data), size);

    const std::string window = oracle::windowText(raw);
    zqb::TextBlock stored(raw);
    zqb::fileBytesToText(stored);
    requireEqual(std::string(stored.view()), window, "stored text");

    oracle::MaskModel model;
    model.text = window;
    for (char c : window) model.high.push_back(static_cast<unsigned char>(c) >= 0x80);
    // No load may grow a text by more than a fixed factor: the expansion
    // copies at most 255 name bytes for each "/>" of the file.
    const std::size_t bound = 260 * (window.size() + 2);
    require(oracle::maskText(model, bound), "the expansion grows the text beyond a linear bound");

    const std::string path = scratchPath("load.xml");
    writeBytes(path, raw);
    const std::string root = rootNameOf(window);
    const zqb_flag loaded = ZQB_readFile(path.c_str(), root.c_str());

    const zqb::Document &s = zqb::flatDocument();
    requireEqual(maskedText(), model.text, "masked text");
    std::vector<int32_t> high;
    for (std::size_t i = 0; i < model.high.size(); ++i)
        if (model.high[i]) high.push_back(static_cast<int32_t>(i));
    requireEqual(s.highBytes.offsets(), high, "record of incoming non-ASCII bytes");

    const oracle::RootEntries entries = oracle::findRoot(model.text, root);
    require(s.levelTable[0] == entries.span && s.levelTable[1] == entries.root, "root entries");
    requireEqual(loaded, entries.root.nameEnd != 0 && entries.root.closeStart != 0, "load result");
    requireEqual(s.depth, 1, "depth");
    // The same text searched by XML's rules: the root ends at its matching
    // end tag.
    {
        zqb::Document xml;
        xml.mode.xmlRules = true;
        xml.docText.assign(zqb::TextBlock(model.text));
        zqb::findRoot(xml, root.c_str());
        const oracle::RootEntries matched = oracle::findRootByXmlRules(model.text, root);
        require(xml.levelTable[0] == matched.span && xml.levelTable[1] == matched.root, "root entries by XML's rules");
    }

    std::string host = model.text;
    for (std::size_t i = 0; i < host.size(); ++i)
        if (!model.high[i]) host[i] = static_cast<char>(host[i] & 0x7F);
    requireEqual(hostText(), host, "host text");

    bool document = false;
    for (std::size_t i = 0; i < 4 && i < model.text.size(); ++i) document = document || model.text[i] != '\0';
    const std::string saved = scratchPath("saved.xml");
    requireEqual(ZQB_writeFile(saved.c_str()), document, "save result");
    if (document) requireEqual(readBytes(saved), fileBytes(raw, host), "saved file");
    const char *streamed = ZQB_getStream();
    require((streamed != nullptr) == document, "ZQB_getStream gives a text exactly when there is a document");
    if (document) {
        const std::size_t start = streamStart(host);
        requireEqual(countOf(streamed), static_cast<int64_t>(host.size() - start), "stream count");
        requireEqual(std::string(streamed, host.size() - start), host.substr(start), "stream text");
        require(streamed[host.size() - start] == '\0', "stream NUL");
    }
    return 0;
}
