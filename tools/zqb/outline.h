// What a group holds as the text shows it, for `ls` and for the line
// numbers in messages. The library tells no offsets: the group a path
// selects is found by marking it in a copy of the document, and its markup
// is then read from the text by XML's rules (comments, processing
// instructions and CDATA sections hide what they hold; quotes count inside
// tags only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document.h"
#include "group_path.h"

namespace zqbtool {

// The offset of the '<' of the first group path selects (the root for
// null), in doc's text as it stands; npos when it cannot be told. Leaves
// doc's own selection as it was before.
std::size_t groupOffset(Document &doc, const GroupPath *path);

// The line (from 1) offset lies on: LF, CR LF and a lone CR each end one.
int lineAt(std::string_view text, std::size_t offset);

struct AttributeText {
    std::string name;
    std::string value;  // as written, entities not decoded
    char quote;         // '"', '\'' or 0 for a value without quotes
};

struct GroupOutline {
    std::string name;
    std::size_t offset = 0;  // of its '<'
    int line = 0;
    std::vector<AttributeText> attributes;
    // Its k in PATH/name[k] and how many children of its name its parent
    // has, both counted as the library selects: among the parent's children.
    int ordinal = 1;
    int sameName = 1;
    int childCount = 0;
    std::vector<GroupOutline> children;  // filled to the depth asked for
};

// The group whose start tag begins at text[offset], with its child groups
// and, with recursive, theirs. An unreadable start tag gives a group with an
// empty name.
GroupOutline readOutline(std::string_view text, std::size_t offset, bool recursive);

}  // namespace zqbtool
