// The edits of `zqb edit`: one editing command a line, without FILE, its
// words quoted as a POSIX shell quotes them ('...', "...", \), '#' starting
// a comment where a word could start. One thing differs: from an unquoted
// '[' to the next ']' every byte is kept as it is, so a PATH's predicates
// need no second quoting: rm config/user[@name='bob'].
#pragma once

#include <string>
#include <vector>

namespace zqbtool {

struct ScriptLine {
    std::vector<std::string> words;
    int line;  // where it begins, from 1
};

// The non-empty lines of text. Throws UsageError naming source and the line
// for a quote that is not closed.
std::vector<ScriptLine> splitScript(const std::string &text, const std::string &source);

}  // namespace zqbtool
