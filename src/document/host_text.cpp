#include "document/host_text.h"

#include <string_view>

#include "frame/text_scan.h"

namespace zqb {
namespace {

constexpr int32_t kMaxTagName = 255;

// The tail's length when the end tag at pos still holds the name that
// starts at start, read through t (a raw pointer into one side of the gap,
// or a reader across it); 0 otherwise.
template <class Bytes>
int32_t checkedTail(const Bytes &t, int32_t start, int32_t pos) {
    if (t[pos] != '>' || t[pos + 1] != '<' || t[pos + 2] != '/') return 0;
    int32_t end = start;
    while (end < pos && end - start <= kMaxTagName && t[end] > 0x20) ++end;
    const int32_t size = end - start;
    if (size == 0 || size > kMaxTagName || t[pos + 3 + size] != '>') return 0;
    // Names are short: a loop in line costs less than a call.
    for (int32_t k = 0; k < size; ++k)
        if (t[pos + 3 + k] != t[start + k]) return 0;
    return size + 4;
}

}  // namespace

int32_t expandedTailAt(const Document &d, int32_t open, int32_t pos) {
    // The name as the rewrite took it: from behind the '<' in front to the
    // first byte of 0x20 or less; masked bytes count as name bytes. The end
    // tag must still hold that very name.
    const int32_t start = open + 1;
    if (start >= pos) return 0;
    // The name (and, for a tag an edit may have touched, the end tag) on one
    // side of the gap, as after a load or away from the last edit: read in
    // place, by the text's offsets.
    const std::string_view before = d.docText.beforeGap();
    const bool intact = d.editedFrom < 0 || pos + kMaxTagName + 4 <= d.editedFrom || open >= d.editedTo;
    const std::size_t reach = intact ? static_cast<std::size_t>(pos) : static_cast<std::size_t>(pos) + kMaxTagName + 4;
    const unsigned char *raw = nullptr;
    std::size_t readable = 0;
    if (reach <= before.size()) {
        raw = reinterpret_cast<const unsigned char *>(before.data());
        readable = before.size();
    } else if (static_cast<std::size_t>(start) >= before.size() && reach <= d.docText.size()) {
        raw = reinterpret_cast<const unsigned char *>(d.docText.afterGap().data()) - before.size();
        readable = d.docText.size();
    }
    // As the rewrite left it: only the name's length is needed.
    if (raw && intact) return untouchedTailAt(raw, readable, open, pos);
    if (raw) return checkedTail(raw, start, pos);
    return checkedTail(TextReader(d), start, pos);
}

}  // namespace zqb
