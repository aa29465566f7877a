// Placeholders until this subsystem lands.
#include "zqbdll.h"

extern "C" {
void ZQB_CALL XMLteaCryptKey(const uint32_t *) {}
// The argument is not read, and the static empty string returned must not be freed.
const char *ZQB_CALL XMLteaEncrypt(const char *) { return ""; }
const char *ZQB_CALL XMLteaEncryptValu(const char *) { return ""; }
const char *ZQB_CALL XMLteaDecrypt(const char *) { return ""; }
}
