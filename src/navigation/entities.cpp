#include <cstring>

#include "navigation/select.h"

namespace zqb {

std::size_t decodeEntities(char *text, std::size_t length) {
    struct Entity {
        const char *text;
        std::size_t length;
        char character;
    };
    static const Entity kEntities[] = {
        {"&lt;", 4, '<'}, {"&amp;", 5, '&'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
    };
    // One pass: a character a replacement produces is never looked at again.
    std::size_t read = 0;
    std::size_t write = 0;
    while (read < length) {
        char c = text[read];
        std::size_t step = 1;
        if (c == '&') {
            for (const Entity &entity : kEntities) {
                if (length - read >= entity.length && std::memcmp(text + read, entity.text, entity.length) == 0) {
                    c = entity.character;
                    step = entity.length;
                    break;
                }
            }
        }
        text[write++] = c;
        read += step;
    }
    return write;
}

}  // namespace zqb
