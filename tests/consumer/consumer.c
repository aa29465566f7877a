/* Makes a small document with the installed library, through both of its
 * interfaces, and prints it. */
#include <stdio.h>

#include <zqb.h>
#include <zqbdll.h>

int main(void) {
    if (!ZQB_newStream("<cfg><server port=\"1\"></server></cfg>", 0) || !ZQB_getFrstGroup("server", 1) ||
        !ZQB_putAttribute("port", "8443")) {
        fprintf(stderr, "%s\n", ZQB_getLastError());
        return 1;
    }
    zqb_doc *doc = zqb_doc_new(0);
    const char *text;
    size_t length;
    if (zqb_doc_load_text(doc, "<cfg><a/></cfg>", ZQB_NUL_TERMINATED, NULL) != ZQB_OK ||
        zqb_doc_text(doc, &text, &length) != ZQB_OK) {
        fprintf(stderr, "%s\n", zqb_doc_error(doc));
        return 1;
    }
    printf("%s %s %.*s\n", ZQB_getVersion(), ZQB_getStream(), (int)length, text);
    zqb_doc_free(doc);
    return 0;
}
