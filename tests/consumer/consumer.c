/* Makes a small document with the installed library and prints it. */
#include <stdio.h>

#include <zqbdll.h>

int main(void) {
    if (!ZQB_newStream("<cfg><server port=\"1\"></server></cfg>", 0) || !ZQB_getFrstGroup("server", 1) ||
        !ZQB_putAttribute("port", "8443")) {
        fprintf(stderr, "%s\n", ZQB_getLastError());
        return 1;
    }
    printf("%s %s\n", ZQB_getVersion(), ZQB_getStream());
    return 0;
}
