// Editing routines shared between the editing exports and new documents.
// Each edit is one splice of the text followed by its own level-table shift;
// what it writes into values and comments it masks as it writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/state.h"

namespace zqb {

// kind is "Grp" or "Att". For a group inserted, *groupStart (when given)
// receives the offset of its '<', and groupContent (encoded ASCII, written
// masked) goes between its tags.
uint8_t insertItem(Document &d, const char *name, const char *kind, int32_t *groupStart = nullptr,
                   std::string_view groupContent = {});

// The group insertion of insertItem once its checks have passed: name (n
// bytes, all ASCII when the caller knows it) is a name the document's rules
// accept, level the current element's and depth.
void insertCheckedGroup(Document &d, const char *name, std::size_t n, bool asciiName, int level, int32_t *groupStart,
                        std::string_view content);

// The longest encoded value the flat calls write.
constexpr std::size_t kMaxFlatValue = kTextBufferSize - 1;

// How a value is written: the flat calls' five entities; by XML's rules
// also the references that keep a CR in text, and a tab, LF or CR in an
// attribute, as they were given.
enum class ValueSpelling { flat, text, attribute };

// Writes value entity-encoded into out; false (out holding part of it) when
// it would exceed most bytes.
bool encodeEntities(std::string_view value, std::size_t most, std::string &out,
                    ValueSpelling spelling = ValueSpelling::flat);

// Writes value over the value called name of the current element, encoded
// in at most most bytes.
uint8_t putItemValue(Document &d, const char *name, std::string_view value, const char *kind, std::size_t most);

// True when the encoded value may be written: no control byte but the tab,
// no byte from 0x80 up.
bool valueWritable(std::string_view encoded);

// True when value is its own encoding in a text (by either rules) and may be
// written: printable ASCII or tabs, none of the five bytes that take an
// entity. Such a value is also XML text.
bool plainTextValue(std::string_view value);

// Appends a group with its value (encoded in at most most bytes) and selects
// it; with stepBack the element that was current before is current again
// afterwards.
uint8_t newGroupPutValue(Document &d, const char *name, std::string_view value, bool stepBack, std::size_t most);

// A group of a plain name with a plain text value (plainTextValue) into a
// sound current element: every check of the insertion and of the write
// passes. parent is the current element's level, nameLength the name's.
struct PlainGroupValue {
    int parent = 0;
    std::size_t nameLength = 0;
};
bool plainGroupValue(Document &d, const char *name, std::string_view value, std::size_t most, PlainGroupValue &plain);

// newGroupPutValue for what plainGroupValue found, the document unchanged
// since: one splice, after which nothing fails.
uint8_t insertPlainGroupValue(Document &d, const char *name, std::string_view value, bool stepBack,
                              const PlainGroupValue &plain);

uint8_t newComment(Document &d, std::string_view text);

uint8_t delGroup(Document &d, const char *name);
uint8_t delAttribute(Document &d, const char *name);
uint8_t delComment(Document &d, const char *name);

}  // namespace zqb
