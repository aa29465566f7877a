// What a document of the flat rules holds, worked out plainly from the text
// of a document that keeps every byte and had the same edits: the flat rules
// differ only in their empty tags (every one rewritten as a start and an end
// tag), their line ends (CR LF read as LF) and the blank tail a load drops.
// For texts with one kind of line end (only LF, or only CR LF), no NUL and
// no byte 3, and edits whose comment texts hold no "-->": the same passes
// then see the same comments and quoted texts in both.
#pragma once

#include <string>

#include "oracle/mask_oracle.h"
#include "oracle/window_reader.h"

namespace oracle {

// Every CR LF pair as one LF.
inline std::string crLfToLf(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// The bytes at the end of a file that a load by the flat rules drops (after
// CR LF became LF): what follows the text the 500-byte window stores. Empty
// when the stored text is no beginning of the file's (a NUL or byte 3 there).
inline std::string droppedTail(const std::string &file) {
    const std::string lf = crLfToLf(file);
    const std::string stored = windowText(file);
    if (stored.size() > lf.size() || lf.compare(0, stored.size(), stored) != 0) return std::string();
    return lf.substr(stored.size());
}

// The text with every empty tag rewritten by the loading passes' literal
// rule: comments and quoted texts masked first, so that a "/>" inside them
// stays; each other "/>" becomes "></" + name + ">", the name running from
// behind the nearest '<' to the first blank or control byte.
inline std::string withEmptyTagsExpanded(const std::string &text) {
    MaskModel m;
    m.text = text;
    for (char c : text) m.high.push_back(static_cast<unsigned char>(c) >= 0x80);
    maskComments(m);
    maskQuotedText(m);
    expandEmptyTags(m, 260 * (text.size() + 2));
    std::string out = m.text;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!m.high[i]) out[i] = static_cast<char>(out[i] & 0x7F);
    return out;
}

// The flat rules' text for the exact text of a document loaded from file,
// both after the same edits. False when the exact text no longer ends in
// the tail the flat load dropped (an edit reached into it).
inline bool flatText(const std::string &exact, const std::string &file, std::string &flat) {
    const std::string tail = droppedTail(file);
    std::string lf = crLfToLf(exact);
    if (lf.size() < tail.size() || lf.compare(lf.size() - tail.size(), tail.size(), tail) != 0) return false;
    lf.resize(lf.size() - tail.size());
    flat = withEmptyTagsExpanded(lf);
    return true;
}

}  // namespace oracle
