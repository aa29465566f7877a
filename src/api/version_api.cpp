// The library's version.
#include "frame/version.h"
#include "zqb.h"

extern "C" const char *ZQB_CALL zqb_version(void) { return zqb::kVersionText; }
