// How values are written for scripts: escaped fields, JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace zqbtool {

// A field of a tab-separated line: '\' as \\, tab as \t, LF as \n, CR as \r.
std::string escapedField(std::string_view value);

// A JSON string. UTF-8 is kept as it is; every byte that is not part of
// valid UTF-8 becomes \u00XX of its value, so such output cannot tell that
// byte from the character U+00XX.
std::string jsonString(std::string_view value);

}  // namespace zqbtool
