/* Reads a few settings of a small configuration file and prints them, then
 * prints the document as the library hands it back. */
#include <stdio.h>
#include <string.h>

#include "zqbdll.h"

static void show(const char *label, const char *name) {
    char value[256];
    if (ZQB_getAttribute(name, value))
        printf("%-8s %s\n", label, value);
    else
        printf("%-8s (%s)\n", label, ZQB_getLastError());
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "sample.xml";
    if (!ZQB_readFile(path, "config")) {
        fprintf(stderr, "%s\n", ZQB_getLastError());
        return 1;
    }
    show("version", "version");

    if (ZQB_getFrstGroup("server", 1)) {
        show("host", "host");
        show("port", "port");
    }
    if (ZQB_getFrstGroup("output", 1)) {
        show("folder", "folder");
        show("title", "title");
    }
    for (int found = ZQB_getFrstGroup("user", 1); found; found = ZQB_getNextGroup("user", 1)) show("user", "name");

    const char *text = ZQB_getStream();
    uint32_t count;
    memcpy(&count, text - 4, sizeof count);
    printf("--- document (%u bytes behind the first comment) ---\n%s\n", (unsigned)count, text);
    ZQB_reset();
    return 0;
}
