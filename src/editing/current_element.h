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
bool describesElement(const LevelEntry &entry);

// Index of the current element when an edit may work on it. Otherwise reports
// why not (the group was deleted, or no element is soundly selected) and
// returns -1.
int editableLevel();

// Offset of the '>' that ends the entry's start tag: the first plain '>' from
// its nameEnd on, below its closeStart; closeStart when there is none.
int32_t startTagEnd(const LevelEntry &entry);

// The bytes names and values may not hold: controls other than the tab, and
// bytes from 0x80 up (below 0x20 read as signed).
inline bool unwritableByte(char c) {
    const signed char b = static_cast<signed char>(c);
    return b < 0x20 && b != '\t';
}

// Appends bytes with bit 7 set: text that the searches must pass over.
void appendMasked(std::string &out, std::string_view bytes);

}  // namespace zqb
