// New documents: the declaration, a header comment line with the version and
// the local date and time, and the root. Every check runs before the state
// clear, so a refused start leaves the loaded document as it was.
#include "editing/new_document.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "document/mask.h"
#include "document/root.h"
#include "editing/current_element.h"
#include "editing/edit.h"
#include "frame/document.h"
#include "frame/errors.h"
#include "frame/version.h"
#include "frame/xml_chars.h"
#include "platform/clock.h"

namespace zqb {
namespace {

// The declaration line and the longest header line (a year from 2100 on has
// three digits) that every new document holds besides its root.
constexpr int64_t kPrologueLength = 22 + 80;

// A root name holds no blank, control or non-ASCII byte.
bool unprintableInRoot(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b <= 0x20 || b >= 0x80;
}

bool rootNameAccepted(Document &d, const std::string &name) {
    if (d.mode.xmlRules && !xmlName(name)) {
        reportError(d, ZQB_ERR_ARGUMENT, "ROOT %s is not an XML name", name.c_str());
        return false;
    }
    if (!d.mode.xmlRules && !nameAccepted(d, name.c_str(), "ROOT", unprintableInRoot)) return false;
    if (name.size() > kMaxNameLength) {
        reportError(d, ZQB_ERR_TOO_LONG, "%s", kRootNameTooLong);
        return false;
    }
    return true;
}

bool startAccepted(Document &d, const std::string &rootName) {
    if (hasDocument(d)) {
        reportError(d, ZQB_ERR_STATE, "Execute, successfully, ZQB_writeFile first. PLEASE!");
        return false;
    }
    return rootNameAccepted(d, rootName);
}

void startNewDocument(Document &d, const std::string &rootName) {
    clearState(d);
    const std::string text = "<?xml version=\"1.0\"?>\n<" + rootName + "></" + rootName + ">";
    const std::vector<int32_t> high = highByteOffsets(text);
    spliceText(d, 0, 0, text, high.empty() ? nullptr : &high);
    findRoot(d, rootName.c_str());

    const LocalTime t = localClock();
    char header[128];
    std::snprintf(header, sizeof header, "Made by ZQBDLL version %s, on %02d/%02d/%02d, at %02d:%02d:%02d",
                  kVersionText, t.day, t.month, t.year - 2000, t.hour, t.minute, t.second);
    newComment(d, header);
}

// The first '>' from `from` on, passing over double-quoted text (the caller's
// text is not masked); npos when none.
std::size_t startTagClose(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') {
            i = text.find('"', i + 1);
            if (i == std::string_view::npos) break;
        } else if (text[i] == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

void insertCopied(Document &d, int32_t at, std::string_view bytes, int32_t openMin) {
    const std::vector<int32_t> high = highByteOffsets(bytes);
    spliceText(d, at, at, bytes, &high);
    shiftLevels(d, openMin, at, static_cast<int32_t>(bytes.size()));
}

}  // namespace

uint8_t newFile(Document &d, const char *rootName) {
    const std::string name(rootName);
    if (!startAccepted(d, name)) return 0;
    startNewDocument(d, name);
    return 1;
}

uint8_t newStream(Document &d, const char *text, int32_t length) {
    if (length < 0) return reportError(d, ZQB_ERR_ARGUMENT, "Stream length is too small [%d]", length);
    // A length that leaves no room for the prologue is refused before the text is read.
    if (length > kMaxTextLength - kPrologueLength) return reportError(d, ZQB_ERR_TOO_LONG, "%s", kDocumentTooLarge);
    // Never past the caller's NUL.
    const std::size_t available = std::strlen(text);
    const std::size_t n =
        length == 0 || static_cast<std::size_t>(length) > available ? available : static_cast<std::size_t>(length);
    if (n <= 7) return reportError(d, ZQB_ERR_ARGUMENT, "Stream length is too small [%d]", static_cast<int>(n));
    if (text[0] != '<') return reportError(d, ZQB_ERR_ARGUMENT, "Stream does not begin with a <");

    const std::string_view source(text, n);
    std::size_t nameEnd = 1;
    while (nameEnd < n && source[nameEnd] != '>' && source[nameEnd] != ' ') ++nameEnd;
    // The root's attributes go into the new start tag; "/>" makes the root
    // empty, also right behind the name (`<cfg/>`).
    bool emptyRoot = nameEnd < n && nameEnd > 1 && source[nameEnd] == '>' && source[nameEnd - 1] == '/';
    const std::string rootName(source.substr(1, nameEnd - 1 - (emptyRoot ? 1 : 0)));
    if (!startAccepted(d, rootName)) return 0;

    std::string_view attributes;
    std::size_t contentStart = nameEnd < n && source[nameEnd] == '>' ? nameEnd + 1 : nameEnd;
    if (nameEnd < n && source[nameEnd] == ' ') {
        const std::size_t close = startTagClose(source, nameEnd);
        if (close != std::string_view::npos) {
            emptyRoot = source[close - 1] == '/';
            attributes = source.substr(nameEnd, close - nameEnd - (emptyRoot ? 1 : 0));
            contentStart = close + 1;
        }
    }
    std::string_view content;
    if (!emptyRoot) {
        // The end tag must start below the length but may reach past it, as
        // far as the caller's NUL.
        const std::string endTag = "</" + rootName + ">";
        const std::string_view reach(text, std::min(available, n + endTag.size() - 1));
        const std::size_t contentEnd = std::min(reach.find(endTag, contentStart), n);
        content = source.substr(contentStart, contentEnd - contentStart);
    }

    // The start tag, its attributes, the content and the end tag.
    const int64_t rootLength = 2 * int64_t(rootName.size()) + 5 + int64_t(attributes.size()) + int64_t(content.size());
    if (kPrologueLength + rootLength > kMaxTextLength) return reportError(d, ZQB_ERR_TOO_LONG, "%s", kDocumentTooLarge);

    startNewDocument(d, rootName);
    const LevelEntry &root = d.levelTable[1];
    if (!attributes.empty()) insertCopied(d, root.nameEnd, attributes, root.nameEnd + 1);
    if (!content.empty()) insertCopied(d, root.closeStart, content, root.closeStart);
    maskText(d);
    return 1;
}

}  // namespace zqb
