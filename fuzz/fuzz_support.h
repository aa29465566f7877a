// Shared pieces of the fuzz targets: a scratch folder for the files a target
// loads and saves, the library's text as the host sees it, and the checks,
// which end the run (a libFuzzer finding) with a message saying what differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zqbfuzz {

// A file name inside this process's scratch folder.
std::string scratchPath(const std::string &name);
void writeBytes(const std::string &path, const std::string &bytes);
std::string readBytes(const std::string &path);

// The 32-bit little-endian count in front of a counted string.
uint32_t countOf(const char *counted);

// docText with bit 7 cleared except on the bytes that came in with it.
std::string hostText();
// docText as it is, masking included.
std::string maskedText();

// Where ZQB_getStream starts in the host text: behind the first "-->", else
// behind the first "?>", one line feed further when one follows; at 0 with
// neither.
std::size_t streamStart(const std::string &host);

// Ends the run when the condition does not hold.
void require(bool condition, const char *what);
// Ends the run when the two differ, showing where.
void requireEqual(const std::string &actual, const std::string &expected, const char *what);
void requireEqual(const std::vector<int32_t> &actual, const std::vector<int32_t> &expected, const char *what);
void requireEqual(int64_t actual, int64_t expected, const char *what);

// Offsets of the bytes of text with bit 7 set.
std::vector<int32_t> highOffsets(const std::string &text);

}  // namespace zqbfuzz
