#include <cstring>

#include "navigation/select.h"

namespace zqb {

int32_t decodeEntities(char *text) {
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
    while (text[read] != '\0') {
        char c = text[read];
        std::size_t step = 1;
        if (c == '&') {
            for (const Entity &entity : kEntities) {
                if (std::strncmp(text + read, entity.text, entity.length) == 0) {
                    c = entity.character;
                    step = entity.length;
                    break;
                }
            }
        }
        text[write++] = c;
        read += step;
    }
    text[write] = '\0';
    return static_cast<int32_t>(write);
}

}  // namespace zqb
