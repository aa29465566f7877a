// Editing routines shared between the editing exports and new documents.
// Each edit is one splice of the text followed by its own level-table shift;
// what it writes into values and comments it masks as it writes it.
#pragma once

#include <cstdint>
#include <string_view>

namespace zqb {

// kind is "Grp" or "Att". For a group inserted, *groupStart (when given)
// receives the offset of its '<', and groupContent (bytes as they are to
// stand in the text) goes between its tags.
uint8_t insertItem(const char *name, const char *kind, int32_t *groupStart = nullptr,
                   std::string_view groupContent = {});

// Writes value entity-encoded into buffer (256 bytes, NUL-terminated) and
// returns its length, or -1 (the buffer then holds part of it) when it would exceed 255 bytes.
int32_t encodeEntities(const char *value, char *buffer);

uint8_t putItemValue(const char *name, const char *value, const char *kind);

// True when the encoded value (length bytes) may be written: no control byte
// but the tab, no byte from 0x80 up.
bool valueWritable(const char *encoded, int32_t length);

// Appends a group with its value and selects it; with stepBack the element
// that was current before is current again afterwards.
uint8_t newGroupPutValue(const char *name, const char *value, bool stepBack);

uint8_t newComment(const char *text);

uint8_t delGroup(const char *name);
uint8_t delAttribute(const char *name);
uint8_t delComment(const char *name);

}  // namespace zqb
