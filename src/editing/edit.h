// Editing routines shared between the editing exports and new documents.
#pragma once

#include <cstdint>

namespace zqb {

// kind is "Grp" or "Att".
uint8_t insertItem(const char *name, const char *kind);
uint8_t putItemValue(const char *name, const char *value, const char *kind);
uint8_t newComment(const char *text);

}  // namespace zqb
