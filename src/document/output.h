// The two ways the document leaves the library, as the host sees its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include "frame/state.h"
#include "frame/text_block.h"

namespace zqb {

// The text behind the prologue as a counted string in streamText, or null
// (with the no-document message).
const char *getStream(Document &d);

// Why a save failed: the target could not be opened (or else not written),
// and the system's error number.
struct SaveFailure {
    bool opening = false;
    int error = 0;
};

// Writes the whole text to target safely; the document counts as unchanged
// afterwards. False with the reason in failure.
bool saveDocument(Document &d, const std::string &target, SaveFailure &failure);

// Writes the whole text to name, to the last file read, or to "Empty.xml".
// The length of name has been checked.
uint8_t writeFile(Document &d, const char *name);

// Appends text to out with each LF written as CR LF (a lone CR stays).
void appendFileLineEnds(const char *text, std::size_t length, TextBlock &out);

}  // namespace zqb
