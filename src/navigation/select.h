// Group selection by level and value reading; the exports forward here and the
// editing calls use these directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/state.h"
#include "frame/text_scan.h"
#include "zqb.h"

namespace zqb {

uint8_t getFrstGroup(Document &d, std::string_view name, int32_t level);
uint8_t getNextGroup(Document &d, std::string_view name, int32_t level);
// The next-sibling search without the argument checks of getNextGroup.
uint8_t findNextGroup(Document &d, std::string_view name, int32_t level);
uint8_t getLastGroup(Document &d, std::string_view name, int32_t level);
// Drops the deepest selection below the root; the level number of the now
// current group, 0 when nothing was dropped.
int32_t deProfundis(Document &d);
// Where a value of the current element lies: an attribute value inside its
// start tag, or the text of a child element.
struct Span {
    int32_t start = 0;
    int32_t end = 0;
};
struct ValueSpan {
    Span span;
    bool inStartTag = false;
};

// The value of attribute name in the entry's start tag (its bytes up to the
// first plain '>' from its nameEnd on, below its closeStart): the name behind
// a byte that reads as blank (a masked one too) and followed by one or by
// '=', its value behind the next '=', quoted or up to a blank or '>'. False
// when the tag holds no value of that name.
bool attributeValue(const Document &d, std::string_view name, const LevelEntry &entry, Span &value);

// Finds the value called name of the current element: the attribute of its
// start tag, else the text of the first child element of that name. False
// with the reason reported.
bool findValue(Document &d, std::string_view name, ValueSpan &value);
// The value found, as the host reads it: unmasked, entities decoded (by
// XML's rules line ends and attribute blanks normalized first, then the
// character references decoded too) (a text
// that is one CDATA section gives its content), at most `most` raw bytes.
void readValue(const Document &d, const ValueSpan &value, std::size_t most, std::string &out);
// findValue and readValue of the whole value into out, and its span in
// valueStart/valueEnd: the new interface's get. False with the reason
// reported, the span as it was.
bool getValue(Document &d, std::string_view name, std::string &out);
// The name of the index-th attribute of the entry's start tag, in the order
// written; false when it has fewer.
bool attributeNameAt(const Document &d, const LevelEntry &entry, std::size_t index, Span &name);
// The name of the entry's start tag, as written.
std::string tagName(const Document &d, const LevelEntry &entry);
// The attribute name of the entry's start tag as readValue reads it; false
// when the tag has none.
bool readAttribute(const Document &d, const LevelEntry &entry, std::string_view name, std::string &out);
// The entry's own text as readValue reads a child's text (the text behind
// the last markup in front of its end tag); false when it has no end tag.
bool readOwnText(Document &d, const LevelEntry &entry, std::string &out);
// Reads a value of the current element into a 256-byte buffer, cut to 255
// bytes; sets valueStart/valueEnd.
uint8_t getAttribute(Document &d, std::string_view name, char *buffer);
// Decodes the five predefined entities of text[0, length) in place; the new length.
std::size_t decodeEntities(char *text, std::size_t length);
// The same with XML's character references too ("&#233;", "&#xE9;", given
// as UTF-8); a reference to no XML character, and any other entity, stays
// as written.
std::size_t decodeReferences(char *text, std::size_t length);

// True when '<' and name stand at pos, followed by '>' or a byte of 0x20 or
// less (unsigned, so a masked byte does not qualify). The end of the text
// reads as a NUL. In line: mostly the tag lies in front of the gap and its
// bytes are read in place.
bool startTagAcrossGap(const Document &d, int32_t pos, std::string_view name);
// The same test on bytes read in place: at holds the name's length + 2 bytes.
inline bool startTagBytes(const char *at, std::string_view name) {
    const unsigned char after = static_cast<unsigned char>(at[name.size() + 1]);
    return at[0] == '<' && sameBytes(at + 1, name) && (after == '>' || after <= 0x20);
}
inline bool startTagAt(const Document &d, int32_t pos, std::string_view name) {
    const std::string_view before = d.docText.beforeGap();
    if (pos < 0 || int64_t(pos) + int64_t(name.size()) + 2 > int64_t(before.size()))
        return startTagAcrossGap(d, pos, name);
    return startTagBytes(before.data() + pos, name);
}
// The '<' at at begins an element's start tag: not a comment, declaration,
// processing instruction or end tag, and not a '<' without a name.
bool elementStartAt(const Document &d, int32_t at);
// Where the matches of a selection at level start: the parent's nameEnd, or
// by XML's rules its content (its children are the matches).
int32_t firstMatchFrom(const Document &d, int32_t level);
// The next match of name inside the group at level at or after from (a
// position between matches): any start tag of name, or by XML's rules a
// child's; -1 when none.
int32_t nextMatch(const Document &d, std::string_view name, int32_t level, int32_t from);
// Where the search for the match after the one at match goes on.
int32_t afterMatch(const Document &d, int32_t level, int32_t match);
// Offset of the first start tag of name at or after from and below limit, or -1.
int32_t findStartTag(const Document &d, std::string_view name, int32_t from, int32_t limit);
// Offset of the first "</name>" at or after from and below limit, or -1:
// nesting is not counted, the first end tag of that name closes the element.
int32_t findEndTag(const Document &d, std::string_view name, int32_t from, int32_t limit);
// The length of the end tag "</name>" at pos (by XML's rules blanks may
// stand in front of its '>'), or 0 when none stands there.
int32_t endTagLength(const Document &d, int32_t pos, std::string_view name);
// The end tag that closes the element whose start tag is at open: by XML's
// rules the one that matches it, same-name elements inside counted;
// otherwise findEndTag's. -1 when there is none below limit.
int32_t findMatchingEndTag(Document &d, std::string_view name, int32_t open, int32_t limit);
// Offset of the '>' that ends the entry's start tag: the first plain '>' from
// its nameEnd on, below its closeStart; closeStart when there is none (never
// less than nameEnd).
int32_t startTagEnd(const Document &d, const LevelEntry &entry);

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
uint8_t selectGroupAt(Document &d, std::string_view name, int32_t level, int32_t matchPos, int32_t ordinal);

// The same with the end tag known to stand at [close, closeEnd); resumeAt is
// where the next search at this level goes on: the first start tag of name
// behind matchPos, or a position that no start tag of name lies in front of
// after it.
void selectGroupSpan(Document &d, std::string_view name, int32_t level, int32_t matchPos, int32_t close,
                     int32_t closeEnd, int32_t ordinal, int32_t resumeAt);

// "Can't find %s %s" with what ("GROUP", "any groups", "any more groups")
// and name, cut to the message buffer; returns 0.
uint8_t reportCutGroupNotFound(Document &d, std::string_view what, std::string_view name);

// The same, in line: some calls leave this message on every success, and
// mostly it fits, so its pieces are copied whole (what, a literal, by a copy
// of known length).
inline uint8_t reportGroupNotFound(Document &d, std::string_view what, std::string_view name) {
    constexpr std::string_view kFront = "Can't find ";
    const std::size_t nameAt = kFront.size() + what.size() + 1;
    if (nameAt + name.size() >= static_cast<std::size_t>(kTextBufferSize)) return reportCutGroupNotFound(d, what, name);
    char *text = d.errorText.text();
    std::memcpy(text, kFront.data(), kFront.size());
    std::memcpy(text + kFront.size(), what.data(), what.size());
    text[nameAt - 1] = ' ';
    if (!name.empty()) std::memcpy(text + nameAt, name.data(), name.size());
    text[nameAt + name.size()] = '\0';
    d.errorCode = ZQB_ERR_NOT_FOUND;
    return 0;
}

}  // namespace zqb
