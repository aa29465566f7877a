/* The session through the library as the linker resolved it: on Windows
 * through the import library, elsewhere the shared library. */
#include "session.h"

int main(void) {
    struct zqb_calls calls;
#define ZQB_SESSION_LINKED(name, bytes) calls.name = name;
    ZQB_SESSION_CALLS(ZQB_SESSION_LINKED)
#undef ZQB_SESSION_LINKED
    return run_session(&calls);
}
