/*
 * Splits a script into lines of words in one pass over its bytes. Characters gather in word,
 * finished words in current and finished lines in lines. The flag inWord, not the length of word,
 * tells whether a word is open, so '' yields an empty word. Line ends inside quotes or behind a
 * backslash are counted too, which keeps the reported numbers those of the source.
 */
#include "edit_script.h"

#include "failure.h"

namespace zqbtool {

std::vector<ScriptLine> splitScript(const std::string &text, const std::string &source) {
    std::vector<ScriptLine> lines;
    ScriptLine current{{}, 1};
    std::string word;
    bool inWord = false;
    int line = 1;
    auto endWord = [&] {
        if (inWord) current.words.push_back(word);
        word.clear();
        inWord = false;
    };
    auto endLine = [&] {
        endWord();
        if (!current.words.empty()) lines.push_back(current);
        // At a line end, line has been raised before this call, so the new entry starts with the
        // number of its own line.
        current = ScriptLine{{}, line};
    };
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            endLine();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            endWord();
        } else if (c == '#' && !inWord) {
            while (i + 1 < n && text[i + 1] != '\n') ++i;
        } else if (c == '\\') {
            if (i + 1 < n && text[i + 1] == '\n') {
                ++i, ++line;  // a line goes on behind a backslash at its end
            } else if (i + 1 < n) {
                word += text[++i];
                inWord = true;
            }
        } else if (c == '\'' || c == '"') {
            const int opened = line;
            inWord = true;
            for (++i;; ++i) {
                // Names the line of the opening quote, since the search has run to the end of the
                // text by now.
                if (i >= n) throw UsageError(source + " line " + std::to_string(opened) + ": a " + c + " is not closed");
                const char q = text[i];
                if (q == c) break;
                if (q == '\n') ++line;
                // Inside "...", a backslash keeps its meaning before " \ $ ` and a line end.
                if (c == '"' && q == '\\' && i + 1 < n && std::string("\"\\$`\n").find(text[i + 1]) != std::string::npos) {
                    if (text[++i] == '\n') {
                        ++line;
                        continue;
                    }
                    word += text[i];
                    continue;
                }
                word += q;
            }
        } else if (c == '[') {
            // A PATH's predicate: its quotes and blanks are its own, up to ']'.
            const std::size_t close = text.find_first_of("]\n", i);
            const std::size_t end = close == std::string::npos || text[close] == '\n' ? close : close + 1;
            word.append(text, i, (end == std::string::npos ? n : end) - i);
            inWord = true;
            // The loop's ++i follows. In a[1]/b the bracket closes at index 3, so i becomes 3 and
            // reading goes on at the slash. Without a ']' on the line, the newline itself is read
            // next and still ends the line.
            i = (end == std::string::npos ? n : end) - 1;
        } else {
            word += c;
            inWord = true;
        }
    }
    endLine();
    return lines;
}

}  // namespace zqbtool
