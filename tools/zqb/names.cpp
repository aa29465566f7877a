/*
 * Checks a name byte by byte and words the first problem found. A digit, '.' or '-' at the front
 * gets a message of its own, as it is legal further on.
 */
#include "names.h"

namespace zqbtool {
namespace {

bool startByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool laterByte(unsigned char c) { return startByte(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// Bytes from 0x80 up never arrive here, since startByte takes them, so the character quoted at the
// end is printable ASCII.
std::string shownByte(unsigned char c) {
    if (c == ' ') return "a blank";
    if (c == '\t') return "a tab";
    if (c == '\n' || c == '\r') return "a line end";
    if (c < 0x20 || c == 0x7f) return "a control byte";
    return std::string("'") + static_cast<char>(c) + "'";
}

}  // namespace

std::string nameProblem(const std::string &name) {
    if (name.empty()) return "an empty name";
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!startByte(first)) {
        if (laterByte(first)) return "a name cannot begin with " + shownByte(first);
        return "a name cannot hold " + shownByte(first);
    }
    for (const char c : name)
        if (!laterByte(static_cast<unsigned char>(c))) return "a name cannot hold " + shownByte(static_cast<unsigned char>(c));
    return std::string();
}

}  // namespace zqbtool
