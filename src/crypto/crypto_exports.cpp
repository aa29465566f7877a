// Exports of the encryption calls. They never fail and never touch errorText;
// nothing in them can throw.
#include <cstring>

#include "crypto/value_cipher.h"
#include "frame/guard.h"
#include "frame/state.h"
#include "zqbdll.h"

extern "C" {

void ZQB_CALL XMLteaCryptKey(const uint32_t *key) {
    // The caller's words may lie unaligned.
    if (key) std::memcpy(zqb::state().cipherKey, key, sizeof zqb::state().cipherKey);
}

const char *ZQB_CALL XMLteaEncrypt(const char *text) { return zqb::encryptText(zqb::textArg(text)); }

const char *ZQB_CALL XMLteaEncryptValu(const char *text) {
    zqb::state().nameSafeFlag = false;
    return zqb::encryptText(zqb::textArg(text));
}

const char *ZQB_CALL XMLteaDecrypt(const char *token) { return zqb::decryptToken(zqb::textArg(token)); }

}  // extern "C"
