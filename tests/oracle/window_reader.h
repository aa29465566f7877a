// Direct transcription of the file reader that the loader reproduces: a
// text-mode stream (CR LF arrives as LF) read twice through a 500-byte window,
// one piece per line, first to count and then to copy.
#pragma once

#include <cstring>
#include <string>

namespace oracle {

struct TextModeFile {
    std::string bytes;  // as text mode delivers them
    std::size_t pos = 0;

    explicit TextModeFile(const std::string &raw) {
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) bytes.push_back(raw[i]);
    }
    std::size_t read(char *to, std::size_t count) {
        const std::size_t got = std::min(count, bytes.size() - pos);
        std::memcpy(to, bytes.data() + pos, got);
        pos += got;
        return got;
    }
};

constexpr int kFill = 3;

inline bool isText(unsigned char c) { return (c >= 0x21 && c <= 0x7F) || c >= 0x80; }

inline int readChunk(char *window, int &length, int chunkSize, TextModeFile &file) {
    int i = -1;
    for (int p = 0; p < length; ++p)
        if (window[p] == '\r' || window[p] == '\n') {
            i = p;
            break;
        }
    if (i >= 0) {
        const int r = length - i - 1;
        // strncpy(window, window + i + 1, r)
        int p = 0;
        for (; p < r && window[i + 1 + p] != '\0'; ++p) window[p] = window[i + 1 + p];
        for (; p < r; ++p) window[p] = '\0';
        for (p = r; p < length; ++p) window[p] = kFill;
        const std::size_t got = file.read(window + r, static_cast<std::size_t>(i + 1));
        if (got == static_cast<std::size_t>(i + 1)) return 1;
        int count = 0;
        while (window[r + count] != kFill) ++count;
        length = r + count;
        int fill = 0;
        while (window[fill] != kFill) ++fill;
        for (p = 0; p < fill; ++p)
            if (isText(static_cast<unsigned char>(window[p]))) return 1;
        return 0;
    }
    length = chunkSize;
    std::memset(window, kFill, static_cast<std::size_t>(chunkSize));
    const std::size_t got = file.read(window, static_cast<std::size_t>(chunkSize));
    if (got == static_cast<std::size_t>(chunkSize)) return 1;
    length = 0;
    while (length < chunkSize && window[length] != kFill) ++length;
    return length > 0 ? 1 : 0;
}

inline int pieceLength(const char *window, int length) {
    for (int p = 0; p < length; ++p)
        if (window[p] == '\r' || window[p] == '\n') return p + 1;
    return length;
}

// The text the two passes store from a file's raw bytes.
inline std::string windowText(const std::string &raw) {
    std::size_t count = 0;
    {
        TextModeFile file(raw);
        char window[501];
        int length = 0;
        while (readChunk(window, length, 500, file)) count += static_cast<std::size_t>(pieceLength(window, length));
    }
    std::string text;
    TextModeFile file(raw);
    char window[501];
    int length = 0;
    while (readChunk(window, length, 500, file))
        text.append(window, static_cast<std::size_t>(pieceLength(window, length)));
    return text.size() == count ? text : std::string("<passes differ>");
}

}  // namespace oracle
