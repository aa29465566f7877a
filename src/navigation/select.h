// Group selection by level and value reading; the exports forward here and the
// editing calls use these directly.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/state.h"

namespace zqb {

uint8_t getFrstGroup(const char *name, int32_t level);
uint8_t getNextGroup(const char *name, int32_t level);
// The next-sibling search without the argument checks of getNextGroup.
uint8_t findNextGroup(const char *name, int32_t level);
uint8_t getLastGroup(const char *name, int32_t level);
// Drops the deepest selection below the root; the level number of the now
// current group, 0 when nothing was dropped.
int32_t deProfundis();
// Reads a value of the current element into a 256-byte buffer; sets valueStart/valueEnd.
uint8_t getAttribute(const char *name, char *buffer);
// Decodes the five predefined entities in place; the new length.
int32_t decodeEntities(char *text);

// True when '<' and name stand at pos, followed by '>' or a byte of 0x20 or
// less (unsigned, so a masked byte does not qualify). The end of the text
// reads as a NUL.
bool startTagAt(int32_t pos, std::string_view name);
// Offset of the first start tag of name at or after from and below limit, or -1.
int32_t findStartTag(std::string_view name, int32_t from, int32_t limit);
// Offset of the first "</name>" at or after from and below limit, or -1:
// nesting is not counted, the first end tag of that name closes the element.
int32_t findEndTag(std::string_view name, int32_t from, int32_t limit);
// Offset of the '>' that ends the entry's start tag: the first plain '>' from
// its nameEnd on, below its closeStart; closeStart when there is none (never
// less than nameEnd).
int32_t startTagEnd(const LevelEntry &entry);

// Selects the start tag of name at matchPos inside entry level: finds its end
// tag (the first "</name>" from matchPos below the parent's closeStart), fills
// entry level+1, clears the deeper entries, sets the parent's childOrdinal to
// ordinal and depth to level+1. Returns 0 and changes nothing when there is no
// end tag; reports nothing either way.
// Preconditions: level 0 to 30, entry level present and inside the text,
// matchPos a start tag of name in the parent's window. ordinal must be the
// match's true ordinal among the start tags of name from the parent's nameEnd:
// the next search continues from it. Pass 0 when it is not known and the
// caller overwrites the parent's childOrdinal itself; nothing is remembered then.
uint8_t selectGroupAt(std::string_view name, int32_t level, int32_t matchPos, int32_t ordinal);

// The same with the end tag known to stand at close; resumeAt is where the
// next search at this level goes on: the first start tag of name behind
// matchPos, or a position that no start tag of name lies in front of after it.
void selectGroupSpan(std::string_view name, int32_t level, int32_t matchPos, int32_t close, int32_t ordinal,
                     int32_t resumeAt);

// "Can't find %s %s" with what ("GROUP", "any groups", "any more groups") and name; returns 0.
uint8_t reportGroupNotFound(const char *what, const char *name);

}  // namespace zqb
