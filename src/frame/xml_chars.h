// XML's own character rules, for the documents that follow them: which code
// points a text may hold and which may make up a name, read from UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zqb {

// The code point of the UTF-8 sequence at text[at] and its length in
// *length; -1 (length 1) for a byte that begins no well-formed sequence
// (overlong forms and surrogates included).
int32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t *length);

// Appends code point c (at most 0x10FFFF, no surrogate) as UTF-8.
void appendUtf8(std::string &out, uint32_t c);

// XML's Char production: tab, LF, CR and the code points from 0x20 up but
// the surrogates, 0xFFFE and 0xFFFF.
bool xmlChar(int32_t c);

// The offset of the first byte of text that is not part of an XML character
// in well-formed UTF-8, or npos when there is none.
std::size_t firstNonXmlChar(std::string_view text);

// XML's Name production: a name start character, then name characters.
bool xmlName(std::string_view name);

}  // namespace zqb
