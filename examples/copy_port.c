/* Two documents open at once through the new interface: the port of one
 * file's server is written into another file, and only that value changes
 * in it, every other byte (empty tags, line ends) as it was.
 *
 *   copy_port FROM.xml TO.xml */
#include <stdio.h>

#include "zqb.h"

static int fail(zqb_doc *doc, const char *what) {
    fprintf(stderr, "%s: %s\n", what, zqb_doc_error(doc));
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: copy_port FROM.xml TO.xml\n");
        return 2;
    }
    zqb_doc *from = zqb_doc_new(0), *to = zqb_doc_new(0);
    const char *port;
    size_t length;
    int status = 1;
    if (zqb_doc_load_file(from, argv[1], "config") != ZQB_OK) status = fail(from, argv[1]);
    else if (zqb_doc_load_file(to, argv[2], "config") != ZQB_OK) status = fail(to, argv[2]);
    else if (zqb_select_first(from, "server", 1) != ZQB_OK || zqb_get(from, "port", &port, &length) != ZQB_OK)
        status = fail(from, "reading the port");
    else if (zqb_select_first(to, "server", 1) != ZQB_OK || zqb_put(to, "port", port, length) != ZQB_OK)
        status = fail(to, "writing the port");
    else if (zqb_doc_changed(to) && zqb_doc_save(to, NULL) != ZQB_OK) /* null: back to the file read */
        status = fail(to, "saving");
    else {
        printf("port %.*s\n", (int)length, port);
        status = 0;
    }
    zqb_doc_free(from);
    zqb_doc_free(to);
    return status;
}
