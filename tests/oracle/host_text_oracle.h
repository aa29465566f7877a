// The text as the host gets it back, worked out plainly from what a document
// holds: its stored bytes, the offsets of those that came in with bit 7 set,
// and the record of its kept empty tags (a tag's '<' and '>', two by two).
// Every byte loses the bit 7 the engine set; then each kept tag whose end
// tag still stands right behind its '>' with the start tag's name (the bytes
// behind the '<' up to the first of 0x20 or less, 1 to 255 of them, compared
// as stored) is written back as "/>", unless its '>' lies inside the end
// tag of the one written back in front of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

// The length of "></name>" at pos for the name behind start, or 0 where it
// does not stand there.
inline std::size_t standingTail(const std::string &t, int32_t start, int32_t pos) {
    const std::size_t p = static_cast<std::size_t>(pos);
    if (start >= pos || p + 3 > t.size() || t.compare(p, 3, "></") != 0) return 0;
    std::size_t end = static_cast<std::size_t>(start);
    while (end < p && static_cast<unsigned char>(t[end]) > 0x20) ++end;
    const std::size_t size = end - static_cast<std::size_t>(start);
    if (size == 0 || size > 255 || p + 3 + size >= t.size() || t[p + 3 + size] != '>') return 0;
    if (t.compare(p + 3, size, t, static_cast<std::size_t>(start), size) != 0) return 0;
    return size + 4;
}

inline std::string hostText(const std::string &stored, const std::vector<int32_t> &high,
                            const std::vector<int32_t> &kept) {
    std::string plain = stored;
    for (char &c : plain) c = static_cast<char>(c & 0x7F);
    for (const int32_t h : high) plain[static_cast<std::size_t>(h)] = stored[static_cast<std::size_t>(h)];
    std::string out;
    std::size_t read = 0;
    for (std::size_t i = 0; i + 1 < kept.size(); i += 2) {
        const std::size_t pos = static_cast<std::size_t>(kept[i + 1]);
        // A '>' inside the end tag written back in front of it has none.
        if (pos < read) continue;
        const std::size_t tail = standingTail(stored, kept[i] + 1, kept[i + 1]);
        if (tail == 0) continue;
        out.append(plain, read, pos - read);
        out += "/>";
        read = pos + tail;
    }
    out.append(plain, read, std::string::npos);
    return out;
}

}  // namespace oracle
