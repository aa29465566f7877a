/* The session through zqbdll.dll loaded with LoadLibrary, every call found
 * by its decorated standard-call name, as hosts that declare the DLL's
 * functions by alias do. */
#include <stdio.h>
#include <windows.h>

#include "session.h"

int main(void) {
    HMODULE dll = LoadLibraryA("zqbdll.dll");
    if (!dll) {
        printf("LoadLibrary(zqbdll.dll) failed: error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    struct zqb_calls calls;
    int missing = 0;
#define ZQB_SESSION_LOADED(name, bytes)                                                      \
    calls.name = (__typeof__(calls.name))(void (*)(void))GetProcAddress(dll, "_" #name "@" #bytes); \
    if (!calls.name) {                                                                       \
        printf("no export _%s@%d\n", #name, bytes);                                          \
        ++missing;                                                                           \
    }
    ZQB_SESSION_CALLS(ZQB_SESSION_LOADED)
#undef ZQB_SESSION_LOADED
    return missing ? 1 : run_session(&calls);
}
