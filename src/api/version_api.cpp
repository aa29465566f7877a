// The library's version, as the flat interface gives it.
#include "zqb.h"
#include "zqbdll.h"

extern "C" const char *ZQB_CALL zqb_version(void) { return ZQB_getVersion(); }
