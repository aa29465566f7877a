// The two ways the document leaves the library, as the host sees its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zqb {

// The text behind the prologue as a counted string in streamText, or null
// (with the no-document message).
const char *getStream();

// Writes the whole text to name, to the last file read, or to "Empty.xml".
// The length of name has been checked.
uint8_t writeFile(const char *name);

// Appends text to out with each LF written as CR LF (a lone CR stays).
void appendFileLineEnds(const char *text, std::size_t length, std::string &out);

}  // namespace zqb
