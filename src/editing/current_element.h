// The element an edit works on, and the bytes an edit writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/state.h"

namespace zqb {

// True when the entry spans an element inside the text: its start tag before
// its end tag, both in order.
bool describesElement(Document &d, const LevelEntry &entry);

// Index of the current element when an edit may work on it. Otherwise reports
// why not (the group was deleted, or no element is soundly selected) and
// returns -1.
int editableLevel(Document &d);

// The bytes names and values may not hold: controls other than the tab, and
// bytes from 0x80 up (below 0x20 read as signed).
inline bool unwritableByte(char c) {
    const signed char b = static_cast<signed char>(c);
    return b < 0x20 && b != '\t';
}

// Checks a name byte by byte, the first offending byte deciding: one that
// refused() rejects gives "<kind> <name> chars not all printable", a '<' or
// '>' gives "<kind> <name> contains < or >". False with the message reported.
bool nameAccepted(Document &d, const char *name, const char *kind, bool (*refused)(char));

// Appends bytes with bit 7 set: text that the searches must pass over.
void appendMasked(std::string &out, std::string_view bytes);

}  // namespace zqb
