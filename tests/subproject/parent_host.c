/* The parent project's program, linked with the library built as its part. */
#include <stdio.h>

#include "zqbdll.h"

int main(void) {
    printf("%s\n", ZQB_getVersion());
    return 0;
}
