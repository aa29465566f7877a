// Module entry point of the Windows DLL. The library keeps no per-process or
// per-thread resources of its own: all state starts from its static initial
// values, so every notification is simply acknowledged.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
