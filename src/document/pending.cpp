// Placeholders until this subsystem lands: every call fails.
#include "document/mask.h"
#include "document/root.h"
#include "frame/errors.h"
#include "zqbdll.h"

namespace zqb {
void maskText() {}
void findRoot(const char *) {}
}  // namespace zqb

extern "C" {
zqb_flag ZQB_CALL ZQB_readFile(const char *, const char *) { return zqb::reportError("Not implemented"); }
zqb_flag ZQB_CALL ZQB_writeFile(const char *) { return zqb::reportError("Not implemented"); }
const char *ZQB_CALL ZQB_getStream(void) { return nullptr; }
}
